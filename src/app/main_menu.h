// The application's menu bar. It has two shapes: signed out "Quill Plaza", "Edit", "Window";
// signed in also "View" and "Plaza". Its content is a function of PlazaMenuInput, which the
// shell fills from the session (access, navigation groups); the bar is rebuilt only when the
// session's menu key (id, areas, owner flag) changes.
//
// Actions that belong to the rest of the application are signals: the delegate and the shell
// connect them (navigation, command palette, Settings window, agent panel, sidebar).
#pragma once

#include "records/session.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

// One navigation entry of the Plaza menu. `destination` is opaque here (the shell stores its
// PlazaDestination in it) and comes back unchanged through destinationChosen().
struct PlazaMenuLink {
    QString key;    // sidebar item key ("quill", "home", ...); picks the shortcut
    QString label;
    QVariant destination;
    QList<PlazaMenuLink> children;  // child pages, listed indented under the item
};

struct PlazaMenuGroup {
    QString label;  // section header; may be empty
    QList<PlazaMenuLink> items;
};

struct PlazaMenuInput {
    bool signedIn = false;
    bool hasHome = false;          // the access has the Home area: hidden "Home" item, Ctrl+0
    QVariant homeDestination;      // where Ctrl+0 leads (the agent screen)
    QList<PlazaMenuGroup> groups;  // the sidebar's navigation groups allowed for the access
    QList<PlazaMenuLink> communications;  // Messages, Calls, Email, Calendar
};

// Empty without a session, else "<id>|<apps joined by ,>|<true|false>" (owner flag).
QString plazaMenuKey(const std::optional<PlazaSession>& session);

class PlazaMainMenu : public QObject {
    Q_OBJECT
public:
    using SessionSource = std::function<std::optional<PlazaSession>()>;
    using InputBuilder = std::function<PlazaMenuInput(const std::optional<PlazaSession>&)>;

    // `bar` is the window's menu bar; `shortcutHost` carries the shortcuts of hidden items
    // (usually the main window).
    PlazaMainMenu(QMenuBar* bar, QWidget* shortcutHost, QObject* parent = nullptr);

    // Where the current session is read when a rebuild runs (default: never signed in).
    void setSessionSource(SessionSource source) { m_source = std::move(source); }
    // Turns a session into the menu's input (default: signed in or not, no Plaza entries).
    void setInputBuilder(InputBuilder builder) { m_builder = std::move(builder); }

    // Call for every published session value (and once at start). When its key differs from
    // the last one seen, a rebuild is queued; it reads the session as it is when it runs.
    void sessionPublished(const std::optional<PlazaSession>& session);
    // Builds the bar from the current session right away (and remembers its key).
    void rebuildNow();
    // Builds the bar from an explicit input.
    void build(const PlazaMenuInput& input);

    int rebuildCount() const { return m_rebuilds; }
    QMenuBar* bar() const { return m_bar; }
    // The check mark of "Open at Login" follows this (read whenever the menu opens).
    void setOpenAtLoginState(std::function<bool()> state) { m_loginState = std::move(state); }

    // The shortcut of a navigation key ("quill" -> Ctrl+1, ... "mail" -> Ctrl+5), or none.
    static QKeySequence areaShortcut(const QString& key);
    // The destination behind a Plaza menu tag (tags run 1, 2, 3 ... per build).
    QVariant destinationForTag(int tag) const { return m_destinations.value(tag); }
    // Chooses the item with this tag, as a click would; a stale tag does nothing.
    void chooseTag(int tag);

signals:
    void aboutRequested();
    void openAtLoginToggled();
    void hideRequested();
    void quitRequested();
    void toggleSidebarRequested();
    void talkToQuillRequested();
    void searchRequested();
    void settingsRequested();
    void destinationChosen(const QVariant& destination);
    void minimizeRequested();
    void closeRequested();
    void showMainWindowRequested();
    void rebuilt();

private:
    QAction* item(QMenu* menu, const QString& title, const QKeySequence& key = {});
    QAction* editItem(QMenu* menu, const QString& title, const QKeySequence& key, const char* slot);
    QAction* destinationItem(QMenu* menu, const QString& title, const QVariant& destination, const QKeySequence& key);
    void buildPlazaMenu(QMenu* menu, const PlazaMenuInput& input);

    QPointer<QMenuBar> m_bar;
    QPointer<QWidget> m_host;
    SessionSource m_source;
    InputBuilder m_builder;
    std::function<bool()> m_loginState;
    std::optional<QString> m_lastKey;
    bool m_rebuildQueued = false;
    int m_rebuilds = 0;
    QHash<int, QVariant> m_destinations;
    QList<QPointer<QAction>> m_hostActions;  // hidden items living on the host
};
