/*
 * Drives the column beside the main area: a search field above either the pages of a navigation
 * item or, for the agent item, its projects and recent chats. The model holds the item, the query
 * and the recents, which it copies from a request feed shared through the API, and tells the
 * column of changes by signals. The column answers nearly all of them with a full rebuild that
 * makes new rows. Clicks on rows go back to the model, which moves the navigation; renames and
 * removals run as coroutines that may outlive the model.
 */
#include "app/section_column.h"

#include "agent/agent_feed.h"
#include "agent/quill_chat.h"
#include "api/agent.h"
#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "design/plain_text.h"
#include "screenkit/active_page.h"
#include "screenkit/settle.h"
#include "design/shell_paint.h"
#include "design/widgets.h"
#include "design/cards.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

using namespace PlazaShellPaint;

// ---------------------------------------------------------------------------------------
// Model

namespace {

// The stop the keyboard reaches before `w` (setTabOrder takes only widgets that take focus).
QWidget* previousColumnStop(QWidget* w) {
    // The focus chain is a ring, so the walk ends at the latest when it comes back to w, and w
    // itself is then the result. Only the focus policy is tested here, not whether the widget is
    // visible or enabled.
    QWidget* p = w->previousInFocusChain();
    while (p && p != w && !(p->focusPolicy() & Qt::TabFocus)) p = p->previousInFocusChain();
    return p;
}
// Trims spaces and tabs only (the pages filter keeps line breaks).
QString trimSpacesAndTabs(const QString& text) {
    // The range is half open. For a tab, a space, "ab" and a space, start stops at 2 and end at 4,
    // which gives "ab"; text of blanks only ends with start equal to end and gives an empty
    // string.
    qsizetype start = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    return text.mid(start, end - start);
}
}  // namespace

// The feed is held by reference and shared with its other users. Construction only subscribes to
// it; the model places its own demand for reads once setItem has named an agent item.
PlazaSectionColumnModel::PlazaSectionColumnModel(PlazaAPI& api, PlazaNavigation& navigation, QObject* parent)
    : QObject(parent), m_api(api), m_navigation(navigation), m_feed(PlazaAgentFeeds::of(api).requests()) {
    // Every read of the shared list, whoever asked for it, and every local edit of it.
    connect(&m_feed, &PlazaPoller::updated, this, &PlazaSectionColumnModel::takeFeed);
    connect(&m_feed, &PlazaAgentRequestsFeed::edited, this, &PlazaSectionColumnModel::takeFeed);
}

// A rename or removal waiting for its reply holds a shared copy of this flag. When it resumes
// after the model is gone, it sees false and leaves the members alone.
PlazaSectionColumnModel::~PlazaSectionColumnModel() { *m_alive = false; }

// The old kind is noted before the item is replaced, and an empty key marks the very first item.
// Listeners hear of the new item before the recents are touched. Going from one agent item to
// another, or between two ordinary ones, leaves the current demand as it is.
void PlazaSectionColumnModel::setItem(const PlazaNavItem& item) {
    const bool wasAgent = isAgent();
    const bool first = m_item.key.isEmpty();
    m_item = item;
    emit itemChanged();
    if (first || wasAgent != isAgent()) restartLoop();
}

// Setting the same text again is silent, which spares the column a rebuild.
void PlazaSectionColumnModel::setQuery(const QString& query) {
    if (m_query == query) return;
    m_query = query;
    emit queryChanged();
}

// Worked out from the session on each call rather than stored, so a new sign-in or changed rights
// count from the next call on.
PlazaAccess PlazaSectionColumnModel::access() const { return PlazaAccess::fromSession(m_api.session()); }

// Called when the kind of item changes. Away from the agent the demand is given up and the recents
// are emptied, so that old chats don't show for a moment on the way back.
void PlazaSectionColumnModel::restartLoop() {
    if (!isAgent()) {
        m_demand.reset();
        setRecent({});
        return;
    }
    // The shared list as last read, then a read at once when that is older than 15 s.
    takeFeed();
    m_demand = m_feed.demand(PlazaAgentRequestsFeed::kRecentsIntervalMs);
}

