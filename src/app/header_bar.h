// The header bar across the top of the main area: the sidebar toggle, the title of the
// current screen and the search field that opens the command palette.
#pragma once

#include "screenkit/access.h"
#include "screenkit/navigation.h"

#include <QAbstractButton>
#include <QWidget>

class QLabel;
class QToolButton;

// A field-shaped button that opens the command palette.
class NativeSearchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NativeSearchButton(QWidget* parent = nullptr);
    void setCanSearchPeople(bool on);
    void setQuery(const QString& query);
    const QString& query() const { return m_query; }
    // "Search people, clients and conversations" or "Search conversations".
    static QString tooltipFor(bool canSearchPeople);
    QSize sizeHint() const override { return {180, 26}; }
    QSize minimumSizeHint() const override { return {96, 26}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_query;
};

class NativePlazaHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;

    explicit NativePlazaHeader(PlazaNavigation& navigation, QWidget* parent = nullptr);
    // The signed-in account's rights (PlazaAccess::fromSession of the current session).
    void setAccess(const PlazaAccess& access);

    QString title() const;
    NativeSearchButton* searchButton() const { return m_search; }
    QToolButton* sidebarToggle() const { return m_toggle; }
    // The create menu: new message, new channel, a Zerizi Dezu in the open room, a teammate.
    // Shown to accounts with the Home area.
    QToolButton* createButton() const { return m_create; }

signals:
    // A create menu choice: "dm", "channel", "huddle" or "team" (the workspace's create).
    void createRequested(const QString& kind);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();

    PlazaNavigation& m_navigation;
    PlazaAccess m_access = PlazaAccess::fromSession(std::nullopt);
    QToolButton* m_toggle = nullptr;
    QLabel* m_title = nullptr;
    NativeSearchButton* m_search = nullptr;
    QToolButton* m_create = nullptr;
};
