// What a screen reader outside the process receives: this test program's own accessibility
// tree read over the accessibility bus (AT-SPI) by screen_reader.py, a reader started as a
// process of its own while this program's event loop keeps answering it.
//
//     PlazaScreenReader reader;
//     ASSERT_TRUE(reader.start()) << reader.error().toStdString();
//     PlazaReadElement tree;
//     ASSERT_TRUE(reader.waitForTree([](const PlazaReadElement& t) { return t.named("Back"); }, &tree))
//         << tree.dump().toStdString();
//     ASSERT_TRUE(reader.act("Back", "push button"));
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QJsonObject;

// One element as the reader presents it (only elements that show are listed).
struct PlazaReadElement {
    QString role;  // AT-SPI's role names: "push button", "label", "dialog", "popup menu" ...
    QString name;
    QString description;
    QStringList states;  // "focused", "selected", "showing", "checked", "sensitive" ...
    QStringList actions;
    QRect bounds;  // on the screen
    QList<PlazaReadElement> children;

    bool has(const QString& state) const { return states.contains(state); }
    // This element and every one under it, in reading order.
    QList<const PlazaReadElement*> all() const;
    const PlazaReadElement* find(const std::function<bool(const PlazaReadElement&)>& match) const;
    // The first element with this name (and role, when one is given).
    const PlazaReadElement* named(const QString& name, const QString& role = {}) const;
    // The names of this element and every one under it, in reading order (what a screen
    // reader's flat review reads).
    QStringList names() const;
    // An indented listing, for failure messages.
    QString dump(int depth = 0) const;
};

class PlazaScreenReader {
public:
    PlazaScreenReader();
    ~PlazaScreenReader();
    PlazaScreenReader(const PlazaScreenReader&) = delete;
    PlazaScreenReader& operator=(const PlazaScreenReader&) = delete;

    // Starts the reader and waits until it finds this process on the accessibility bus.
    bool start();
    // Why the last call failed.
    QString error() const { return m_error; }

    // The program's windows (those named `window` only, when given) under one element of role
    // "application"; none when the reader failed (see error()).
    std::optional<PlazaReadElement> read(const QString& window = {});
    // Reads again until `done` holds of the tree (the last tree read in `last`).
    bool waitForTree(const std::function<bool(const PlazaReadElement&)>& done, PlazaReadElement* last = nullptr,
                     const QString& window = {}, int timeoutMs = 30000);
    // Performs `action` (the element's first one when empty) on the first showing element with
    // this name and role, as a screen reader's user does, once there is one.
    bool act(const QString& name, const QString& role = {}, const QString& action = {}, int timeoutMs = 30000);
    // The same on the first such element inside the first showing element named `within` (a
    // banner's own button where another banner has one of the same name).
    bool actWithin(const QString& within, const QString& name, const QString& role = {}, const QString& action = {},
                   int timeoutMs = 30000);

private:
    bool perform(const QJsonObject& command, int timeoutMs);
    std::optional<QByteArray> ask(const QByteArray& command, int timeoutMs);
    std::optional<QByteArray> nextLine(int timeoutMs);

    QProcess m_process;
    QString m_error;
};