void PlazaSectionColumnModel::takeFeed() {
    // The feed's signals stay connected whatever item is shown, and other users of the feed cause
    // them too. Without this test the recents would fill up behind an ordinary page list.
    if (!isAgent()) return;
    // A failed read changes nothing here; another account's sign-in empties the list.
    const auto& value = m_feed.value();
    setRecent(value ? recentsFrom(value->requests) : QList<PlazaAgentRequest>{});
}

void PlazaSectionColumnModel::setRecent(QList<PlazaAgentRequest> recent) {
    // The list is redrawn only when it changed, so that the rows keep focus and hover
    // through the frequent reads of an open agent view.
    if (recent == m_recent) return;
    m_recent = std::move(recent);
    emit recentChanged();
}

// Filters first and cuts afterwards, so that dropped requests take up none of the places. The cut
// keeps the end of the list: with three more than the limit, the first three go. The order of the
// feed is kept, and a request without an origin passes the second test.
QList<PlazaAgentRequest> PlazaSectionColumnModel::recentsFrom(const QList<PlazaAgentRequest>& requests) {
    QList<PlazaAgentRequest> kept;
    for (const auto& r : requests) {
        if (PlazaQuillChat::isNoise(r)) continue;
        if (r.origin && *r.origin == QLatin1String("quill")) continue;
        kept.push_back(r);
    }
    if (kept.size() > kRecentLimit) kept = kept.mid(kept.size() - kRecentLimit);
    return kept;
}

// A cancelled write is no failure to the user and stays silent. Other errors are kept as text
// until the column has shown them and calls clearRecentError.
void PlazaSectionColumnModel::failWrite(const std::exception_ptr& error) {
    if (isCancellation(error)) return;
    m_recentError = errorDescription(error);
    emit recentErrorChanged();
}

// The arguments are taken by value because the coroutine suspends, and the caller's row or dialog
// may be deleted before it resumes. For the same reason the alive flag is copied into the
// coroutine's own frame before the wait.
QCoro::Task<void> PlazaSectionColumnModel::rename(PlazaAgentRequest request, QString title) {
    std::shared_ptr<bool> alive = m_alive;
    PlazaAgentRequestsFeed* feed = &m_feed;
    // The key contains the request's id, so a second rename of the same chat stops here while the
    // first is under way, but renames of different chats don't hold each other up.
    PlazaWriteFlight flight(m_api.holds(), PlazaWrite::harmless(QStringLiteral("agent.rename/") + request.id));
    if (!flight) co_return;  // the same rename is on its way
    // The outcome comes back as an exception pointer, null on success, so the lines below run in
    // both cases instead of being skipped by a throw.
    const std::exception_ptr error = co_await plazaSettle(renameAgentRequest(m_api, request.id, title));
    // The flight is told the outcome before the alive flag is looked at, since the write has ended
    // whether or not the model still exists.
    flight.land(error);
    if (error) {
        if (*alive) failWrite(error);
        co_return;
    }
    if (!*alive) co_return;
    // The local copy takes the trimmed name; the next read brings the service's.
    const QString shown = title.trimmed();
    // Changes the row in place, so it must send recentChanged itself; setRecent would find nothing
    // to compare. If a read has dropped the chat in the meantime, no row matches and nothing is
    // sent.
    for (auto& r : m_recent) {
        if (r.id != request.id) continue;
        r.title = shown;
        emit recentChanged();
        break;
    }
    // The shared list gets the name as well, otherwise the next takeFeed from the same stored
    // value would bring the old one back. The edit returns here through the edited signal, and
    // setRecent redraws only if the lists differ.
    feed->retitle(request.id, shown);
}

// Follows the same steps as rename, with the same care for a model deleted during the wait. The
// row stays in the list until the service has agreed, so a failure has nothing to put back.
QCoro::Task<void> PlazaSectionColumnModel::remove(PlazaAgentRequest request) {
    std::shared_ptr<bool> alive = m_alive;
    PlazaAgentRequestsFeed* feed = &m_feed;
    // The prefix differs from that of rename, so a removal isn't turned away because the same chat
    // is being renamed.
    PlazaWriteFlight flight(m_api.holds(), PlazaWrite::harmless(QStringLiteral("agent.remove/") + request.id));
    if (!flight) co_return;  // the same removal is on its way
    const std::exception_ptr error = co_await plazaSettle(removeAgentRequest(m_api, request.id));
    flight.land(error);
    if (error) {
        if (*alive) failWrite(error);
        co_return;
    }
    if (!*alive) co_return;
    // Works on a copy because setRecent compares the new list with m_recent. Editing m_recent
    // directly would make the two equal, and the column would never hear of the removal.
    auto kept = m_recent;
    kept.removeIf([&](const PlazaAgentRequest& r) { return r.id == request.id; });
    setRecent(std::move(kept));
    // Takes the chat out of the shared list too, so that a later takeFeed of the stored value
    // doesn't show it again.
    feed->forget(request.id);
}

