/*
 * Keeps the navigation state and announces its changes. Simple setters return early on an equal
 * value; otherwise they store it, emit the field's signal and then the general one. Compound
 * requests such as opening or searching are built from these setters, in an order that has the
 * texts and counters ready before the destination is announced. The two panel flags are also
 * written to the settings.
 */
#include "screenkit/navigation.h"

#include <QSettings>

PlazaNavigation::PlazaNavigation(QObject* parent) : QObject(parent) {
    QSettings settings;
    // Assigned directly rather than through the setter, which would write the value back.
    m_sidebarCollapsed = settings.value(QLatin1String(sidebarCollapsedKey), false).toBool();
    m_quillPanelOpen = settings.value(QLatin1String(quillPanelKey), false).toBool();
}

// The return leaves the enclosing function, or just the lambda when used inside one, so
// changingRail still gets to its comparison.
#define PLAZA_NAV_SET(member, value, signal) \
    do {                                     \
        if (member == (value)) return;       \
        member = (value);                    \
        emit signal();                       \
        emit changed();                      \
    } while (0)

void PlazaNavigation::setPendingChatDraft(const QString& text) {
    PLAZA_NAV_SET(m_pendingChatDraft, text, pendingChatDraftChanged);
}
void PlazaNavigation::setPendingChatSearch(const QString& text) {
    PLAZA_NAV_SET(m_pendingChatSearch, text, pendingChatSearchChanged);
}
void PlazaNavigation::setPendingAgentDraft(const QString& text) {
    PLAZA_NAV_SET(m_pendingAgentDraft, text, pendingAgentDraftChanged);
}
void PlazaNavigation::setChatCreate(const std::optional<PlazaChatCreateRequest>& request) {
    PLAZA_NAV_SET(m_chatCreate, request, chatCreateChanged);
}
void PlazaNavigation::setSearchOpen(bool open) { PLAZA_NAV_SET(m_searchOpen, open, searchOpenChanged); }
void PlazaNavigation::setAppearanceOpen(bool open) { PLAZA_NAV_SET(m_appearanceOpen, open, appearanceOpenChanged); }
void PlazaNavigation::setBackground(PlazaBackground background) {
    PLAZA_NAV_SET(m_background, background, backgroundChanged);
}
void PlazaNavigation::setOpenRecord(const std::optional<PlazaOpenRecord>& record) {
    PLAZA_NAV_SET(m_openRecord, record, openRecordChanged);
}

// Compares the derived rail value before and after, because a flag can change without moving it:
// holding the sidebar open leaves the rail in place while the sidebar is also collapsed.
template <class F> void PlazaNavigation::changingRail(F&& change) {
    const bool rail = sidebarRail();
    change();
    if (sidebarRail() == rail) return;
    emit sidebarRailChanged();
    emit changed();
}

void PlazaNavigation::setSidebarCollapsed(bool collapsed) {
    // Stored ahead of the setter's comparison, which may return early.
    QSettings().setValue(QLatin1String(sidebarCollapsedKey), collapsed);
    changingRail([&] { PLAZA_NAV_SET(m_sidebarCollapsed, collapsed, sidebarCollapsedChanged); });
}

void PlazaNavigation::setSidebarHeldOpen(bool held) {
    changingRail([&] { PLAZA_NAV_SET(m_sidebarHeldOpen, held, sidebarHeldOpenChanged); });
}

void PlazaNavigation::setSidebarFoldsForRoom(bool folds) {
    changingRail([&] {
        if (!folds) setSidebarHeldOpen(false);
        m_sidebarFoldsForRoom = folds;
    });
}

void PlazaNavigation::toggleSidebar() {
    if (sidebarRail()) {
        // Both causes are lifted, as either one alone keeps the rail: a sidebar both folded and
        // collapsed needs the hold and the cleared flag to open.
        if (m_sidebarFoldsForRoom) setSidebarHeldOpen(true);
        if (m_sidebarCollapsed) setSidebarCollapsed(false);
    } else if (m_sidebarHeldOpen) {
        // Only the hold is released here, so the stored preference is left as it was.
        setSidebarHeldOpen(false);
    } else {
        setSidebarCollapsed(true);
    }
}

void PlazaNavigation::setQuillPanelOpen(bool open) {
    QSettings().setValue(QLatin1String(quillPanelKey), open);
    PLAZA_NAV_SET(m_quillPanelOpen, open, quillPanelOpenChanged);
}

#undef PLAZA_NAV_SET

void PlazaNavigation::setDestination(const PlazaDestination& destination, bool always) {
    if (!always && m_destination == destination) return;
    // Must run while the old destination is still stored, since the screens are compared.
    // Listeners to the title signal therefore still read the old destination.
    if (destination.screen != m_destination.screen) setPageTitle(QString());
    m_destination = destination;
    emit destinationChanged();
    emit changed();
}

void PlazaNavigation::setPageTitle(const QString& title) {
    if (title == m_pageTitle) return;
    m_pageTitle = title;
    emit pageTitleChanged();
    emit changed();
}

void PlazaNavigation::open(const PlazaDestination& destination) {
    // The page about to be built names itself again, if it does.
    setPageTitle(QString());
    setOpenRecord(std::nullopt);
    // Raised before the destination is set, so whoever hears destinationChanged already reads the
    // new count and finds no open record.
    ++m_openCount;
    emit openCountChanged();
    emit changed();
    // Observers of the destination hear every open, also of the destination already shown.
    setDestination(destination, true);
}

void PlazaNavigation::select(const QString& section) {
    // A destination without a section never matches here and goes on to setDestination.
    if (m_destination.section && *m_destination.section == section) return;
    setDestination(PlazaDestination(m_destination.screen, section), false);
}

void PlazaNavigation::searchConversations(const QString& query) {
    setPendingChatSearch(query);
    // Raised even when the same query is handed over again. In that case the search setter stays
    // silent and the counter is what tells observers of the request.
    ++m_chatGeneration;
    emit chatGenerationChanged();
    emit changed();
    open(PlazaDestination(PlazaScreen::chat));
}

void PlazaNavigation::restartChat() {
    ++m_chatGeneration;
    emit chatGenerationChanged();
    emit changed();
    open(PlazaDestination(PlazaScreen::chat));
}

void PlazaNavigation::signedOut() {
    // Set directly instead of through open(), which would raise the open counter. Fields that
    // already hold their reset value emit nothing.
    setDestination(PlazaDestination(PlazaScreen::chat), false);
    setOpenRecord(std::nullopt);
    setSearchOpen(false);
    setAppearanceOpen(false);
    setChatCreate(std::nullopt);
    setPendingChatDraft(QString());
    setPendingChatSearch(QString());
    setPendingAgentDraft(QString());
}
