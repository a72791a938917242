// The phone pane: the Show menu, the search, the recents with the favourites, and beside them
// (or in their place in a narrow pane) the contact card or the start pane.
#include "calls/calls_view.h"

#include "calls/calls_recent_rows.h"
#include "calls/calls_view_parts.h"
#include "design/banners.h"
#include "design/buttons.h"
#include "design/icons.h"
#include "design/painted_parts.h"
#include "design/pane_parts.h"
#include "design/plain_text.h"
#include "design/widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace PlazaCallsUI;

namespace {

// A borderless symbol button (header actions).
QToolButton* toolButton(const QString& symbol, const QString& help, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setToolTip(plaza::ui::plainToolTip(help));
    b->setAccessibleName(help);
    b->setFocusPolicy(Qt::StrongFocus);
    b->setIconSize(QSize(15, 15));
    plaza::ui::onThemeChange(b, [b, symbol] { b->setIcon(PlazaIcons::icon(symbol, PlazaTokens::mutedForeground)); });
    return b;
}

}  // namespace

// Builds the left column and the card region and wires input one way: the search field and Refresh
// act on m_model, and its changed signal brings the result back through redraw. load() is not
// called here but in the first showEvent.
NativePhonePane::NativePhonePane(PlazaAPI& api, std::function<void()> signedOut, NativeCallsLinks links,
                                 std::function<QWidget*(QWidget* parent)> filterMenu, QWidget* parent)
    : QWidget(parent), m_api(api), m_signedOut(signedOut), m_links(links), m_model(new PlazaPhonePaneModel(api, signedOut, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_left = new QWidget(this);
    auto* left = new QVBoxLayout(m_left);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 12);
    header->setSpacing(8);
    if (filterMenu) header->addWidget(filterMenu(m_left));
    header->addStretch(1);
    m_gear = toolButton(QStringLiteral("gearshape"), QStringLiteral("My calling line"), m_left);
    m_gear->hide();
    header->addWidget(m_gear);
    QToolButton* refresh = toolButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh"), m_left);
    header->addWidget(refresh);
    left->addLayout(header);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 0, 12, 0);
    auto* search = new PlazaSearchFrame(QStringLiteral("Search"), m_left);
    m_search = search->field();
    m_search->setFont(PlazaTokens::Typeface::body());
    searchRow->addWidget(search);
    left->addLayout(searchRow);
    // The banner has a holder of its own so that redraw can empty and refill it without touching
    // the rest of the column. It is hidden without an error because its 12 pixel margins would
    // otherwise leave a gap under the search.
    m_bannerHolder = new QWidget(m_left);
    m_bannerLayout = new QVBoxLayout(m_bannerHolder);
    m_bannerLayout->setContentsMargins(12, 12, 12, 0);
    m_bannerHolder->hide();
    left->addWidget(m_bannerHolder);
    m_listHolder = new QWidget(m_left);
    m_listLayout = new QVBoxLayout(m_listHolder);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    left->addWidget(m_listHolder, 1);
    row->addWidget(m_left);
    m_divider = new Fill(PlazaTokens::border, this);
    m_divider->setFixedWidth(1);
    row->addWidget(m_divider);
    m_cardRegion = new Fill(PlazaTokens::background, this);
    m_cardLayout = new QVBoxLayout(m_cardRegion);
    m_cardLayout->setContentsMargins(0, 0, 0, 0);
    m_back = new PlazaButton(QStringLiteral("Recents"), QStringLiteral("chevron.left"),
                             PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::small}, m_cardRegion);
    m_back->setToolTip(QStringLiteral("Back to the recent calls"));
    m_back->setAccessibleName(QStringLiteral("Recents"));
    m_back->hide();
    m_cardLayout->addWidget(m_back, 0, Qt::AlignLeft);
    row->addWidget(m_cardRegion, 1);
    connect(m_back, &QPushButton::clicked, this, [this] { showCardAlone(false); });

    connect(m_search, &QLineEdit::textChanged, m_model, &PlazaPhonePaneModel::setQuery);
    connect(refresh, &QToolButton::clicked, m_model, &PlazaPhonePaneModel::load);
    connect(m_gear, &QToolButton::clicked, this, &NativePhonePane::toggleCallingLine);
    connect(m_model, &PlazaPhonePaneModel::changed, this, &NativePhonePane::redraw);
    // Comes last because redraw reaches the gear, banner, list, card region and Back button, which
    // must all exist by then.
    redraw();
}