void PlazaSectionColumnModel::clearRecentError() {
    if (m_recentError.isEmpty()) return;
    m_recentError.clear();
    emit recentErrorChanged();
}

QString PlazaSectionColumnModel::subtitle(const PlazaNavChild& child) const {
    return PlazaShell::subtitle(child, access());
}

// A page stays if its label or its subtitle contains the query, without regard to case: " Pay "
// becomes "pay" and finds "Payroll". A query of blanks only counts as none. The subtitle depends
// on the account's access, so the same query can find different pages for different accounts.
QList<PlazaNavChild> PlazaSectionColumnModel::shown() const {
    const QString q = trimSpacesAndTabs(m_query).toLower();
    const QList<PlazaNavChild> all = m_item.children();
    if (q.isEmpty()) return all;
    QList<PlazaNavChild> out;
    for (const auto& c : all)
        if (c.label.toLower().contains(q) || subtitle(c).toLower().contains(q)) out.push_back(c);
    return out;
}

// Empty when no page of the item fits the current destination. The column compares this with each
// row's key to decide which one to highlight.
QString PlazaSectionColumnModel::selectedKey() const {
    const auto child = m_item.activeChild(m_navigation.destination());
    return child ? child->key : QString();
}

// The row is recognised by its exact label, so changing that text in the navigation item would
// make the New chat row vanish from the column.
std::optional<PlazaNavChild> PlazaSectionColumnModel::newChat() const {
    for (const auto& c : m_item.children())
        if (c.label == QLatin1String("New chat")) return c;
    return std::nullopt;
}

// Unlike the pages, projects are matched by label alone.
QList<PlazaNavChild> PlazaSectionColumnModel::projects() const {
    const QString q = m_query.trimmed().toLower();
    QList<PlazaNavChild> out;
    for (const auto& c : PlazaChatSidebar::projects(m_item.children()))
        if (q.isEmpty() || c.label.toLower().contains(q)) out.push_back(c);
    return out;
}

// The search also looks into the request's text and its reply, so a chat can be listed although
// its visible label doesn't contain the query.
QList<PlazaAgentRequest> PlazaSectionColumnModel::shownRecents() const {
    const QString q = m_query.trimmed().toLower();
    if (q.isEmpty()) return m_recent;
    QList<PlazaAgentRequest> out;
    for (const auto& r : m_recent)
        if (r.recentLabel().toLower().contains(q) || r.content.toLower().contains(q) ||
            r.reply.value_or(QString()).toLower().contains(q))
            out.push_back(r);
    return out;
}

QString PlazaSectionColumnModel::emptyRecentsText() const {
    return m_query.isEmpty() ? QStringLiteral("No chats yet") : QStringLiteral("No chats match");
}

void PlazaSectionColumnModel::openRecent(const PlazaAgentRequest& request) {
    // An empty page name is treated like a missing one, so the comparisons below have just one
    // form of "no page" to deal with.
    const std::optional<QString> page =
        request.page && !request.page->isEmpty() ? request.page : std::optional<QString>();
    // The fallback when no group of the work board fits the request's page.
    QString section = QStringLiteral("New chat");
    for (const auto& g : PlazaShell::workBoard(access())) {
        // A group fits in three cases: neither side has a page, both have the same page, or the
        // request says "Chat" and the group has none. The first fit in board order wins, so the
        // order of the board matters when several groups have no page.
        const std::optional<QString> groupPage = g.open ? PlazaShell::quillPage(*g.open) : std::nullopt;
        const bool match = (!page && !groupPage) || (page && groupPage && *page == *groupPage) ||
                           (page && *page == QLatin1String("Chat") && !groupPage);
        if (match) {
            section = g.label;
            break;
        }
    }
    // Set before open, because open can announce the new destination at once and the agent page
    // should find the flag already in place.
    m_navigation.setQuillShowHistory(true);
    m_navigation.open(PlazaDestination(PlazaScreen::agent, section));
}

