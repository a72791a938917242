// The workspace: what the root view shows while someone is signed in. The sidebar, the
// optional section column, the main column (header, notice, page with the optional agent
// panel), and over it the command palette; plus the two actions the header and the palette
// call back into: create(kind) and openPerson(match).
//
// PlazaWorkspaceModel holds the behaviour (testable without widgets); PlazaWorkspace draws
// it. The parts other modules build (sidebar, section column, header, screen router, agent
// panel, new-conversation sheet) come in through PlazaWorkspaceParts.
#pragma once

#include "screenkit/access.h"
#include "screenkit/active_page.h"
#include "app/command_palette.h"
#include "screenkit/navigation.h"
#include "screenkit/screen_registry.h"
#include "records/session.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class PlazaWorkspaceModel : public QObject {
    Q_OBJECT
public:
    using NewConversation = PlazaNewConversationKind;

    static QString noRoomNotice() { return QStringLiteral("Open a conversation first, then start a Zerizi Dezu in it."); }
    static QString lastRoomKey(const QString& sessionID) { return QStringLiteral("plaza.lastRoom.") + sessionID; }

    struct Services {
        std::function<std::optional<PlazaSession>()> session;
        // Joins the huddle of a room (the huddle engine).
        std::function<void(const QString& roomID)> joinHuddle;
        // The remembered room of a session ("plaza.lastRoom.<id>"), empty when none.
        std::function<QString(const QString& sessionID)> lastRoom;
    };

    PlazaWorkspaceModel(PlazaNavigation& navigation, Services services, QObject* parent = nullptr);

    PlazaNavigation& navigation() { return m_navigation; }
    std::optional<PlazaSession> session() const;
    // Computed afresh on every use; nothing is cached.
    PlazaAccess access() const { return PlazaAccess::fromSession(session()); }
    QList<PlazaNavGroup> groups() const { return PlazaShell::navGroups(access()); }
    QList<PlazaPlace> places() const { return PlazaShell::places(groups(), access()); }

    // The navigation item whose pages the section column lists, when it shows.
    std::optional<PlazaNavItem> sectionColumnItem() const;
    bool canOpenDestination() const { return PlazaShell::canOpen(m_navigation.destination(), access()); }
    QString noAccessTitle() const;
    static QString noAccessMessage() {
        return QStringLiteral("Your Plaza account does not have access to this area. Ask a workspace owner to grant it.");
    }

    const std::optional<NewConversation>& newConversation() const { return m_newConversation; }
    void setNewConversation(std::optional<NewConversation> mode);
    const QString& shellNotice() const { return m_shellNotice; }
    void setShellNotice(const QString& notice);

    // The header's create action.
    void create(const QString& kind);
    // The command palette's person action.
    void openPerson(const PlazaPaletteMatch& match);
    // The header's "huddle": joins the remembered room's huddle, or says why it cannot.
    void startHuddleInOpenRoom();

signals:
    void newConversationChanged();
    void shellNoticeChanged();

private:
    PlazaNavigation& m_navigation;
    Services m_services;
    std::optional<NewConversation> m_newConversation;
    QString m_shellNotice;
};

// What other modules draw inside the workspace. Each factory is called when its part shows;
// a missing one leaves an empty space of the part's kind.
struct PlazaWorkspaceParts {
    std::function<QWidget*(QWidget* parent)> sidebar;
    std::function<QWidget*(const PlazaNavItem& item, QWidget* parent)> sectionColumn;
    std::function<QWidget*(QWidget* parent)> header;
    std::function<QWidget*(const PlazaDestination& destination, QWidget* parent)> screen;
    // A screen host that follows the navigation state itself (built once; preferred over
    // `screen` when given).
    std::function<QWidget*(QWidget* parent)> screenHost;
    // The record sheet for an open record; it is shown while the record stays open.
    std::function<QDialog*(const PlazaOpenRecord& record, QWidget* parent)> recordSheet;
    std::function<QWidget*(QWidget* parent)> quillPanel;
    // The new-conversation sheet; it calls `close` when it is done or cancelled.
    std::function<QWidget*(PlazaWorkspaceModel::NewConversation mode, std::function<void()> close, QWidget* parent)>
        newConversationSheet;
    // The huddle bar, shown under the page while the huddle engine has joined a room, and
    // the huddle invitation, overlaid at the top trailing corner.
    std::function<QWidget*(QWidget* parent)> huddleBar;
    std::function<QWidget*(QWidget* parent)> huddleInvitation;
    QPointer<PlazaHuddleEngine> huddle;
    // The palette's people search.
    std::function<QCoro::Task<PlazaPaletteResults>(QString)> searchPeople;
    std::function<void()> signedOut;
};

class QDialog;
class QHBoxLayout;
class QVBoxLayout;
class PlazaBanner;

class PlazaWorkspace : public QWidget {
    Q_OBJECT
public:
    // The least room the page keeps at the smallest window with the agent panel open (the
    // sidebar folded, the section column aside); the room a page is given otherwise is
    // PlazaPaneLayout::kPageRoom.
    static constexpr int kMinimumPageWidth = 440;

    PlazaWorkspace(PlazaWorkspaceModel* model, PlazaWorkspaceParts parts, QWidget* parent = nullptr);
    ~PlazaWorkspace() override;

    QWidget* sectionColumn() const { return m_section; }
    QWidget* page() const { return m_page; }
    // Where the page shows: the screen host, or the workspace's own page (no access).
    QWidget* pageArea() const { return m_host && m_host->isVisible() ? m_host.data() : m_page.data(); }
    QWidget* quillPanel() const { return m_quill; }
    PlazaBanner* notice() const { return m_notice; }
    PlazaCommandPaletteView* palette() const { return m_paletteView; }
    PlazaCommandPalette* paletteModel() const { return m_palette; }
    QWidget* huddleBar() const { return m_huddleBar; }
    QWidget* huddleInvitation() const { return m_invitation; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshColumns();
    void refreshPage();
    void refreshQuill();
    void refreshNotice();
    void refreshPalette();
    void refreshSheet();
    void refreshRecordSheet();
    void refreshHuddleBar();
    void placeInvitation();
    // The one rule of the page's room: the sidebar folds to its rail, then the section column
    // steps aside, while the page would get less than it needs (PlazaPaneLayout::fit).
    void fitColumns();

    QPointer<PlazaWorkspaceModel> m_model;
    PlazaWorkspaceParts m_parts;
    QHBoxLayout* m_row = nullptr;
    QVBoxLayout* m_main = nullptr;
    QHBoxLayout* m_pageRow = nullptr;
    QWidget* m_sidebar = nullptr;
    QPointer<QWidget> m_section;
    std::optional<PlazaNavItem> m_sectionItem;
    QPointer<QWidget> m_page;
    std::optional<PlazaDestination> m_pageDestination;
    bool m_pageAllowed = false;
    QPointer<QWidget> m_quill;
    PlazaBanner* m_notice = nullptr;
    QWidget* m_noticeRow = nullptr;
    QPointer<PlazaCommandPalette> m_palette;
    QPointer<PlazaCommandPaletteView> m_paletteView;
    QPointer<QWidget> m_sheet;
    QPointer<QWidget> m_host;
    QPointer<QDialog> m_recordSheet;
    QPointer<QWidget> m_huddleBar;
    QPointer<QWidget> m_beforeHuddle;
    QPointer<QWidget> m_pushedFromBar;
    QPointer<QWidget> m_invitation;
    QString m_recordSheetID;
};