void NativePhonePane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A pane hidden and shown again keeps its data: m_started lets this load through once.
    if (m_started) return;
    m_started = true;
    m_model->load();
}

// Works as a toggle: an open popup is closed, otherwise a fresh one is built, because
// WA_DeleteOnClose destroys the popup when it closes.
void NativePhonePane::toggleCallingLine() {
    if (m_linePopup) {
        m_linePopup->close();
        return;
    }
    if (!m_model->mine()) return;
    auto* popup = new Fill(PlazaTokens::popover, this);
    popup->setWindowFlags(Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* v = new QVBoxLayout(popup);
    v->setContentsMargins(8, 8, 8, 8);
    auto* line = new NativeCallingLine(*m_model, popup);
    line->setFixedWidth(340);
    v->addWidget(line);
    popup->adjustSize();
    // Lines up the right edges of popup and gear, 4 pixels below the gear. With a gear 26 wide and
    // a popup 356 wide the x offset is 26 - 356 = -330. The popup's width is read here, so
    // adjustSize has to run first.
    popup->move(m_gear->mapToGlobal(QPoint(m_gear->width() - popup->width(), m_gear->height() + 4)));
    m_linePopup = popup;
    popup->show();
    line->setFocus();
}

// The contact card and the start pane share the slot m_cardWidget, so the cast yields null while
// the other kind, or nothing, is in it.
NativeContactCard* NativePhonePane::card() const { return qobject_cast<NativeContactCard*>(m_cardWidget); }
NativeCallsStart* NativePhonePane::start() const { return qobject_cast<NativeCallsStart*>(m_cardWidget); }

// Brings the whole pane in line with the model. The list is rebuilt on each call, the card only
// when its content differs, and layoutColumns runs last because it shows or hides the regions by
// the current call and fits the new favourite tiles.
void NativePhonePane::redraw() {
    m_gear->setVisible(m_model->mine().has_value());
    plaza::ui::clearLayout(m_bannerLayout);
    if (!m_model->error().isEmpty()) {

        QPointer<PlazaPhonePaneModel> model = m_model;
        m_bannerLayout->addWidget(new PlazaBanner(PlazaTone::destructive, QString(), m_model->error(), QString(), [model] {
            if (model) model->load();
        }));
        m_bannerHolder->show();
    } else {
        m_bannerHolder->hide();
    }
    rebuildList();
    rebuildCard();
    layoutColumns();
}

void NativePhonePane::rebuildList() {
    QWidget* focused = QApplication::focusWidget();
    // Focus and scroll position are read before clearLayout takes the old rows away.
    const bool listHadFocus = focused && m_listHolder->isAncestorOf(focused);
    int scroll = 0;
    if (auto* old = m_listHolder->findChild<QScrollArea*>()) scroll = old->verticalScrollBar()->value();
    plaza::ui::clearLayout(m_listLayout);
    if (!m_model->loaded()) {
        m_listLayout->addWidget(new PlazaLoadingState(QStringLiteral("Loading calls\u2026"), m_listHolder));
        return;
    }
    const QList<PlazaCustomerCall> shown = m_model->shown();
    const bool favourites = m_model->showsFavourites();
    // The empty text fills the column only without favourites. With them the strip and the section
    // title stay and the text goes below.
    if (shown.isEmpty() && !favourites) {
        m_listLayout->addStretch(1);
        m_listLayout->addWidget(emptyState(m_model->emptyText(), m_listHolder));
        m_listLayout->addStretch(1);
        return;
    }
    QScrollArea* area = scrollArea(m_listHolder);
    area->setAccessibleName(QStringLiteral("Recent calls"));
    // A bar that is always there keeps the rows' width steady as the list outgrows the column, and
    // fitFavourites counts on its 12 pixels.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QWidget* content = transparentContent(area);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 16);
    col->setSpacing(0);
    m_favouriteTiles.clear();
    if (favourites) {
        auto* strip = new QHBoxLayout;
        strip->setContentsMargins(12, 12, 12, 0);
        strip->setSpacing(8);
        for (const PlazaPhoneContact& c : m_model->favourites()) {
            auto* tile = new FavouriteTile(c, content);
            m_favouriteTiles.append(tile);
            const QString number = c.number;
            NativeCallsLinks links = m_links;
            connect(tile, &QAbstractButton::clicked, tile, [links, number] { links.call(number); });
            strip->addWidget(tile, 1);
        }
        col->addLayout(strip);
    }
    const QList<PlazaRecentGroup> groups = PlazaCallBook::recents(shown);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 4);
    PlazaLabel* title = label(m_model->sectionTitle(), systemFont(12, QFont::DemiBold), PlazaTokens::mutedForeground, content);
    title->setHeading(true);
    header->addWidget(title);
    header->addStretch(1);
    if (!shown.isEmpty()) {
        QFont digits = systemFont(11, QFont::DemiBold);
        // Counts groups, not calls: five calls in three groups show 3.
        header->addWidget(label(QString::number(groups.size()), digits, PlazaTokens::faint, content));
    }
    col->addLayout(header);
    if (shown.isEmpty()) col->addWidget(emptyState(m_model->emptyText(), content));
    const std::optional<PlazaCustomerCall> current = m_model->current();
    QWidget* selectedRow = nullptr;
    for (const PlazaRecentGroup& g : groups) {
        const QString id = g.id();
        QPointer<PlazaPhonePaneModel> model = m_model;
        QPointer<NativePhonePane> self(this);
        const bool selected = current && current->id == id;
        auto* row = new RecentRow(g, selected, [model, self, id] {
            // Selecting comes first, since layoutColumns shows the card alone only while the model
            // has a current call.
            if (model) model->select(id);
            // A pane too narrow for both shows the picked call's card in their place.
            if (self && self->width() < kSideBySide) self->showCardAlone(true);
        }, m_links, content);
        // showCardAlone finds the row by this name when focus returns from the card, so the two
        // spellings must match.
        row->setObjectName(QStringLiteral("recent-") + id);
        if (selected) selectedRow = row;
        col->addWidget(row);
    }
    col->addStretch(1);
    area->setWidget(content);
    m_listLayout->addWidget(area);
    area->verticalScrollBar()->setValue(scroll);
    // Keyboard focus goes to the selected row, even if it was on another row or a call button
    // before. Without a selected row it is not restored.
    if (listHadFocus && selectedRow) selectedRow->setFocus();
    fitFavourites();
}