// ---------------------------------------------------------------------------------------
// Rows

NativeChatSidebarRow::NativeChatSidebarRow(const QString& symbol, const QString& label, bool selected,
                                           std::function<void()> rename, std::function<void()> remove, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_selected(selected), m_rename(std::move(rename)),
      m_remove(std::move(remove)) {
    setText(label);
    setToolTip(plaza::ui::plainToolTip(label));
    setAccessibleName(label);
    // A list item with the selected state (a click runs the action; the row does not toggle).
    plaza::ui::setAccessibleRole(this, QAccessible::ListItem);
    plaza::ui::setAccessibleSelected(this, selected);
    setFocusPolicy(Qt::StrongFocus);
    // With this attribute Qt repaints the row when the pointer enters or leaves, which the hover
    // fill in paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setFixedHeight(30);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (hasMenu()) {
        m_menuButton = new QToolButton(this);
        m_menuButton->setText(QStringLiteral("…"));
        m_menuButton->setAutoRaise(true);
        m_menuButton->setToolTip(QStringLiteral("Rename or remove"));
        m_menuButton->setAccessibleName(QStringLiteral("Chat options"));
        m_menuButton->setFixedSize(24, 24);
        m_menuButton->setVisible(false);  // shown while the pointer is over the row
        connect(m_menuButton, &QToolButton::clicked, this,
                [this] { showMenu(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height()))); });
    }
    followTheme(this);
}

// Names the entries in the order and under the conditions that showMenu uses; the two have to be
// changed together.
QStringList NativeChatSidebarRow::menuTitles() const {
    QStringList out;
    if (m_rename) out << QStringLiteral("Rename…");
    if (m_remove) out << QStringLiteral("Remove from Recents");
    return out;
}

void NativeChatSidebarRow::showMenu(const QPoint& globalPos) {
    if (!hasMenu()) return;
    // Shown without a nested loop: the row may be rebuilt while its menu is open, and the menu
    // goes with it.
    auto* menu = new QMenu(this);
    // Each opening makes a new menu as a child of the row. Deleting it on close keeps used menus
    // from piling up while the row lives.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (m_rename) menu->addAction(QStringLiteral("Rename…"), this, [this] { m_rename(); });
    if (m_remove) menu->addAction(QStringLiteral("Remove from Recents"), this, [this] { m_remove(); });
    menu->popup(globalPos);
}

void NativeChatSidebarRow::resizeEvent(QResizeEvent*) {
    // The button is in no layout, so it is placed by hand: in a row 240 wide and 30 high, the
    // 24-point button goes to x = 240 - 24 - 4 = 212 and y = 3.
    if (m_menuButton) m_menuButton->move(width() - m_menuButton->width() - 4, (height() - m_menuButton->height()) / 2);
}

void NativeChatSidebarRow::enterEvent(QEnterEvent*) {
    if (m_menuButton) m_menuButton->setVisible(true);
    update();
}

// Moving the pointer from the row onto its button sends no leave event to the row, since the
// button is its child. The button therefore doesn't vanish as the user reaches for it.
void NativeChatSidebarRow::leaveEvent(QEvent*) {
    if (m_menuButton) m_menuButton->setVisible(false);
    update();
}

void NativeChatSidebarRow::contextMenuEvent(QContextMenuEvent* event) {
    // The keyboard's menu key arrives here as well as a right click, so the menu can be reached
    // without the button, which needs the pointer.
    if (hasMenu()) showMenu(event->globalPos());
}

void NativeChatSidebarRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(r, 8, 8);
    if (m_selected) p.fillPath(shape, color(PlazaTokens::primary.opacity(0.14)));
    else if (underMouse()) p.fillPath(shape, color(PlazaTokens::sidebarAccent));
    if (hasFocus()) plaza::ui::paintFocusRing(&p, r, 8);
    // Text starts at 10, or at 36 after a symbol. On the right, 32 points are kept for the menu
    // button (24 wide, 4 from the edge, 4 of gap) even while it is hidden, so the label isn't cut
    // anew on hover. A row 240 wide with a menu and no symbol leaves 240 - 10 - 32 = 198 for the
    // text.
    qreal x = 10;
    if (!m_symbol.isEmpty()) {
        symbol(p, QRectF(x, 0, 18, height()), m_symbol, color(PlazaTokens::foreground.opacity(0.8)), 14);
        x += 26;
    }
    p.setPen(color(PlazaTokens::foreground));
    p.setFont(typeface(13, m_symbol.isEmpty() ? QFont::Normal : QFont::Medium));
    const qreal right = m_menuButton ? 32 : 10;
    const QRectF textRect(x, 0, width() - x - right, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
}

