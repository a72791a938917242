// PlazaNavigation: the one application-wide navigation state. It holds where the workspace
// is, the record open in the record sheet, the texts handed from one screen to another,
// the overlay and panel flags, and two counters that let observers see repeated requests.
// Main thread only. Every published field has its own change signal, emitted after the
// change, and `changed()` follows any of them.
#pragma once

#include "screenkit/screens.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

// The record shown in the record sheet, with the records the opening list showed beside it
// (in list order) for stepping to the previous and next one.
struct PlazaOpenRecord {
    QString id;    // a CRM item id
    QString name;  // shown while the record loads
    QList<PlazaOpenRecord> siblings;

    bool operator==(const PlazaOpenRecord&) const = default;
};

// A request from the header's create menu ("dm", "channel", "team", "huddle", ...). Every
// request carries a fresh id, so two requests for the same mode differ.
struct PlazaChatCreateRequest {
    QString mode;
    QUuid id;

    static PlazaChatCreateRequest make(const QString& mode) { return {mode, QUuid::createUuid()}; }
    bool operator==(const PlazaChatCreateRequest&) const = default;
};

class PlazaNavigation : public QObject {
    Q_OBJECT
public:
    // Preference keys of the two panel flags.
    static constexpr const char* sidebarCollapsedKey = "plaza.sidebarCollapsed";
    static constexpr const char* quillPanelKey = "plaza.quillPanel";

    // Reads the two stored panel flags (a missing key reads as false) without writing them.
    explicit PlazaNavigation(QObject* parent = nullptr);

    const PlazaDestination& destination() const { return m_destination; }
    const QString& pendingChatDraft() const { return m_pendingChatDraft; }
    const QString& pendingChatSearch() const { return m_pendingChatSearch; }
    const QString& pendingAgentDraft() const { return m_pendingAgentDraft; }
    bool quillShowHistory() const { return m_quillShowHistory; }
    qint64 chatGeneration() const { return m_chatGeneration; }
    const std::optional<PlazaChatCreateRequest>& chatCreate() const { return m_chatCreate; }
    bool searchOpen() const { return m_searchOpen; }
    bool appearanceOpen() const { return m_appearanceOpen; }
    PlazaBackground background() const { return m_background; }
    const std::optional<PlazaOpenRecord>& openRecord() const { return m_openRecord; }
    bool sidebarCollapsed() const { return m_sidebarCollapsed; }
    bool quillPanelOpen() const { return m_quillPanelOpen; }
    qint64 openCount() const { return m_openCount; }
    // The title the page shown gives itself (a page with tabs names the tab in front); empty
    // while it gives none. Every open and every change of screen starts without one.
    const QString& pageTitle() const { return m_pageTitle; }
    void setPageTitle(const QString& title);

    void setPendingChatDraft(const QString& text);
    void setPendingChatSearch(const QString& text);
    void setPendingAgentDraft(const QString& text);
    // One-shot hand-off to the agent page; not published.
    void setQuillShowHistory(bool on) { m_quillShowHistory = on; }
    void setChatCreate(const std::optional<PlazaChatCreateRequest>& request);
    void setSearchOpen(bool open);
    void setAppearanceOpen(bool open);
    void setBackground(PlazaBackground background);
    void setOpenRecord(const std::optional<PlazaOpenRecord>& record);
    // Every assignment also stores the value under its preference key.
    void setSidebarCollapsed(bool collapsed);
    void setQuillPanelOpen(bool open);

    // The workspace's room for its page (PlazaPaneLayout::fit), never stored: the window
    // leaves the page too little room beside an expanded sidebar, so the shell shows the
    // sidebar as its rail. Set by the workspace; false while there is none. Turning it off
    // lets go of a sidebar the user held open.
    bool sidebarFoldsForRoom() const { return m_sidebarFoldsForRoom; }
    void setSidebarFoldsForRoom(bool folds);
    // The user asked for the sidebar while the shell folded it: it stays open until the user
    // folds it again or the window is wide enough for it anyway. Never stored.
    bool sidebarHeldOpen() const { return m_sidebarHeldOpen; }
    // What the sidebar shows: its rail while the user collapsed it, or while the shell folds
    // it for the page's room and the user did not hold it open.
    bool sidebarRail() const { return m_sidebarCollapsed || (m_sidebarFoldsForRoom && !m_sidebarHeldOpen); }
    // The sidebar toggle of the header and the View menu: a rail opens, an open sidebar folds.
    // Opening a collapsed sidebar stores the choice; opening one the shell folded holds it
    // open without storing anything, and folding that one again lets go of it. Without the
    // shell's folding this flips sidebarCollapsed (and its preference).
    void toggleSidebar();

    // Goes to a destination: clears the open record, counts the open, sets the destination.
    // Opening the destination already shown still does all three.
    void open(const PlazaDestination& destination);
    // Changes only the page of the current screen; nothing when that page is already the
    // stored one.
    void select(const QString& section);
    // Hands a conversation search to the chat screen and opens it.
    void searchConversations(const QString& query);
    // Makes the chat screen start over (a new page: rooms reloaded, the remembered room
    // selected again) without a search, and opens it.
    void restartChat();
    // Resets after a sign-out. Panel flags, background, the history hand-off and the
    // counters stay.
    void signedOut();

    // Tells whoever opened a record that it changed in the record sheet (an edit or an
    // archive), so lists showing it can reload.
    void notifyRecordChanged(const QString& id) { emit recordChanged(id); }

signals:
    void destinationChanged();
    void pendingChatDraftChanged();
    void pendingChatSearchChanged();
    void pendingAgentDraftChanged();
    void chatGenerationChanged();
    void chatCreateChanged();
    void searchOpenChanged();
    void appearanceOpenChanged();
    void backgroundChanged();
    void openRecordChanged();
    void sidebarCollapsedChanged();
    // sidebarRail() changed, whichever flag changed it.
    void sidebarRailChanged();
    void sidebarHeldOpenChanged();
    void quillPanelOpenChanged();
    void openCountChanged();
    void pageTitleChanged();
    // After any of the above.
    void changed();
    void recordChanged(const QString& id);

private:
    void setDestination(const PlazaDestination& destination, bool always);
    void setSidebarHeldOpen(bool held);
    // Runs `change` and tells whether the sidebar's rail came or went.
    template <class F> void changingRail(F&& change);

    PlazaDestination m_destination{PlazaScreen::chat};
    QString m_pendingChatDraft;
    QString m_pendingChatSearch;
    QString m_pendingAgentDraft;
    bool m_quillShowHistory = false;
    qint64 m_chatGeneration = 0;
    std::optional<PlazaChatCreateRequest> m_chatCreate;
    bool m_searchOpen = false;
    bool m_appearanceOpen = false;
    PlazaBackground m_background = PlazaBackground::automatic;
    std::optional<PlazaOpenRecord> m_openRecord;
    bool m_sidebarCollapsed = false;
    bool m_sidebarFoldsForRoom = false;
    bool m_sidebarHeldOpen = false;
    bool m_quillPanelOpen = false;
    qint64 m_openCount = 0;
    QString m_pageTitle;
};