// A narrow recents column shows as many favourites as fit whole (the first, most called ones).
void NativePhonePane::fitFavourites() {
    if (m_favouriteTiles.isEmpty()) return;
    const int tile = m_favouriteTiles.first() ? m_favouriteTiles.first()->minimumSizeHint().width() : 56;
    const int room = m_left->width() - 24 - 12;  // the strip's margins and the scroll bar
    // n tiles take n * tile + (n - 1) * 8 pixels, hence the extra 8 on both sides of the division.
    // A column of 340 leaves 304, and tiles of 56 give 312 / 64 = 4; at 260 it is 232 / 64 = 3.
    // The floor of 1 keeps one tile in a column too narrow for any.
    const int fit = std::max(1, (room + 8) / (tile + 8));
    for (qsizetype i = 0; i < m_favouriteTiles.size(); ++i)
        if (m_favouriteTiles[i]) m_favouriteTiles[i]->setVisible(i < fit);
}

// Puts a card or a start pane in m_cardWidget, or keeps the present one. m_cardIsStart says which
// remembered values count: call and history for a card, mode and line for a start pane.
void NativePhonePane::rebuildCard() {
    const std::optional<PlazaCustomerCall> current = m_model->current();
    if (current) {
        const QList<PlazaCustomerCall> history = m_model->history(*current);
        // The card and its players stay while the same call shows with the same data.
        if (!m_cardIsStart && m_cardWidget && m_cardCall == current && m_cardHistory == history) return;
        // Deletion is deferred to the event loop, so an old card whose own signal led here
        // survives until its handler returns.
        if (m_cardWidget) m_cardWidget->deleteLater();
        m_cardWidget = new NativeContactCard(m_api, *current, history, m_signedOut, m_links, m_cardRegion);
        m_cardCall = current;
        m_cardHistory = history;
        m_cardIsStart = false;
    } else {
        const std::optional<PlazaCallEmployee> me = m_model->mine();
        const std::optional<QString> line = me ? me->number : std::nullopt;
        if (m_cardIsStart && m_cardWidget && m_startMode == m_model->mode() && m_startLine == line) return;
        if (m_cardWidget) m_cardWidget->deleteLater();
        m_cardWidget = new NativeCallsStart(m_model->mode(), line, m_links, m_cardRegion);
        m_cardIsStart = true;
        m_startMode = m_model->mode();
        m_startLine = line;
        m_cardCall.reset();
    }
    m_cardLayout->addWidget(m_cardWidget);
}