NativeSectionPageRow::NativeSectionPageRow(const PlazaNavChild& child, const QString& subtitle, bool selected,
                                           QWidget* parent)
    : QAbstractButton(parent), m_child(child), m_subtitle(subtitle), m_selected(selected) {
    setText(child.label);
    setAccessibleName(child.label);
    setAccessibleDescription(subtitle);
    plaza::ui::setAccessibleRole(this, QAccessible::ListItem);
    plaza::ui::setAccessibleSelected(this, selected);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    followTheme(this);
    // A first height for the assumed width of 240. Once the layout gives the row its real width,
    // resizeEvent corrects it.
    setFixedHeight(sizeHint().height());
}

namespace {
constexpr qreal kPageRowTop = 9;      // padding above the title
constexpr qreal kPageRowTitle = 19;   // the title line and the gap below it
constexpr qreal kPageRowBottom = 9;   // padding below the subtitle
}  // namespace

QSize NativeSectionPageRow::sizeHint() const { return {240, heightForWidth(240)}; }

// Measures and places the wrapped subtitle for both heightForWidth and paintEvent, so the height
// reserved is the height drawn. The text begins 50 points into the card (10 of padding, the
// 30-point tile, 10 of gap) and ends 10 before its right edge: a card 220 wide leaves 160. The
// height of 1e5 just means no limit on the number of lines.
QRectF NativeSectionPageRow::subtitleRect(const QSize& size) const {
    const QRectF card = PlazaCardChrome::cardRect(QRectF(QPointF(0, 0), QSizeF(size)));
    const qreal x = card.left() + 10 + 30 + 10;
    const qreal w = card.right() - x - 10;
    const QRectF lines = QFontMetricsF(typeface(12)).boundingRect(QRectF(0, 0, w, 1e5), Qt::AlignLeft | Qt::TextWordWrap, m_subtitle);
    return {x, card.top() + kPageRowTop + kPageRowTitle, w, std::ceil(lines.height())};
}

int NativeSectionPageRow::heightForWidth(int width) const {
    const QMargins m = kPlazaCardShadowMargins;
    if (m_subtitle.isEmpty()) return 46 + m.top() + m.bottom();
    const qreal lines = subtitleRect(QSize(width, 100)).height();
    const int card = std::max(58, int(std::ceil(kPageRowTop + kPageRowTitle + lines + kPageRowBottom)));
    return card + m.top() + m.bottom();
}

void NativeSectionPageRow::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // Another width can wrap the subtitle into more or fewer lines. setFixedHeight brings a second
    // resize event, but with the width unchanged the wanted height is already met, and the chain
    // ends there.
    const int wanted = heightForWidth(width());
    if (height() != wanted) setFixedHeight(wanted);
}

void NativeSectionPageRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The design's card chrome, selected or hovered.
    const QRectF card = PlazaCardChrome::cardRect(QRectF(rect()));
    PlazaCardChrome::paint(&p, card, m_selected, underMouse() ? 1.0 : 0.0);
    if (hasFocus()) plaza::ui::paintFocusRing(&p, card.adjusted(-2, -2, 2, 2), 12);

    const QRectF tile(card.left() + 10, card.center().y() - 15, 30, 30);
    QPainterPath tileShape;
    tileShape.addRoundedRect(tile, 8, 8);
    p.fillPath(tileShape, color(PlazaTokens::brandSoft.opacity(m_selected ? 1.0 : 0.7)));
    symbol(p, tile, m_child.symbol, color(PlazaTokens::primary), 15);

    // Gives the same left edge and width as subtitleRect, so title and subtitle line up. A change
    // to the tile or the gaps has to be made in both places.
    const qreal x = tile.right() + 10;
    const qreal w = card.right() - x - 10;
    p.setPen(color(PlazaTokens::foreground));
    p.setFont(typeface(13, QFont::DemiBold));
    const QFontMetricsF titleMetrics(p.font());
    // Without a subtitle the title is centred over the whole height of the card instead of sitting
    // on the upper line.
    if (m_subtitle.isEmpty()) {
        p.drawText(QRectF(x, card.top(), w, card.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   titleMetrics.elidedText(m_child.label, Qt::ElideRight, w));
        return;
    }
    const qreal top = card.top() + kPageRowTop;
    p.drawText(QRectF(x, top, w, 18), Qt::AlignVCenter | Qt::AlignLeft,
               titleMetrics.elidedText(m_child.label, Qt::ElideRight, w));
    p.setPen(color(PlazaTokens::mutedForeground));
    p.setFont(typeface(12));
    p.drawText(subtitleRect(size()), Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, m_subtitle);
}

