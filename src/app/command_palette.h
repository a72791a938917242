// The command palette: one search box over the workspace that offers a search of the chat
// conversations, the CRM's clients and prospects matching the text (asked of the service), and
// the places of the workspace whose label or group contains it.
//
// PlazaCommandPalette is the state and behaviour (testable without widgets);
// PlazaCommandPaletteView draws it over the window; PlazaPaletteShortcut makes Ctrl+K reach
// the palette from anywhere in the main window, text fields included.
#pragma once

#include "app/refresh_loop.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

// One people-search hit as the palette shows it.
struct PlazaPaletteMatch {
    QString name;
    QString detail;  // second line: contact or company, board, status
    QString reach;   // formatted phone, else e-mail, else domain
    std::optional<QString> itemID;
    bool operator==(const PlazaPaletteMatch&) const = default;
};

struct PlazaPaletteResults {
    QList<PlazaPaletteMatch> clients;
    QList<PlazaPaletteMatch> prospects;
    bool isEmpty() const { return clients.isEmpty() && prospects.isEmpty(); }
    bool operator==(const PlazaPaletteResults&) const = default;
};

// A place of the workspace the palette can open.
struct PlazaPalettePlace {
    QString key;
    QString label;
    QString group;
    QString symbol;
    bool operator==(const PlazaPalettePlace&) const = default;
};

class PlazaCommandPalette : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds debounce{200};

    enum class Section { conversations, clients, prospects, places };

    struct Row {
        enum class Kind { conversations, person, place };
        Kind kind = Kind::conversations;
        QString text;             // conversations: the trimmed query
        PlazaPaletteMatch match;  // person
        int position = 0;         // person: position among the people hits
        bool client = false;      // person: a client (true) or a prospect hit
        int place = -1;           // place: index into places()
        QString id;               // "conversations", "person-N", "place-KEY"
    };

    struct Services {
        // The people search for a text (GET /api/people-search).
        std::function<QCoro::Task<PlazaPaletteResults>(QString)> searchPeople;
        // Closes the palette (the navigation state's searchOpen becomes false).
        std::function<void()> close;
        std::function<void(const QString&)> searchConversations;
        std::function<void(const PlazaPaletteMatch&)> openPerson;
        std::function<void(int)> openPlace;  // index into places()
        std::function<void()> signedOut;
    };

    // `peopleAccess`: the user may search people (CRM or Clients area).
    PlazaCommandPalette(Services services, bool peopleAccess, QList<PlazaPalettePlace> places,
                        PlazaDelay* delay = nullptr, QObject* parent = nullptr);
    ~PlazaCommandPalette() override;

    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    QString trimmedQuery() const { return m_query.trimmed(); }
    bool peopleAccess() const { return m_peopleAccess; }
    bool searchable() const;
    bool loading() const { return m_loading; }
    const PlazaPaletteResults& results() const { return m_results; }
    const QList<PlazaPalettePlace>& places() const { return m_places; }
    int selection() const { return m_selection; }
    void setSelection(int index);

    QList<Row> rows() const;
    // Indices into rows() of one section, ascending.
    static QList<int> indices(const QList<Row>& rows, Section section);
    QString prompt() const;
    // The line under the people sections: "Searching…" / "No people match “…”" / empty.
    QString peopleLine() const;
    static QString hintText() { return QStringLiteral("Type a name, phone, or a word from a conversation."); }

    void moveDown();
    void moveUp();
    void activate(int index);
    void activateSelection() { activate(m_selection); }
    // Closing: a waiting or running search is dropped.
    void cancel();
    // Escape or a click on the backdrop: closes the palette.
    void closeRequested();

    // The places whose lower-cased label or group contains the trimmed, lower-cased query.
    static QList<int> matchingPlaces(const QList<PlazaPalettePlace>& places, const QString& query);

signals:
    void changed();
    void selectionChanged(int index);

private:
    void restartSearch();
    QCoro::Task<void> runSearch(quint64 generation, QString text);
    void setLoading(bool loading);

    Services m_services;
    bool m_peopleAccess;
    QList<PlazaPalettePlace> m_places;
    PlazaDelay* m_delay;
    QString m_query;
    PlazaPaletteResults m_results;
    bool m_loading = false;
    int m_selection = 0;
    quint64 m_generation = 0;
};

// Ctrl+K anywhere in one window (also inside a text field, which would otherwise take it as
// "delete to end of line") runs `trigger`.
class PlazaPaletteShortcut : public QObject {
    Q_OBJECT
public:
    PlazaPaletteShortcut(QWidget* window, std::function<void()> trigger, QObject* parent = nullptr);
    ~PlazaPaletteShortcut() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_trigger;
};

class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QProgressBar;
class QLabel;

// The palette over the window: a dimming backdrop and the panel at the top centre.
class PlazaCommandPaletteView : public QWidget {
    Q_OBJECT
public:
    PlazaCommandPaletteView(PlazaCommandPalette* model, QWidget* parent);

    QLineEdit* field() const { return m_field; }
    // The row widgets, in index order (tests use them).
    QList<QWidget*> rowWidgets() const { return m_rowWidgets; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void placePanel();
    void showSelection();

    QPointer<PlazaCommandPalette> m_model;
    QWidget* m_panel = nullptr;
    QLineEdit* m_field = nullptr;
    QWidget* m_spinner = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QList<QWidget*> m_rowWidgets;
};