void NativePhonePane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutColumns();
}

void NativePhonePane::layoutColumns() {
    const int w = width();
    const bool hasCurrent = m_model->current().has_value();
    // Side by side while both keep their room: the recents 340 (or what the card's 360 leaves),
    // then 260 beside a card of at least 280; one at a time below that.
    const bool sideBySide = w >= kSideBySide && (w >= 620 || hasCurrent);
    // Widening to kSideBySide drops the card-alone state, so a pane narrowed again opens on the
    // recents rather than on the card.
    if (w >= kSideBySide) m_cardAlone = false;
    const bool cardAlone = !sideBySide && m_cardAlone && hasCurrent;
    if (sideBySide) {
        // From 620 up to kWhole the recents give way first: a width of 650 in that range gives
        // them 290, and the card gets the other 360 less the 1 pixel divider. At 620 the result is
        // 260, equal to the narrow case, so the width does not jump there.
        m_left->setFixedWidth(w >= kWhole ? 340 : w >= 620 ? w - 360 : 260);
    } else {
        // setFixedWidth sets both limits, so both must be released before the column can fill the
        // pane.
        m_left->setMinimumWidth(0);
        m_left->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    m_left->setVisible(!cardAlone);
    m_divider->setVisible(sideBySide);
    m_cardRegion->setVisible(sideBySide || cardAlone);
    m_back->setVisible(cardAlone);
    fitFavourites();
}

// Switches a narrow pane between recents and card and moves the focus along, so that it does not
// stay on a widget just hidden.
void NativePhonePane::showCardAlone(bool on) {
    m_cardAlone = on;
    layoutColumns();
    if (on && m_back->isVisible()) {
        m_back->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (!on) {
        const std::optional<PlazaCustomerCall> current = m_model->current();
        if (!current) return;
        // Rows are replaced when the list is rebuilt, so the row is looked up by name rather than
        // kept as a pointer. If the current call is not among the listed rows, the focus is left
        // as it is.
        for (QWidget* w : m_listHolder->findChildren<QWidget*>())
            if (w->objectName() == QStringLiteral("recent-") + current->id) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
    }
}