// ---------------------------------------------------------------------------------------
// Column

NativeSectionColumn::NativeSectionColumn(PlazaAPI& api, const PlazaNavItem& item, PlazaNavigation& navigation,
                                         QWidget* parent)
    : QWidget(parent), m_navigation(navigation) {
    setObjectName(QStringLiteral("NativeSectionColumn"));
    setFixedWidth(kWidth);
    m_model = new PlazaSectionColumnModel(api, navigation, this);
    followTheme(this);

    m_outer = new QVBoxLayout(this);
    // The right margin is one point wider than the left; paintEvent draws the border line in the
    // last point of the width, where no row may cover it.
    m_outer->setContentsMargins(12, 0, 13, 12);
    m_outer->setSpacing(8);

    // Search row.
    m_searchRow = new QWidget(this);
    m_searchRow->setObjectName(QStringLiteral("searchRow"));
    m_searchRow->setFixedHeight(30);
    auto* row = new QHBoxLayout(m_searchRow);
    row->setContentsMargins(8, 0, 4, 0);
    row->setSpacing(6);
    // An empty label that only keeps 14 points free. The magnifying glass itself is drawn there by
    // the column's paintEvent, 8 points in from the row's edge, which matches the row's left
    // margin.
    auto* glass = new QLabel(m_searchRow);
    glass->setFixedSize(14, 14);
    glass->setAccessibleName(QString());
    row->addWidget(glass);
    m_search = new QLineEdit(m_searchRow);
    m_search->setFrame(false);
    m_search->setFont(typeface(13));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The rounded field behind the text is painted by the column, and an opaque line edit would
    // cover it.
    m_search->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(m_search, 1);
    m_clear = new QToolButton(m_searchRow);
    m_clear->setText(QStringLiteral("×"));
    m_clear->setAutoRaise(true);
    m_clear->setAccessibleName(QStringLiteral("Clear search"));
    m_clear->setToolTip(QStringLiteral("Clear search"));
    m_clear->setVisible(false);
    row->addWidget(m_clear);
    // Typing changes the model's query, and the model's signal then rebuilds the list. The clear
    // button only empties the field, so it takes the same path and the field and the query can't
    // drift apart.
    connect(m_search, &QLineEdit::textChanged, m_model, &PlazaSectionColumnModel::setQuery);
    connect(m_clear, &QToolButton::clicked, m_search, &QLineEdit::clear);
    connect(m_model, &PlazaSectionColumnModel::queryChanged, this, [this] {
        m_clear->setVisible(!m_model->query().isEmpty());
        rebuild();
    });

    m_topRows = new QWidget(this);
    m_topLayout = new QVBoxLayout(m_topRows);
    m_topLayout->setContentsMargins(0, 0, 0, 0);
    m_topLayout->setSpacing(2);

    m_scroll = new QScrollArea(this);
    plaza::ui::styleScrollBars(m_scroll);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the width of the viewport, which is what makes the page rows wrap their
    // subtitles to the space there is.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The rows are the stops; the area around them draws nothing and takes no focus.
    m_scroll->setFocusPolicy(Qt::NoFocus);

    connect(m_model, &PlazaSectionColumnModel::itemChanged, this, &NativeSectionColumn::rebuild);
    connect(m_model, &PlazaSectionColumnModel::recentChanged, this, &NativeSectionColumn::rebuild);
    connect(m_model, &PlazaSectionColumnModel::recentErrorChanged, this, &NativeSectionColumn::showError);
    connect(&navigation, &PlazaNavigation::destinationChanged, this, &NativeSectionColumn::rebuild);
    connect(&PlazaTheme::instance(), &PlazaTheme::changed, this, &NativeSectionColumn::rebuild);
    // Comes after the connections, because the first build of the column is the answer to the
    // itemChanged sent from here.
    m_model->setItem(item);
}

QLabel* NativeSectionColumn::heading(const QString& title) {
    auto* l = label(title, PlazaTokens::mutedForeground, typeface(11, QFont::DemiBold));
    l->setAccessibleName(title);
    plaza::ui::setAccessibleRole(l, QAccessible::Heading);
    l->setContentsMargins(4, 6, 0, 2);
    return l;
}

// Makes all rows anew but reuses the search row, so the typed text and the cursor survive a
// rebuild that the typing itself set off.
void NativeSectionColumn::rebuild() {
    const bool agent = m_model->isAgent();
    // Layout from the top: the pages start 60 points down, the agent list 56.
    while (m_outer->count()) m_outer->takeAt(0);
    // Taking the items out of the layout leaves the widgets alive as children of the column; they
    // are added again below in the order the current item needs.
    m_outer->addSpacing(agent ? 56 : 60);
    m_search->setPlaceholderText(agent ? QStringLiteral("Search chats")
                                       : QStringLiteral("Search ") + m_model->item().label);
    m_search->setAccessibleName(m_search->placeholderText());

    // Search row colours follow the appearance.
    {
        QPalette pal = m_search->palette();
        pal.setColor(QPalette::Text, color(PlazaTokens::foreground));
        pal.setColor(QPalette::PlaceholderText, color(PlazaTokens::mutedForeground));
        m_search->setPalette(pal);
        m_clear->setStyleSheet(QStringLiteral("color: %1;").arg(color(PlazaTokens::faint).name(QColor::HexArgb)));
    }

    // Top rows (the agent's New chat row sits above the search and is never filtered).
    QLayoutItem* old;
    while ((old = m_topLayout->takeAt(0))) {
        if (old->widget()) {
            // Hidden at once, since deleteLater acts only when control is back in the event loop.
            // Until then the old row would stay visible and count as a keyboard stop. It can't be
            // deleted directly: a click on this very row may have led here through the
            // navigation's signal, with its handler still running.
            old->widget()->hide();
            old->widget()->deleteLater();
        }
        delete old;
    }
    const QString selected = m_model->selectedKey();
    if (agent) {
        if (const auto chat = m_model->newChat()) {
            auto* r = new NativeChatSidebarRow(QStringLiteral("square.and.pencil"), chat->label, chat->key == selected, {}, {});
            // Copied, because the optional ends with this block while the click comes later.
            const PlazaNavChild c = *chat;
            connect(r, &QAbstractButton::clicked, m_model, [this, c] { m_model->open(c); });
            m_topLayout->addWidget(r);
        }
        m_outer->addWidget(m_topRows);
    }
    m_outer->addWidget(m_searchRow);

    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(agent ? 2 : 0);
    if (!agent) {
        col->addWidget(heading(m_model->item().label));
        for (const auto& page : m_model->shown()) {
            auto* r = new NativeSectionPageRow(page, m_model->subtitle(page), page.key == selected, list);
            connect(r, &QAbstractButton::clicked, m_model, [this, page] { m_model->open(page); });
            col->addWidget(r);
        }
    } else {
        const auto projects = m_model->projects();
        if (!projects.isEmpty()) {
            col->addWidget(heading(QStringLiteral("Projects")));
            for (const auto& page : projects) {
                auto* r = new NativeChatSidebarRow(page.symbol, page.label, page.key == selected, {}, {}, list);
                connect(r, &QAbstractButton::clicked, m_model, [this, page] { m_model->open(page); });
                col->addWidget(r);
            }
        }
        // Shown even with no chats below it, so that the empty text has a heading; Projects
        // appears only when there are some.
        col->addWidget(heading(QStringLiteral("Recents")));
        const auto recents = m_model->shownRecents();
        if (recents.isEmpty()) {
            auto* empty = label(m_model->emptyRecentsText(), PlazaTokens::faint, typeface(12), list);
            empty->setContentsMargins(4, 2, 0, 0);
            col->addWidget(empty);
        }
        for (const auto& request : recents) {
            // Each row keeps its own copy of the request, so its actions still concern the chat it
            // was built for after the model's list has changed. Recents are never drawn as
            // selected.
            auto* r = new NativeChatSidebarRow(
                QString(), request.recentLabel(), false, [this, request] { startRename(request); },
                [this, request] { m_model->remove(request); }, list);
            connect(r, &QAbstractButton::clicked, m_model, [this, request] { m_model->openRecent(request); });
            col->addWidget(r);
        }
    }
    col->addStretch(1);
    // Taken out first because setWidget would delete the old list on the spot, and one of its rows
    // may be the sender of the click that is being handled.
    QWidget* previous = m_scroll->takeWidget();
    if (previous) previous->deleteLater();
    m_scroll->setWidget(list);
    // Set after setWidget, which switches on the list's own background fill; the column's colour
    // would otherwise be hidden behind it.
    list->setStyleSheet(QStringLiteral("background: transparent;"));
    m_outer->addWidget(m_scroll, 1);
    // The keyboard walks the column from top to bottom: rows built here would otherwise join the
    // end of the window's focus chain, after the page.
    QList<QWidget*> stops;
    // Left out: what was hidden on purpose (rows on their way out, the empty search's clear
    // button); rows just made are shown with the layout's next pass.
    auto hiddenOnPurpose = [this](QWidget* w) {
        // A widget just made also reports isHidden until it is shown, so the explicit flag tells
        // the two apart. The walk goes up through the parents, since a control in a hidden row
        // isn't hidden itself. A chat row's menu button is left out this way while the pointer is
        // elsewhere.
        for (; w && w != this; w = w->parentWidget())
            if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)) return true;
        return false;
    };
    auto collect = [&](QWidget* root) {
        // findChildren gives the widgets in the order they became children, not by position. The
        // rows above therefore have to be made from top to bottom for Tab to follow what the user
        // sees.
        for (QWidget* w : root->findChildren<QWidget*>())
            if ((w->focusPolicy() & Qt::TabFocus) && !hiddenOnPurpose(w)) stops << w;
    };
    // After whatever comes before the search field now (the rows above it are new).
    stops << previousColumnStop(m_search);
    collect(m_topRows);
    collect(m_searchRow);
    collect(list);
    // Each call moves the second widget behind the first. With the earlier stop p, New chat, the
    // search field and one row, three calls give that order, and p keeps its own place in the
    // window.
    for (qsizetype i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
    update();
}

void NativeSectionColumn::startRename(const PlazaAgentRequest& request) {
    // Window-modal without a nested loop; a child of the column, so it goes with it.
    auto* dialog = new QDialog(this, Qt::Dialog);
    // The deletion waits for the event loop, so the accepted handler can still read the text of
    // the field.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QStringLiteral("Rename chat"));
    auto* form = new QFormLayout(dialog);
    auto* field = new QLineEdit(request.recentLabel(), dialog);
    field->setAccessibleName(QStringLiteral("Name"));
    form->addRow(QStringLiteral("Name"), field);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    form->addRow(buttons);
    // The chat named when the dialog opened is the one renamed.
    connect(dialog, &QDialog::accepted, this, [this, request, field] { m_model->rename(request, field->text()); });
    dialog->open();
}

void NativeSectionColumn::showError() {
    const QString message = m_model->recentError();
    if (message.isEmpty()) return;
    // This sends recentErrorChanged, which calls showError again right away; that inner call finds
    // an empty text and returns. The message was copied before, so the box still has it.
    m_model->clearRecentError();
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Couldn't change this chat"), message, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Keeps an error text that happens to contain tags from being displayed as rich text.
    box->setTextFormat(Qt::PlainText);
    box->open();
}

void NativeSectionColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), color(PlazaTokens::sidebar));
    // The search field.
    if (m_searchRow && m_searchRow->isVisible()) {
        p.setRenderHint(QPainter::Antialiasing);
        // The row is a direct child of the column, so its geometry is already in the coordinates
        // painted here.
        const QRectF field = QRectF(m_searchRow->geometry());
        QPainterPath path;
        path.addRoundedRect(field, 8, 8);
        p.fillPath(path, color(PlazaTokens::muted));
        symbol(p, QRectF(field.left() + 8, field.top(), 14, field.height()), QStringLiteral("magnifyingglass"),
               color(PlazaTokens::mutedForeground), 12);
    }
    p.fillRect(QRectF(width() - 1, 0, 1, height()), color(PlazaTokens::sidebarBorder));
}
