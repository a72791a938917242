#include "portals/portals_view.h"

#include "design/buttons.h"
#include "design/charts.h"
#include "design/components.h"
#include "design/dialogs.h"
#include "design/pane_parts.h"
#include "design/plain_text.h"
#include "design/settings_blocks.h"
#include "design/widgets.h"
#include "platform/desktop_seams.h"
#include "platform/platform.h"
#include "portals/portals_model.h"
#include "records/text_rules.h"
#include "screenkit/keyed_list_model.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace PlazaPortalText;

// The account list: one row per portal, keyed by id.
class PlazaPortalAccountListModel : public PlazaRecordListModel<PlazaPortalAccount> {
public:
    using PlazaRecordListModel<PlazaPortalAccount>::PlazaRecordListModel;
};

namespace {

using Style = PlazaButtonStyle;
using T = PlazaTokens::Typeface;

QFont callout() { return T::body(); }
QFont calloutMedium() { return T::bodyStrong(); }
QFont caption() { return T::small(); }
QFont caption2() { return T::system(11); }
QFont title2() { return T::system(20, QFont::Bold); }
QFont title3() { return T::system(18, QFont::DemiBold); }
QFont subheadline() { return T::system(13, QFont::DemiBold); }
QFont monoCaption() {
    QFont f = T::mono();
    f.setPixelSize(12);
    return f;
}
// Figures that line up (months, times): the system face, whose figures share one width.
QFont figures(const QFont& base) {
    QFont f = base;
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// A banner's message wraps in a narrow column instead of being cut.
template <class Banner> Banner* wrapping(Banner* banner) {
    for (auto* label : banner->template findChildren<PlazaLabel*>()) label->setWordWrap(true);
    // The inner box takes the height its wrapped text needs, not only that of its widest form.
    for (auto* inner : banner->template findChildren<PlazaBanner*>()) {
        QSizePolicy policy = inner->sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        inner->setSizePolicy(policy);
    }
    return banner;
}

// The banner of a write whose result is unclear: its notice is what a screen reader reads for the
// banner, and its "Try again" (reached by Tab) reloads the client, which tells whether the write
// landed.
PlazaErrorBanner* unclearBanner(const QString& objectName, const QString& notice, PlazaAction reload) {
    auto* banner = wrapping(new PlazaErrorBanner(notice, std::move(reload)));
    banner->setObjectName(objectName);
    banner->banner()->retryButton()->setAccessibleDescription(QStringLiteral("Reloads this client to see whether it was saved"));
    banner->setContentsMargins(-24, 0, -24, 0);
    return banner;
}

// The line shown when a confirmation's record changed under it.
const QString kChangedWhileOpen =
    QStringLiteral("The portal changed while the confirmation was open, so nothing was sent. Check it and try again.");

PlazaLabel* text(const QString& value, const QFont& font = callout(), const PlazaColor& color = PlazaVisualStyle::ink,
                 bool selectable = false) {
    auto* label = new PlazaLabel(value, font, color);
    label->setWordWrap(true);
    if (selectable) label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// One line that keeps its natural width (secondary texts at a row's end).
PlazaLabel* line(const QString& value, const QFont& font = caption(), const PlazaColor& color = PlazaVisualStyle::muted,
                 bool selectable = false) {
    PlazaLabel* label = text(value, font, color, selectable);
    label->setWordWrap(false);
    return label;
}

QHBoxLayout* hbox(int spacing) {
    auto* l = new QHBoxLayout;
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QVBoxLayout* vbox(QWidget* owner, int spacing, int margin = 0) {
    auto* l = new QVBoxLayout(owner);
    l->setContentsMargins(margin, margin, margin, margin);
    l->setSpacing(spacing);
    return l;
}

// A card on the card surface (radius 14) with the given padding and spacing.
PlazaCardSurface* card(QVBoxLayout*& layout, int spacing, int padding = 16) {
    auto* c = new PlazaCardSurface(14);
    c->setPadding(padding);
    layout = new QVBoxLayout(c);
    layout->setSpacing(spacing);
    layout->setContentsMargins(c->contentsMargins());
    c->setContentsMargins(0, 0, 0, 0);
    return c;
}

PlazaStatusPill* pill(const PlazaPortalPill& p) { return new PlazaStatusPill(p.text, p.tone); }

PlazaButton* button(const QString& title, Style::Variant variant = Style::Variant::outline, Style::Size size = Style::Size::small,
                    const QString& symbol = {}) {
    auto* b = symbol.isEmpty() ? new PlazaButton(title, Style{variant, size}) : new PlazaButton(title, symbol, Style{variant, size});
    b->setAccessibleName(title);
    return b;
}

// A borderless icon button (delete rows, reload).
PlazaButton* iconButton(const QString& accessibleName, const QString& symbol, const QString& tooltip) {
    auto* b = new PlazaButton(accessibleName, symbol, Style{Style::Variant::ghost, Style::Size::iconSmall});
    b->setAccessibleName(accessibleName);
    b->setToolTip(plaza::ui::plainToolTip(tooltip));
    return b;
}

QString menuText(const QString& s) { return plaza::ui::literalText(s); }

void styleField(QWidget* field) {
    plaza::ui::onThemeChange(field, [field] { field->setStyleSheet(plaza::ui::fieldStyleSheet()); });
}

QLineEdit* lineEdit(const QString& value, const QString& placeholder, const QString& accessibleName) {
    auto* e = new QLineEdit(value);
    // A value longer than its field shows its beginning.
    e->setCursorPosition(0);
    e->setPlaceholderText(placeholder);
    e->setAccessibleName(accessibleName);
    styleField(e);
    return e;
}

// A divider line in the border colour.
QWidget* divider() {
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    plaza::ui::onThemeChange(line, [line] {
        QPalette p = line->palette();
        p.setColor(QPalette::Window, PlazaVisualStyle::line.current());
        line->setPalette(p);
    });
    return line;
}

// A box on the muted fill with rounded corners (the key, the sign-in link, dashboard tiles).
class SubtleBox : public QWidget {
public:
    explicit SubtleBox(qreal radius, const PlazaColor& fill = PlazaVisualStyle::subtle) : m_radius(radius), m_fill(fill) {
        plaza::ui::onThemeChange(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        plaza::ui::paintRoundedBox(&p, QRectF(rect()), m_radius, m_fill.current(), PlazaColor::clear().current(), 0);
    }

private:
    qreal m_radius;
    PlazaColor m_fill;
};

// The track under the range segments: the muted fill in light; in dark a shade below the
// card, so the chosen segment (drawn in the card's colour) stands out from it.
constexpr PlazaColor kRangeTrack = PlazaColor::dynamic(0xE8EFF7, 0x161618, 0x0D1822);

// A leading part and a trailing part side by side while the width allows both, the trailing
// part under the leading one when it does not (a narrow detail column): the header's check
// button, a person's pill and buttons, the dashboard's range.
class WrapRow : public QLayout {
public:
    // `whole`: side by side only while the leading part gets all the width it asks for (a text
    // that cannot wrap); otherwise while it gets its minimum.
    WrapRow(QWidget* leading, QWidget* trailing, int spacing, bool whole = false) : m_whole(whole) {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(spacing);
        addWidget(leading);
        addWidget(trailing);
    }
    ~WrapRow() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int i) const override { return i >= 0 && i < m_items.size() ? m_items.at(i) : nullptr; }
    QLayoutItem* takeAt(int i) override { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (m_items.size() < 2) return 0;
        const QSize trailing = m_items[1]->sizeHint();
        if (sideBySide(width)) return std::max(leadingHeight(width - trailing.width() - spacing()), trailing.height());
        return leadingHeight(width) + spacing() + trailing.height();
    }
    QSize minimumSize() const override {
        if (m_items.size() < 2) return {};
        return {std::max(m_items[0]->minimumSize().width(), m_items[1]->minimumSize().width()), m_items[0]->minimumSize().height()};
    }
    QSize sizeHint() const override {
        if (m_items.size() < 2) return {};
        const QSize a = m_items[0]->sizeHint();
        const QSize b = m_items[1]->sizeHint();
        return {a.width() + spacing() + b.width(), std::max(a.height(), b.height())};
    }
    void setGeometry(const QRect& r) override {
        QLayout::setGeometry(r);
        if (m_items.size() < 2) return;
        const QSize trailing = m_items[1]->sizeHint();
        if (sideBySide(r.width())) {
            const int leadingWidth = r.width() - trailing.width() - spacing();
            m_items[0]->setGeometry(QRect(r.x(), r.y(), leadingWidth, leadingHeight(leadingWidth)));
            m_items[1]->setGeometry(QRect(r.right() + 1 - trailing.width(), r.y(), trailing.width(), trailing.height()));
        } else {
            const int h = leadingHeight(r.width());
            m_items[0]->setGeometry(QRect(r.x(), r.y(), r.width(), h));
            m_items[1]->setGeometry(QRect(r.x(), r.y() + h + spacing(), std::min(trailing.width(), r.width()), trailing.height()));
        }
    }

private:
    bool sideBySide(int width) const {
        const int leading = m_whole ? m_items[0]->sizeHint().width() : m_items[0]->minimumSize().width();
        return width >= leading + spacing() + m_items[1]->sizeHint().width();
    }
    int leadingHeight(int width) const {
        QLayoutItem* item = m_items[0];
        return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }
    QList<QLayoutItem*> m_items;
    bool m_whole = false;
};

// A section header whose detail wraps under a narrow card instead of widening it.
PlazaSectionHeader* sectionHeader(const QString& title, const QString& detail = {}) {
    auto* header = new PlazaSectionHeader(title, detail);
    for (auto* label : header->findChildren<PlazaLabel*>()) label->setWordWrap(true);
    return header;
}

// A small filled dot (work rows).
class Dot : public QWidget {
public:
    Dot() {
        setFixedSize(7, 13);
        plaza::ui::setAccessibleHidden(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(PlazaVisualStyle::blue.current());
        p.drawEllipse(QRectF(0, 6, 7, 7));
    }
};

// The account rows: name over domain, with the live-sources or paused pill at the end.
class AccountDelegate : public QStyledItemDelegate {
public:
    AccountDelegate(PlazaPortalAccountListModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), 56};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.row() >= m_model->rows().size()) return;
        const PlazaPortalAccount& a = m_model->at(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(option.rect).adjusted(6, 2, -6, -2);
        const bool selected = option.state & QStyle::State_Selected;
        const bool hovered = option.state & QStyle::State_MouseOver;
        PlazaRowHighlight::paint(p, row, selected, hovered);
        if (option.state & QStyle::State_HasFocus) plaza::ui::paintFocusRing(p, row, 8);
        QRectF inner = row.adjusted(10, 4, -10, -4);
        const auto badge = accountPill(a);
        qreal pillWidth = 0;
        if (badge) {
            const QFont font = T::badge();
            pillWidth = plaza::ui::textWidth(font, badge->text) + 16;
            const QRectF r(inner.right() - pillWidth, inner.center().y() - 10, pillWidth, 20);
            const PlazaTone tone = plaza::tone::fromPill(badge->tone);
            plaza::ui::paintRoundedBox(p, r, 10, plaza::tone::background(tone).current(), PlazaColor::clear().current(), 0);
            p->setFont(font);
            p->setPen(plaza::tone::foreground(tone).current());
            p->drawText(r, Qt::AlignCenter, badge->text);
            inner.setRight(r.left() - 10);
        }
        p->setFont(calloutMedium());
        p->setPen(PlazaVisualStyle::ink.current());
        const QFontMetrics nameMetrics(calloutMedium());
        p->drawText(QRectF(inner.left(), inner.top() + 2, inner.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                    nameMetrics.elidedText(a.name, Qt::ElideRight, int(inner.width())));
        p->setFont(caption());
        p->setPen(PlazaVisualStyle::muted.current());
        const QString domain = a.domain.isEmpty() ? QStringLiteral("Domain not set") : a.domain;
        p->drawText(QRectF(inner.left(), inner.top() + 24, inner.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(caption()).elidedText(domain, Qt::ElideRight, int(inner.width())));
        p->restore();
    }

private:
    PlazaPortalAccountListModel* m_model;
};

QString whenText(const std::optional<QString>& t, const QString& empty = {}) { return when(t, empty); }

}  // namespace

// One place in the detail column whose content is replaced as a whole.
struct PlazaPortalsView::Slot {
    QWidget* holder = nullptr;
    QVBoxLayout* layout = nullptr;
    QPointer<QWidget> content;
};

PlazaPortalsView::PlazaPortalsView(PlazaPortalsModel& model, PlazaUrlOpener* opener, PlazaClipboard* clipboard, QWidget* parent)
    : QWidget(parent), m_model(model), m_opener(opener), m_clipboard(clipboard),
      m_focus(std::make_unique<plaza::ui::FocusKeeper>(this)) {
    auto* outer = vbox(this, 0);
    // The list and the detail keep their minimum widths; a window narrower than both scrolls
    // the pair sideways instead of laying one over the other.
    auto* sideways = plaza::ui::clearScrollArea(this);
    sideways->setFocusPolicy(Qt::NoFocus);
    sideways->setAccessibleName(QStringLiteral("Client portals"));
    sideways->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideways->setFocusPolicy(Qt::NoFocus);
    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setChildrenCollapsible(false);
    sideways->setWidget(m_splitter);
    outer->addWidget(sideways);

    // The account list column.
    auto* listColumn = new QWidget;
    m_listColumn = listColumn;
    listColumn->setMinimumWidth(290);
    listColumn->setMaximumWidth(420);
    listColumn->setAutoFillBackground(true);
    plaza::ui::onThemeChange(listColumn, [listColumn] {
        QPalette p = listColumn->palette();
        p.setColor(QPalette::Window, PlazaVisualStyle::canvas.current());
        listColumn->setPalette(p);
    });
    auto* listLayout = vbox(listColumn, 0);
    auto* searchBar = new QWidget;
    searchBar->setAutoFillBackground(true);
    plaza::ui::onThemeChange(searchBar, [searchBar] {
        QPalette p = searchBar->palette();
        p.setColor(QPalette::Window, PlazaVisualStyle::surface.current());
        searchBar->setPalette(p);
    });
    auto* searchRow = new QHBoxLayout(searchBar);
    searchRow->setContentsMargins(14, 10, 14, 10);
    searchRow->setSpacing(8);
    auto* glass = new PlazaSymbolView(QStringLiteral("magnifyingglass"), 14, PlazaVisualStyle::muted);
    plaza::ui::setAccessibleHidden(glass);
    searchRow->addWidget(glass);
    m_search = lineEdit(QString(), QStringLiteral("Search portals"), QStringLiteral("Search portals"));
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.setQuery(t); });
    searchRow->addWidget(m_search, 1);
    auto* reload = iconButton(QStringLiteral("Reload portals"), QStringLiteral("arrow.clockwise"), QStringLiteral("Reload portals"));
    connect(reload, &QPushButton::clicked, this, [this] { PlazaPortalsModel::start(m_model.loadPortals()); });
    searchRow->addWidget(reload);
    listLayout->addWidget(searchBar);
    listLayout->addWidget(divider());
    m_listBanner = wrapping(new PlazaErrorBanner(QString(), [this] { PlazaPortalsModel::start(m_model.loadPortals()); }));
    m_listBanner->hide();
    listLayout->addWidget(m_listBanner);
    m_listStack = new QStackedWidget;
    m_listLoading = new PlazaLoadingState(QStringLiteral("Loading portals…"));
    m_listEmpty = new PlazaEmptyState(QStringLiteral("No client portals yet"), QStringLiteral("rectangle.on.rectangle"),
                                      QStringLiteral("Portals appear here once a client record has one."));
    m_listNoMatch = new PlazaEmptyState(QStringLiteral("No portals match"), QStringLiteral("magnifyingglass"),
                                        QStringLiteral("Try another name or domain."), QStringLiteral("Clear search"), [this] {
                                            m_search->clear();
                                            m_model.setQuery(QString());
                                        });
    m_list = new QListView;
    m_list->setAccessibleName(QStringLiteral("Client portals"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setAttribute(Qt::WA_Hover);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setUniformItemSizes(true);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    plaza::ui::styleScrollBars(m_list);
    m_listModel = new PlazaPortalAccountListModel(this);
    m_listModel->setDisplay([](const PlazaPortalAccount& a) {
        const auto badge = accountPill(a);
        return PlazaListRow{a.name, a.domain.isEmpty() ? QStringLiteral("Domain not set") : a.domain, {}, badge ? badge->text : QString()};
    });
    m_list->setModel(m_listModel);
    m_list->setItemDelegate(new AccountDelegate(m_listModel, m_list));
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        // Rows that move while the list follows the model are not the user's choice.
        if (m_syncingList) return;
        if (current.isValid() && current.row() < m_listModel->rows().size()) m_model.setSelectedID(m_listModel->at(current.row()).id);
    });
    m_listStack->addWidget(m_listLoading);
    m_listStack->addWidget(new QWidget);
    m_listStack->addWidget(m_listEmpty);
    m_listStack->addWidget(m_listNoMatch);
    m_listStack->addWidget(m_list);
    listLayout->addWidget(m_listStack, 1);
    m_splitter->addWidget(listColumn);

    // The detail column.
    m_detailStack = new QStackedWidget;
    m_detailStack->setMinimumWidth(460);
    m_detailStack->setAutoFillBackground(true);
    plaza::ui::onThemeChange(m_detailStack, [this] {
        QPalette p = m_detailStack->palette();
        p.setColor(QPalette::Window, PlazaVisualStyle::canvas.current());
        m_detailStack->setPalette(p);
    });
    m_choose = new PlazaEmptyState(QStringLiteral("Choose a portal"), QStringLiteral("rectangle.on.rectangle"),
                                   QStringLiteral("Pick a client to see its data sources, health, people and reports."));
    m_blank = new QWidget;
    m_scroll = plaza::ui::clearScrollArea(nullptr);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* page = new QWidget;
    auto* pageRow = new QHBoxLayout(page);
    pageRow->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget;
    column->setMaximumWidth(860);
    pageRow->addWidget(column, 1);
    pageRow->addStretch(0);
    m_column = vbox(column, 24);
    const auto addSlot = [this](int spacingAfter = -1) {
        auto slot = std::make_unique<Slot>();
        slot->holder = new QWidget;
        slot->layout = vbox(slot->holder, 0);
        m_column->addWidget(slot->holder);
        slot->holder->hide();
        Q_UNUSED(spacingAfter);
        m_slots.push_back(std::move(slot));
        return m_slots.back().get();
    };
    m_header = addSlot();
    m_notice = addSlot();
    m_actionError = addSlot();
    m_detailError = addSlot();
    m_loading = addSlot();
    m_health = addSlot();
    m_sources = addSlot();
    m_performance = addSlot();
    m_keys = addSlot();
    m_dashboard = addSlot();
    m_alerts = addSlot();
    m_work = addSlot();
    m_notes = addSlot();
    m_reports = addSlot();
    m_people = addSlot();
    m_links = addSlot();
    m_activity = addSlot();
    m_settings = addSlot();
    m_column->addStretch(1);
    m_scroll->setWidget(page);
    m_scroll->setWidgetResizable(true);
    m_detailStack->addWidget(m_blank);
    m_detailStack->addWidget(m_choose);
    m_detailStack->addWidget(m_scroll);
    m_splitter->addWidget(m_detailStack);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({320, 900});

    connect(&m_model, &PlazaPortalsModel::changed, this, &PlazaPortalsView::onChanged);
    onChanged(~0u);
}

PlazaPortalsView::~PlazaPortalsView() {
    if (m_sheet) m_sheet->disconnect(this);
}

namespace {
constexpr int kListMinimum = 290;
constexpr int kListMaximum = 420;
constexpr int kDetailMinimum = 460;
}  // namespace

void PlazaPortalsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

void PlazaPortalsView::arrange() {
    const bool stacked = width() < kListMinimum + kDetailMinimum + m_splitter->handleWidth();
    if (stacked == m_stacked) return;
    m_stacked = stacked;
    if (stacked) {
        // The list above, a few rows high; the detail below, at the full width.
        m_splitter->setOrientation(Qt::Vertical);
        m_listColumn->setMinimumWidth(0);
        m_listColumn->setMaximumWidth(QWIDGETSIZE_MAX);
        m_listColumn->setMinimumHeight(120);
        m_detailStack->setMinimumWidth(0);
        m_splitter->setSizes({170, std::max(200, height() - 170)});
    } else {
        m_splitter->setOrientation(Qt::Horizontal);
        m_listColumn->setMinimumHeight(0);
        m_listColumn->setMinimumWidth(kListMinimum);
        m_listColumn->setMaximumWidth(kListMaximum);
        m_detailStack->setMinimumWidth(kDetailMinimum);
        m_splitter->setSizes({320, 900});
    }
    if (const int row = m_list->currentIndex().row(); row >= 0) m_list->scrollTo(m_list->currentIndex());
}

void PlazaPortalsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started) return;
    m_started = true;
    PlazaPortalsModel::start(m_model.loadPortals());
}

// Tab reads the pane from left to right and top to bottom: the list column, then each card in
// its place, though cards are rebuilt after the ones below them were made.
bool PlazaPortalsView::focusNextPrevChild(bool next) {
    QList<QWidget*> roots = {m_listColumn};
    for (const auto& slot : m_slots) roots.append(slot->holder);
    if (plaza::ui::moveFocusInReadingOrder(this, roots, next)) return true;
    return QWidget::focusNextPrevChild(next);
}

void PlazaPortalsView::replace(Slot& slot, QWidget* content) {
    // Keep the keyboard focus on the control of the same name in the new content, with its
    // caret and selection where it is a text field. The focus is let go first, so that Qt does
    // not hand it to a control elsewhere meanwhile (the move back would read as the user's).
    QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = focused && slot.content && slot.content->isAncestorOf(focused);
    QString focusName;
    int caret = -1;
    int anchor = -1;
    if (hadFocus) {
        focusName = focused->objectName();
        if (auto* line = qobject_cast<QLineEdit*>(focused)) {
            caret = line->cursorPosition();
            anchor = line->hasSelectedText() ? (line->selectionStart() == caret ? line->selectionEnd() : line->selectionStart()) : caret;
        }
        focused->clearFocus();
    }
    if (slot.content) {
        slot.content->hide();
        slot.content->deleteLater();
    }
    slot.content = content;
    if (content) {
        // A pill is never shortened to "K…": its row wraps instead.
        for (auto* pill : content->findChildren<PlazaStatusPill*>()) pill->setMinimumWidth(pill->sizeHint().width());
        slot.layout->addWidget(content);
        content->show();
    }
    slot.holder->setVisible(content != nullptr);
    if (!hadFocus) return;
    QWidget* again = content && !focusName.isEmpty() ? content->findChild<QWidget*>(focusName) : nullptr;
    if (again && (!again->isEnabled() || !again->isVisibleTo(this))) again = nullptr;
    if (!again && content) {
        // The control went with the rebuild (an acknowledged alert): the card keeps the keyboard.
        const auto usable = [this](QWidget* w) { return w->isEnabled() && w->isVisibleTo(this) && (w->focusPolicy() & Qt::TabFocus); };
        for (QAbstractButton* b : content->findChildren<QAbstractButton*>())
            if (!again && usable(b)) again = b;
        for (QWidget* w : content->findChildren<QWidget*>())
            if (!again && usable(w)) again = w;
    }
    if (!again) {
        focusNextPrevChild(true);
        return;
    }
    again->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(again); line && caret >= 0) {
        line->setCursorPosition(std::min<int>(anchor, int(line->text().size())));
        line->cursorForward(true, std::min<int>(caret, int(line->text().size())) - line->cursorPosition());
    }
}

void PlazaPortalsView::gate(QWidget* control, std::function<bool()> rule) {
    m_enablers.emplace_back(control, std::move(rule));
    control->setEnabled(m_enablers.back().second());
}

void PlazaPortalsView::gateBusy(QWidget* control) {
    gate(control, [this] { return !m_model.state().busy; });
}

void PlazaPortalsView::refreshEnablers() {
    std::erase_if(m_enablers, [](const auto& e) { return e.first.isNull(); });
    for (auto& [control, rule] : m_enablers) control->setEnabled(rule());
}

void PlazaPortalsView::onChanged(unsigned parts) {
    using P = PlazaPortalsModel;
    const bool busy = m_model.state().busy;
    const bool ended = m_wasBusy && !busy;
    // The keyboard stays where the user worked: held before the write disables its button.
    if (busy && !m_wasBusy) {
        m_focus->hold();
        m_focusSlot = nullptr;
        if (QWidget* f = QApplication::focusWidget())
            for (const auto& slot : m_slots)
                if (slot->holder->isAncestorOf(f)) m_focusSlot = slot->holder;
    }
    m_wasBusy = busy;
    if (parts & (P::List | P::Selection)) syncList();
    syncDetail(parts);
    if (parts & (P::Sheets | P::Selection | P::List)) showSheets();
    refreshEnablers();
    if (parts & (P::Selection | P::Detail | P::List | P::Form | P::Note | P::Sheets)) checkConfirmation();
    if (ended)
        QTimer::singleShot(0, this, [this] {
            if (m_model.state().busy) return;
            // When the pressed control is gone (an acknowledged alert), the keyboard stays in
            // its card, on its next button (the next alert's "Acknowledge").
            QWidget* fallback = nullptr;
            if (m_focusSlot) {
                const auto usable = [](QWidget* w) { return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus); };
                for (QAbstractButton* b : m_focusSlot->findChildren<QAbstractButton*>())
                    if (!fallback && usable(b)) fallback = b;
                for (QWidget* w : m_focusSlot->findChildren<QWidget*>())
                    if (!fallback && usable(w)) fallback = w;
            }
            m_focus->restore(fallback);
        });
}

void PlazaPortalsView::syncList() {
    const auto& s = m_model.state();
    m_listBanner->setMessage(s.listError);
    m_listBanner->setVisible(!s.listError.isEmpty());
    if (m_search->text() != s.query) m_search->setText(s.query);
    const QList<PlazaPortalAccount> rows = m_model.accounts();
    m_syncingList = true;
    m_listModel->setRows(rows);
    if (!s.portals) m_listStack->setCurrentIndex(s.listError.isEmpty() ? 0 : 1);
    else if (s.portals->accounts.isEmpty()) m_listStack->setCurrentWidget(m_listEmpty);
    else if (rows.isEmpty()) m_listStack->setCurrentWidget(m_listNoMatch);
    else m_listStack->setCurrentWidget(m_list);
    const int row = s.selectedID ? m_listModel->indexOf(*s.selectedID) : -1;
    if (row >= 0) {
        m_list->selectionModel()->setCurrentIndex(m_listModel->index(row), QItemSelectionModel::ClearAndSelect);
        m_list->scrollTo(m_listModel->index(row));
    } else {
        // A selected portal that the search hides stays selected; no row shows it.
        m_list->selectionModel()->clear();
    }
    m_syncingList = false;
    m_list->viewport()->update();
}

void PlazaPortalsView::syncDetail(unsigned parts) {
    using P = PlazaPortalsModel;
    const auto& s = m_model.state();
    const auto account = m_model.selectedAccount();
    if (!account) {
        m_detailStack->setCurrentWidget(s.portals && !s.portals->accounts.isEmpty() ? m_choose : m_blank);
        return;
    }
    m_detailStack->setCurrentWidget(m_scroll);
    if (parts & (P::List | P::Selection | P::Detail | P::Access)) replace(*m_header, buildHeader());
    // The check button follows any write in place ("Checking…"): cards are not rebuilt for a
    // busy flag, so the keyboard is not moved about while a write runs.
    if (auto* check = m_header->content ? m_header->content->findChild<QAbstractButton*>(QStringLiteral("check-sources")) : nullptr) {
        const QString title = s.busy ? QStringLiteral("Checking…") : QStringLiteral("Check sources now");
        if (check->text() != title) {
            check->setText(title);
            check->setAccessibleName(title);
        }
    }
    if (parts & P::Action) {
        if (s.notice.isEmpty()) {
            replace(*m_notice, nullptr);
        } else {
            QVBoxLayout* l;
            auto* c = card(l, 0, 12);
            auto* row = hbox(8);
            auto* mark = new PlazaSymbolView(QStringLiteral("checkmark.circle.fill"), 16, PlazaVisualStyle::good);
            plaza::ui::setAccessibleHidden(mark);
            row->addWidget(mark);
            row->addWidget(text(s.notice), 1);
            auto* dismiss = button(QStringLiteral("Dismiss"), Style::Variant::ghost);
            connect(dismiss, &QPushButton::clicked, this, [this] { m_model.dismissNotice(); });
            row->addWidget(dismiss);
            l->addLayout(row);
            replace(*m_notice, c);
        }
        replace(*m_actionError, s.actionError.isEmpty() ? nullptr : wrapping(new PlazaErrorBanner(s.actionError)));
        if (m_slots.size() && m_actionError->content) m_actionError->content->setContentsMargins(-24, 0, -24, 0);
    }
    if (parts & (P::Detail | P::Selection)) {
        if (s.detailError.isEmpty()) {
            replace(*m_detailError, nullptr);
        } else {
            const QString id = account->id;
            auto* banner = wrapping(new PlazaErrorBanner(s.detailError, [this, id] { PlazaPortalsModel::start(m_model.loadDetail(id)); }));
            banner->setContentsMargins(-24, 0, -24, 0);
            replace(*m_detailError, banner);
        }
        if (!m_model.detailIsShown() && s.detailError.isEmpty()) {
            auto* loading = new PlazaLoadingState(QStringLiteral("Loading ") + account->name + QStringLiteral("…"));
            loading->setMinimumHeight(260);
            replace(*m_loading, loading);
        } else {
            replace(*m_loading, nullptr);
        }
    }
    const bool shown = m_model.detailIsShown();
    if (!shown) {
        for (Slot* slot : {m_health, m_sources, m_performance, m_keys, m_dashboard, m_alerts, m_work, m_notes, m_reports,
                           m_people, m_links, m_activity, m_settings})
            replace(*slot, nullptr);
        m_settingsBuiltFor = false;
        return;
    }
    const unsigned detailParts = P::Detail | P::Selection | P::Access | P::List;
    if (parts & detailParts) {
        replace(*m_health, buildHealth());
        replace(*m_sources, buildSources());
        replace(*m_keys, buildKeys());
        replace(*m_alerts, buildAlerts());
        replace(*m_activity, buildActivity());
    }
    // The cards with a banner for an unclear write are drawn anew when that hold comes or goes.
    const unsigned holds = (m_model.workUncertain() ? 1u : 0u) | (m_model.reportUncertain() ? 2u : 0u) |
                           (m_model.inviteUncertain() ? 4u : 0u);
    const unsigned heldChanged = holds ^ m_holdsShown;
    m_holdsShown = holds;
    if (parts & detailParts || heldChanged & 1u) replace(*m_work, buildWork());
    if (parts & detailParts || heldChanged & 2u) replace(*m_reports, buildReports());
    if (parts & (detailParts | P::Sheets) || heldChanged & 4u) replace(*m_people, buildPeople());
    if (parts & (detailParts | P::Performance)) replace(*m_performance, buildPerformance());
    if (parts & (P::Dashboard | P::Selection) || !m_dashboard->content) replace(*m_dashboard, buildDashboard());
    if (parts & (P::Profile | P::Selection) || !m_links->content) replace(*m_links, buildAccountLinks());
    // The note editor is made once per portal shown and then updated in place: a reload never
    // moves its caret or drops what is typed in it.
    const bool editorWanted = m_model.isWritable();
    if (!m_notes->content || editorWanted != !m_noteEditor.isNull() || (parts & P::Selection)) {
        replace(*m_notes, buildNotesList());
    } else if (parts & detailParts) {
        if (auto* rows = qobject_cast<QWidget*>(m_notesRows.data())) {
            auto* surface = rows->parentWidget();
            auto* fresh = buildNoteRows();
            surface->layout()->replaceWidget(rows, fresh);
            rows->hide();
            rows->deleteLater();
            m_notesRows = fresh;
        }
    }
    if (parts & (P::Note | P::Detail)) syncNoteEditor();
    refreshNoteEditor();
    if (parts & (detailParts | P::Form) || !m_settingsBuiltFor) {
        replace(*m_settings, m_model.isWritable() ? buildSettings() : nullptr);
        m_settingsBuiltFor = true;
    }
}

// Header and health -----------------------------------------------------------------------------

QWidget* PlazaPortalsView::buildHeader() {
    const auto& s = m_model.state();
    const auto account = *m_model.selectedAccount();
    const bool mine = m_model.detailIsShown();
    auto* w = new QWidget;
    auto* blockWidget = new QWidget;
    auto* block = new QVBoxLayout(blockWidget);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(5);
    auto* line1 = hbox(8);
    auto* name = text(account.name, title2());
    name->setHeading(true);
    line1->addWidget(name);
    line1->addWidget(account.active ? new PlazaStatusPill(QStringLiteral("Active"), PlazaPillTone::good)
                                    : new PlazaStatusPill(QStringLiteral("Paused"), PlazaPillTone::neutral));
    if (mine && s.detail->health && s.detail->health->level)
        line1->addWidget(new PlazaStatusPill(levelLabel(*s.detail->health->level), levelTone(s.detail->health->level)));
    line1->addStretch(1);
    block->addLayout(line1);
    auto* line2 = hbox(10);
    // A link only to the domain as stored: a stored text whose address would reach another
    // host (a user part, a port, a path) is no web address of this client.
    const auto site = siteURL(account.domain);
    if (site) {
        auto* link = button(menuText(account.domain), Style::Variant::ghost, Style::Size::xsmall);
        link->setAccessibleName(account.domain);
        link->setObjectName(QStringLiteral("header-domain"));
        const QUrl url = *site;
        connect(link, &QPushButton::clicked, this, [this, url] { openLink(url); });
        line2->addWidget(link);
    } else if (!account.domain.trimmed().isEmpty()) {
        // Shown as stored, as text only.
        auto* stored = text(account.domain, callout(), PlazaVisualStyle::muted, true);
        stored->setObjectName(QStringLiteral("header-domain-text"));
        line2->addWidget(stored);
    } else {
        line2->addWidget(text(QStringLiteral("Domain not set"), callout(), PlazaVisualStyle::muted));
    }
    if (mine && s.detail->record) {
        // On the domain's line, centred against the link's button.
        auto* board = text(QStringLiteral("· ") + s.detail->record->board, callout(), PlazaVisualStyle::muted);
        board->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        line2->addWidget(board);
    }
    line2->addStretch(1);
    block->addLayout(line2);
    const std::optional<QString> synced = mine && s.detail->synced_at ? s.detail->synced_at : account.synced_at;
    block->addWidget(text(QStringLiteral("Last synced ") + whenText(synced, QStringLiteral("not yet")), caption(), PlazaVisualStyle::muted));
    if (!m_linkProblem.isEmpty()) {
        auto* banner = new PlazaNoticeBanner(m_linkProblem, QStringLiteral("exclamationmark.triangle.fill"), PlazaPillTone::warn);
        banner->setContentsMargins(-24, 0, -24, 0);
        block->addWidget(banner);
    }
    if (!m_model.isWritable()) {
        auto* row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(blockWidget);
    } else {
        auto* check = button(s.busy ? QStringLiteral("Checking…") : QStringLiteral("Check sources now"), Style::Variant::outline,
                             Style::Size::small, QStringLiteral("arrow.triangle.2.circlepath"));
        check->setObjectName(QStringLiteral("check-sources"));
        check->setToolTip(QStringLiteral("Re-reads Google and the website checks for this client. Read-only on the client's accounts."));
        const QString id = account.id;
        connect(check, &QPushButton::clicked, this, [this, id] { PlazaPortalsModel::start(m_model.refresh(id)); });
        gateBusy(check);
        // The button goes under the title when the column is narrow.
        w->setLayout(new WrapRow(blockWidget, check, 14, true));
    }
    return w;
}

namespace {
QWidget* trendTile(const QString& title, const std::optional<PlazaPortalHealth::Trend>& trend) {
    auto* tile = new QWidget;
    auto* l = vbox(tile, 4);
    l->addWidget(text(title, caption(), PlazaVisualStyle::muted));
    const std::optional<QString> value = trend ? trendValue(trend->value) : std::nullopt;
    if (!value) {
        l->addWidget(text(QStringLiteral("Not connected"), callout(), PlazaVisualStyle::muted));
    } else {
        // A figure never breaks inside itself ("1,234" at its comma): it keeps its line.
        auto* row = hbox(6);
        row->addWidget(line(*value, title3(), PlazaVisualStyle::ink));
        if (trend->change && std::isfinite(*trend->change))
            row->addWidget(line(trendChange(*trend->change), T::system(12, QFont::DemiBold),
                                *trend->change >= 0 ? PlazaVisualStyle::good : PlazaVisualStyle::warn),
                           0, Qt::AlignBottom);
        row->addStretch(1);
        l->addLayout(row);
    }
    l->addStretch(1);
    return tile;
}
}  // namespace

QWidget* PlazaPortalsView::buildHealth() {
    const auto& d = *m_model.state().detail;
    QVBoxLayout* l;
    auto* c = card(l, 12);
    l->addWidget(sectionHeader(QStringLiteral("Health"),
                                        d.health ? QString::number(d.health->live_sources.value_or(0)) + QStringLiteral(" live sources") : QString()));
    if (!d.health) {
        l->addWidget(text(QStringLiteral("Health appears once a source is connected."), callout(), PlazaVisualStyle::muted));
        return c;
    }
    const auto& h = *d.health;
    auto* tiles = hbox(12);
    tiles->addWidget(trendTile(QStringLiteral("Traffic · 7 days"), h.traffic), 1);
    tiles->addWidget(trendTile(QStringLiteral("Leads · 7 days"), h.leads), 1);
    tiles->addWidget(trendTile(QStringLiteral("Search clicks · 7 days"), h.clicks), 1);
    auto* site = new QWidget;
    auto* sl = vbox(site, 4);
    sl->addWidget(text(QStringLiteral("Website"), caption(), PlazaVisualStyle::muted));
    if (!h.uptime) {
        sl->addWidget(text(QStringLiteral("No checks yet"), callout(), PlazaVisualStyle::muted));
    } else {
        auto* pr = hbox(0);
        pr->addWidget(h.uptime->ok ? new PlazaStatusPill(QStringLiteral("Up"), PlazaPillTone::good)
                                   : new PlazaStatusPill(QStringLiteral("Down"), PlazaPillTone::bad));
        pr->addStretch(1);
        sl->addLayout(pr);
        sl->addWidget(text(uptimeLine(*h.uptime), caption2(), PlazaVisualStyle::muted));
    }
    sl->addStretch(1);
    tiles->addWidget(site, 1);
    l->addLayout(tiles);
    if (h.reasons && !h.reasons->isEmpty()) {
        const PlazaColor color = h.level == QLatin1String("red") ? PlazaVisualStyle::bad : PlazaVisualStyle::warn;
        for (const QString& reason : *h.reasons) {
            auto* row = hbox(6);
            auto* mark = new PlazaSymbolView(QStringLiteral("exclamationmark.circle"), 14, color);
            plaza::ui::setAccessibleHidden(mark);
            row->addWidget(mark, 0, Qt::AlignTop);
            row->addWidget(text(reason, callout(), color), 1);
            l->addLayout(row);
        }
    }
    return c;
}

// Data sources and alerts ------------------------------------------------------------------------

QWidget* PlazaPortalsView::buildSources() {
    const auto& s = m_model.state();
    const auto& d = *s.detail;
    const auto rows = PlazaPortalSourceRow::rows(d.sources);
    qsizetype live = 0;
    for (const auto& r : rows)
        if (r.status == QLatin1String("connected")) ++live;
    QVBoxLayout* l;
    auto* c = card(l, 12);
    l->addWidget(sectionHeader(QStringLiteral("Data sources"),
                                        QString::number(live) + QStringLiteral(" of ") + QString::number(rows.size()) + QStringLiteral(" live")));
    if (rows.isEmpty()) l->addWidget(text(QStringLiteral("No data sources reported yet."), callout(), PlazaVisualStyle::muted));
    for (const auto& r : rows) {
        auto* rowWidget = new QWidget;
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        const bool connected = r.status == QLatin1String("connected");
        const bool error = r.status == QLatin1String("error");
        auto* mark = new PlazaSymbolView(connected ? QStringLiteral("checkmark.circle.fill")
                                                   : error ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("circle.dashed"),
                                         18, connected ? PlazaVisualStyle::good : error ? PlazaVisualStyle::bad : PlazaVisualStyle::warn);
        plaza::ui::setAccessibleHidden(mark);
        row->addWidget(mark, 0, Qt::AlignTop);
        auto* col = new QVBoxLayout;
        col->setSpacing(3);
        auto* title = hbox(8);
        title->addWidget(text(r.label, calloutMedium()));
        title->addWidget(pill(sourcePill(r.status, r.message)));
        title->addStretch(1);
        col->addLayout(title);
        if (const auto id = sourceIdentifier(r.key, d); id && !id->isEmpty()) col->addWidget(text(*id, monoCaption(), PlazaVisualStyle::ink, true));
        if (!connected && !r.message.isEmpty()) col->addWidget(text(r.message, caption(), PlazaVisualStyle::muted, true));
        if (r.checkedAt) col->addWidget(text(QStringLiteral("Checked ") + whenText(r.checkedAt), caption2(), PlazaVisualStyle::muted));
        row->addLayout(col, 1);
        plaza::ui::setAccessibleCombined(rowWidget);
        l->addWidget(rowWidget);
    }
    if (s.access) {
        for (const auto& client : s.access->clients) {
            if (client.id != d.id) continue;
            if (!client.items.isEmpty()) {
                l->addWidget(divider());
                l->addWidget(text(QStringLiteral("Access checklist"), subheadline()));
                for (const auto& item : client.items) {
                    auto* itemWidget = new QWidget;
                    auto* row = new QHBoxLayout(itemWidget);
                    row->setContentsMargins(0, 0, 0, 0);
                    row->setSpacing(10);
                    auto* mark = new PlazaSymbolView(item.live ? QStringLiteral("checkmark.circle.fill")
                                                               : item.soon ? QStringLiteral("clock") : QStringLiteral("circle.dashed"),
                                                     16, item.live ? PlazaVisualStyle::good : PlazaVisualStyle::warn);
                    plaza::ui::setAccessibleHidden(mark);
                    row->addWidget(mark, 0, Qt::AlignTop);
                    auto* col = new QVBoxLayout;
                    col->setSpacing(2);
                    auto* title = hbox(6);
                    title->addWidget(text(item.label));
                    if (item.soon) title->addWidget(new PlazaStatusPill(QStringLiteral("Coming soon"), PlazaPillTone::neutral));
                    title->addStretch(1);
                    col->addLayout(title);
                    QString action = item.action;
                    action.remove(QStringLiteral("Coming soon: "));
                    col->addWidget(text(item.live ? QStringLiteral("Live") : action, caption(), PlazaVisualStyle::muted, true));
                    row->addLayout(col, 1);
                    plaza::ui::setAccessibleCombined(itemWidget);
                    l->addWidget(itemWidget);
                }
            }
            break;
        }
    }
    return c;
}

QWidget* PlazaPortalsView::buildAlerts() {
    const auto& d = *m_model.state().detail;
    const QList<PlazaPortalAlert> alerts = d.alerts.value_or(QList<PlazaPortalAlert>());
    qsizetype open = 0;
    for (const auto& a : alerts)
        if (!a.acknowledged_at) ++open;
    QVBoxLayout* l;
    auto* c = card(l, 10);
    l->addWidget(sectionHeader(QStringLiteral("Alerts"), open ? QString::number(open) + QStringLiteral(" open") : QStringLiteral("All clear")));
    if (alerts.isEmpty()) l->addWidget(text(QStringLiteral("No alerts in the last month."), callout(), PlazaVisualStyle::muted));
    for (qsizetype i = 0; i < alerts.size() && i < 12; ++i) {
        const auto& a = alerts.at(i);
        auto* row = hbox(10);
        row->addWidget(pill(alertPill(a)), 0, Qt::AlignTop);
        auto* col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(text(a.title, calloutMedium()));
        col->addWidget(text(a.body, caption(), PlazaVisualStyle::muted, true));
        col->addWidget(text(a.acknowledged_at ? QStringLiteral("Acknowledged ") + whenText(a.acknowledged_at) : whenText(a.created_at),
                            caption2(), PlazaVisualStyle::muted));
        row->addLayout(col, 1);
        if (!a.acknowledged_at) {
            auto* ack = button(QStringLiteral("Acknowledge"));
            ack->setObjectName(QStringLiteral("ack:") + a.id);
            ack->setAccessibleName(QStringLiteral("Acknowledge ") + a.title);
            const QString id = a.id;
            connect(ack, &QPushButton::clicked, this, [this, id] { PlazaPortalsModel::start(m_model.acknowledge(id)); });
            gateBusy(ack);
            row->addWidget(ack, 0, Qt::AlignTop);
        }
        l->addLayout(row);
    }
    return c;
}

// Google performance ------------------------------------------------------------------------------

QWidget* PlazaPortalsView::buildPerformance() {
    const auto& s = m_model.state();
    const QString id = *s.selectedID;
    QVBoxLayout* l;
    auto* c = card(l, 12);
    auto* head = hbox(8);
    head->addWidget(sectionHeader(QStringLiteral("Google connections"),
                                           s.performance && s.performance->synced_at ? QStringLiteral("Synced ") + whenText(s.performance->synced_at) : QString()),
                    1);
    if (s.performance && s.performance->can_edit.value_or(true)) {
        auto* sync = button(QStringLiteral("Sync now"));
        sync->setObjectName(QStringLiteral("sync-google"));
        sync->setToolTip(QStringLiteral("Pulls fresh numbers from Google (read-only)."));
        connect(sync, &QPushButton::clicked, this, [this, id] { PlazaPortalsModel::start(m_model.syncGoogle(id)); });
        gate(sync, [this] { return !m_model.state().busy && !m_model.state().performanceLoading; });
        head->addWidget(sync);
    }
    l->addLayout(head);
    if (!s.performanceError.isEmpty()) {
        auto* banner = wrapping(new PlazaErrorBanner(s.performanceError, [this, id] { PlazaPortalsModel::start(m_model.loadPerformance(id)); }));
        banner->setContentsMargins(-24, 0, -24, 0);
        l->addWidget(banner);
    }
    const bool loaded = s.performance && s.performance->account.id == id;
    if (!loaded) {
        if (s.performanceLoading) {
            l->addWidget(new PlazaInlineProgress(QStringLiteral("Checking Google sources…")));
        } else if (s.performanceError.isEmpty()) {
            auto* load = button(QStringLiteral("Load Google connection details"));
            connect(load, &QPushButton::clicked, this, [this, id] { PlazaPortalsModel::start(m_model.loadPerformance(id)); });
            auto* r = hbox(0);
            r->addWidget(load);
            r->addStretch(1);
            l->addLayout(r);
        }
        return c;
    }
    const auto& p = *s.performance;
    for (const char* key : {"ga4", "gsc", "gbp"}) {
        const auto it = p.sources.constFind(QLatin1String(key));
        if (it == p.sources.constEnd()) continue;
        auto* col = new QVBoxLayout;
        col->setSpacing(3);
        auto* line = hbox(8);
        line->addWidget(text(it->label, calloutMedium()));
        const PlazaPillTone tone = it->status == QLatin1String("connected") ? PlazaPillTone::good
                                   : it->status == QLatin1String("error")   ? PlazaPillTone::bad
                                                                            : PlazaPillTone::warn;
        line->addWidget(new PlazaStatusPill(PlazaClientPerformance::statusLabel(it->status), tone));
        if (it->stale.value_or(false)) line->addWidget(new PlazaStatusPill(QStringLiteral("Stale"), PlazaPillTone::neutral));
        line->addStretch(1);
        col->addLayout(line);
        const QString help = it->fix ? *it->fix : it->message.value_or(QString());
        if (!help.isEmpty()) col->addWidget(text(help, caption(), PlazaVisualStyle::muted, true));
        QStringList parts;
        if (it->checked_at) parts << QStringLiteral("Checked ") + whenText(it->checked_at);
        if (it->range) parts << it->range->start + QStringLiteral(" – ") + it->range->end;
        if (!parts.isEmpty()) col->addWidget(text(joined(parts), caption2(), PlazaVisualStyle::muted));
        l->addLayout(col);
    }
    if (p.service_account && !p.service_account->isEmpty()) {
        // The account and its button side by side while the card is wide, the account on a
        // line of its own when it is narrow; a very long one shortens and "Copy" takes it whole.
        auto* leading = new QWidget;
        auto* lead = new QHBoxLayout(leading);
        lead->setContentsMargins(0, 0, 0, 0);
        lead->setSpacing(8);
        lead->addWidget(text(QStringLiteral("Grant access to"), caption(), PlazaVisualStyle::muted), 0);
        auto* accountText = line(*p.service_account, monoCaption(), PlazaVisualStyle::ink, true);
        accountText->setSingleLine();
        accountText->setToolTip(plaza::ui::plainToolTip(*p.service_account));
        lead->addWidget(accountText, 1);
        auto* trailing = new QWidget;
        auto* trail = new QHBoxLayout(trailing);
        trail->setContentsMargins(0, 0, 0, 0);
        trail->setSpacing(8);
        auto* copyButton = button(QStringLiteral("Copy"), Style::Variant::outline, Style::Size::xsmall);
        copyButton->setAccessibleName(QStringLiteral("Copy the service account"));
        const QString account = *p.service_account;
        connect(copyButton, &QPushButton::clicked, this, [this, account] { copy(account); });
        trail->addWidget(copyButton);
        if (p.service_account_installed == false) trail->addWidget(new PlazaStatusPill(QStringLiteral("Key not installed"), PlazaPillTone::warn));
        auto* row = new QWidget;
        row->setLayout(new WrapRow(leading, trailing, 8, true));
        l->addWidget(row);
    }
    if (p.gbp_subject && !p.gbp_subject->isEmpty()) l->addWidget(new PlazaDetailRow(QStringLiteral("Business Profile via"), *p.gbp_subject));
    if (p.can_edit == true) {
        auto* row = hbox(8);
        auto* field = lineEdit(s.gbpLocation, QStringLiteral("Business Profile location (accounts/…/locations/… or number)"),
                               QStringLiteral("Business Profile location"));
        field->setObjectName(QStringLiteral("gbp-location"));
        row->addWidget(field, 1);
        auto* save = button(QStringLiteral("Save"), Style::Variant::primary);
        save->setObjectName(QStringLiteral("save-gbp"));
        row->addWidget(save);
        l->addLayout(row);
        auto* problem = text(QString(), caption(), PlazaVisualStyle::bad);
        l->addWidget(problem);
        const QString saved = p.settings ? p.settings->gbp_location.value_or(QString()) : QString();
        const auto update = [this, problem, saved](const QString& t) {
            m_model.setGbpLocation(t);
            const auto issue = PlazaPortalFieldRules::gbpProblem(t);
            problem->setText(issue.value_or(QString()));
            problem->setVisible(issue.has_value());
            refreshEnablers();
        };
        update(s.gbpLocation);
        connect(field, &QLineEdit::textEdited, this, update);
        connect(save, &QPushButton::clicked, this, [this, id] { PlazaPortalsModel::start(m_model.saveGBP(id)); });
        connect(field, &QLineEdit::returnPressed, save, &QPushButton::click);
        gate(save, [this, saved] {
            const auto& st = m_model.state();
            return !st.busy && !PlazaPortalFieldRules::gbpProblem(st.gbpLocation) && st.gbpLocation != saved;
        });
    }
    if (p.blog) {
        const auto& b = *p.blog;
        if (b.cms == true) {
            l->addWidget(divider());
            auto* line = hbox(8);
            line->addWidget(text(QStringLiteral("Blog"), calloutMedium()));
            if (b.overdue == true)
                line->addWidget(new PlazaStatusPill(QString::number(b.days_late.value_or(0)) + QStringLiteral(" days late"), PlazaPillTone::bad));
            else if (b.next_due)
                line->addWidget(new PlazaStatusPill(QStringLiteral("Next due ") + *b.next_due, PlazaPillTone::neutral));
            if (b.waiting && *b.waiting >= 1)
                line->addWidget(new PlazaStatusPill(QString::number(*b.waiting) + QStringLiteral(" waiting for review"), PlazaPillTone::warn));
            line->addStretch(1);
            l->addLayout(line);
            if (b.last_post) l->addWidget(new PlazaDetailRow(QStringLiteral("Last post"), *b.last_post));
            if (b.cadence_days)
                l->addWidget(new PlazaDetailRow(QStringLiteral("Cadence"), QStringLiteral("Every ") + QString::number(*b.cadence_days) + QStringLiteral(" days")));
        } else if (b.error) {
            l->addWidget(text(*b.error, caption(), PlazaVisualStyle::muted));
        }
    }
    return c;
}

// Keys -----------------------------------------------------------------------------------------

QWidget* PlazaPortalsView::buildKeys() {
    const auto& d = *m_model.state().detail;
    const bool writable = m_model.isWritable();
    QVBoxLayout* l;
    auto* c = card(l, 12);
    l->addWidget(sectionHeader(QStringLiteral("Keys")));
    const auto keyRow = [&](const QString& title, bool set, const QString& help, const QList<QWidget*>& buttons) {
        auto* colWidget = new QWidget;
        auto* col = vbox(colWidget, 3);
        auto* line = hbox(8);
        line->addWidget(text(title, calloutMedium()));
        line->addWidget(set ? new PlazaStatusPill(QStringLiteral("Key set"), PlazaPillTone::good)
                            : new PlazaStatusPill(QStringLiteral("No key"), PlazaPillTone::neutral));
        line->addStretch(1);
        col->addLayout(line);
        col->addWidget(text(help, caption(), PlazaVisualStyle::muted));
        if (!writable) {
            for (QWidget* b : buttons) delete b;
            l->addWidget(colWidget);
            return;
        }
        // The buttons go under the key's text in a narrow card.
        auto* trailing = new QWidget;
        auto* row = new QHBoxLayout(trailing);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        for (QWidget* b : buttons) row->addWidget(b, 0, Qt::AlignTop);
        auto* keyRowWidget = new QWidget;
        keyRowWidget->setLayout(new WrapRow(colWidget, trailing, 10, true));
        l->addWidget(keyRowWidget);
    };
    const bool lead = d.lead_key_set.value_or(false);
    const bool quill = d.quill_key_set.value_or(false);
    auto* leadButton = button(lead ? QStringLiteral("Replace lead key") : QStringLiteral("Generate lead key"));
    leadButton->setObjectName(QStringLiteral("lead-key"));
    gateBusy(leadButton);
    const QString id = d.id;
    // A key dialog names the portal and what it replaces: it stands only while both do.
    const auto keyStill = [this, id](std::optional<bool> PlazaPortalAccountDetail::*flag, bool set) -> std::function<bool()> {
        return [this, id, flag, set] {
            const auto& now = m_model.state();
            return now.selectedID == id && m_model.detailIsShown() && ((*now.detail).*flag).value_or(false) == set;
        };
    };
    connect(leadButton, &QPushButton::clicked, this, [this, id, keyStill] {
        const bool set = m_model.state().detail && m_model.state().detail->lead_key_set.value_or(false);
        PlazaConfirmation c;
        c.title = set ? QStringLiteral("Replace the lead key?") : QStringLiteral("Generate a lead key?");
        c.message = set ? QStringLiteral("The old key stops working right away. Update the website's lead handler with the new key.")
                        : QStringLiteral("The key is shown once. Add it to the website's lead handler.");
        c.action = set ? QStringLiteral("Replace key") : QStringLiteral("Generate key");
        // Replacing stops the old key at once: never the default button.
        c.kind = set ? PlazaConfirmation::Kind::irreversible : PlazaConfirmation::Kind::ordinary;
        confirm(c, keyStill(&PlazaPortalAccountDetail::lead_key_set, set),
                [this, id] { PlazaPortalsModel::start(m_model.issueLeadKey(id)); });
    });
    keyRow(QStringLiteral("Website form leads"), lead,
           lead ? QStringLiteral("A lead key is set. Making a new one replaces it.")
                : QStringLiteral("Give the site's lead handler a key so each lead is counted here."),
           {leadButton});
    l->addWidget(divider());
    QList<QWidget*> quillButtons;
    if (quill) {
        auto* revoke = button(QStringLiteral("Revoke"), Style::Variant::destructive);
        revoke->setObjectName(QStringLiteral("revoke-quill"));
        gateBusy(revoke);
        connect(revoke, &QPushButton::clicked, this, [this, id, keyStill] {
            confirm({QStringLiteral("Revoke the Quill key?"), QStringLiteral("The client's Quill Cloud stops reading this dashboard immediately."),
                     QStringLiteral("Revoke key"), PlazaConfirmation::Kind::destructive},
                    keyStill(&PlazaPortalAccountDetail::quill_key_set, true),
                    [this, id] { PlazaPortalsModel::start(m_model.revokeQuillKey(id)); });
        });
        quillButtons << revoke;
    }
    auto* quillButton = button(quill ? QStringLiteral("Replace Quill key") : QStringLiteral("Generate Quill key"));
    quillButton->setObjectName(QStringLiteral("quill-key"));
    gateBusy(quillButton);
    connect(quillButton, &QPushButton::clicked, this, [this, id, keyStill] {
        const bool set = m_model.state().detail && m_model.state().detail->quill_key_set.value_or(false);
        PlazaConfirmation c;
        c.title = set ? QStringLiteral("Replace the Quill key?") : QStringLiteral("Generate a Quill key?");
        c.message = QStringLiteral("It reads only this client's dashboard. Any older key stops working. The key is shown once.");
        c.action = set ? QStringLiteral("Replace key") : QStringLiteral("Generate key");
        c.kind = set ? PlazaConfirmation::Kind::irreversible : PlazaConfirmation::Kind::ordinary;
        confirm(c, keyStill(&PlazaPortalAccountDetail::quill_key_set, set),
                [this, id] { PlazaPortalsModel::start(m_model.issueQuillKey(id)); });
    });
    quillButtons << quillButton;
    keyRow(QStringLiteral("Client's Quill Cloud"), quill,
           QStringLiteral("A read-only key for this client's own Quill Cloud. It reads only this client's dashboard."), quillButtons);
    return c;
}

// Dashboard ----------------------------------------------------------------------------------------

namespace {

QString metricLabel(const QString& key) {
    if (key == QLatin1String("cpl")) return QStringLiteral("Cost per lead");
    if (key == QLatin1String("ctr")) return QStringLiteral("CTR");
    return plazaCapitalizedWords(key);
}

QWidget* tileBox(QVBoxLayout*& l) {
    auto* box = new SubtleBox(10);
    l = vbox(box, 6, 12);
    return box;
}

QWidget* chartTile(const QString& title, const PlazaPortalDashboard::Source& source, const QString& metric) {
    QVBoxLayout* l;
    QWidget* box = tileBox(l);
    l->addWidget(text(title, caption(), PlazaVisualStyle::muted));
    const auto kpi = source.kpis ? source.kpis->value(metric) : PlazaPortalReport::KPI{};
    if (source.kpis && source.kpis->contains(metric) && kpi.value) {
        auto* row = hbox(6);
        row->addWidget(line(decimal(*kpi.value), title3(), PlazaVisualStyle::ink));
        if (kpi.change)
            row->addWidget(line(chartChange(*kpi.change), T::system(12, QFont::DemiBold), *kpi.change >= 0 ? PlazaVisualStyle::good : PlazaVisualStyle::warn),
                           0, Qt::AlignBottom);
        row->addStretch(1);
        l->addLayout(row);
    }
    if (source.series && !source.series->isEmpty()) {
        PlazaChartSpec chartSpec;
        chartSpec.kind = PlazaChartSpec::Kind::lines;
        PlazaChartSeries series{title, PlazaVisualStyle::blue, {}};
        for (const auto& point : *source.series) {
            chartSpec.categories << point.date;
            series.values << point.value;
        }
        chartSpec.series = {series};
        const auto [low, high] = plaza::chart::valueRange(chartSpec.series);
        for (double v : plaza::chart::niceTicks(low, high, 3)) chartSpec.ticks << PlazaChartTick{v, decimal(v)};
        chartSpec.accessibleName = title + QStringLiteral(" over ") + QString::number(source.series->size()) + QStringLiteral(" days");
        chartSpec.fallbackText = chartSpec.accessibleName;
        // A small line chart: no day labels under it and no legend (the tile's title names it).
        chartSpec.showCategoryAxis = false;
        chartSpec.showLegend = false;
        auto* chart = new PlazaChart;
        chart->setObjectName(QStringLiteral("chart:") + metric);
        chart->setSpec(chartSpec);
        chart->setFixedHeight(80);
        // Two tiles side by side share a narrow column: the chart takes the width it is given.
        chart->setMinimumWidth(10);
        l->addWidget(chart);
        // A chart is a picture here: it takes no keyboard focus (the tile's figure says it).
        QTimer::singleShot(0, chart, [chart] {
            for (QWidget* w : chart->findChildren<QWidget*>()) w->setFocusPolicy(Qt::NoFocus);
        });
        if (source.through) l->addWidget(text(QStringLiteral("Through ") + *source.through, caption2(), PlazaVisualStyle::muted));
    } else {
        l->addWidget(text(source.needs && !source.needs->isEmpty() ? *source.needs : QStringLiteral("No connected data yet"), caption(),
                          PlazaVisualStyle::muted));
    }
    l->addStretch(1);
    return box;
}

QWidget* metricsTile(const QString& title, const PlazaPortalDashboard::Source& source, const QStringList& metrics) {
    QVBoxLayout* l;
    QWidget* box = tileBox(l);
    l->addWidget(text(title, caption(), PlazaVisualStyle::muted));
    if (source.kpis && !source.kpis->isEmpty()) {
        for (const QString& key : metrics) {
            const auto it = source.kpis->constFind(key);
            if (it == source.kpis->constEnd() || !it->value) continue;
            auto* row = hbox(8);
            row->addWidget(text(metricLabel(key)));
            row->addStretch(1);
            row->addWidget(line(decimal(*it->value), calloutMedium(), PlazaVisualStyle::ink));
            l->addLayout(row);
        }
    } else {
        l->addWidget(text(source.needs && !source.needs->isEmpty() ? *source.needs : QStringLiteral("No connected data yet"), caption(),
                          PlazaVisualStyle::muted));
    }
    l->addStretch(1);
    return box;
}

QWidget* listBlock(const QString& title, const QList<std::pair<QString, QString>>& rows) {
    auto* w = new QWidget;
    auto* l = vbox(w, 6);
    l->addWidget(text(title, subheadline()));
    for (qsizetype i = 0; i < rows.size() && i < 8; ++i) {
        auto* row = hbox(8);
        auto* primary = new PlazaLabel(rows.at(i).first, callout(), PlazaVisualStyle::ink);
        primary->setSingleLine();
        row->addWidget(primary, 1);
        row->addWidget(line(rows.at(i).second));
        l->addLayout(row);
    }
    return w;
}

}  // namespace

QWidget* PlazaPortalsView::buildDashboard() {
    const auto& s = m_model.state();
    QVBoxLayout* l;
    auto* c = card(l, 12);
    auto* title = sectionHeader(QStringLiteral("Client dashboard"));
    // The segments sit on a track of the muted fill, so the chosen one (the card's colour with
    // its shadow) stands out in light and dark alike.
    auto* range = new SubtleBox(9, kRangeTrack);
    range->setFixedWidth(220);
    range->setAccessibleName(QStringLiteral("Range"));
    auto* rangeRow = hbox(2);
    rangeRow->setContentsMargins(2, 2, 2, 2);
    range->setLayout(rangeRow);
    for (const auto& [days, title] : {std::pair{7, "7 days"}, std::pair{30, "30 days"}, std::pair{90, "90 days"}}) {
        auto* seg = new PlazaSegment(QString::fromUtf8(title), QString(), s.dashboardDays == days);
        seg->setObjectName(QStringLiteral("range-%1").arg(days));
        seg->setAccessibleName(QString::fromUtf8(title));
        const int d = days;
        connect(seg, &QAbstractButton::clicked, this, [this, d] { m_model.setDashboardDays(d); });
        rangeRow->addWidget(seg, 1);
    }
    auto* head = new QWidget;
    head->setLayout(new WrapRow(title, range, 8));
    l->addWidget(head);
    if (!s.dashboardError.isEmpty()) {
        auto* banner = wrapping(new PlazaErrorBanner(s.dashboardError, [this] {
            if (const auto id = m_model.state().selectedID) PlazaPortalsModel::start(m_model.loadDashboard(*id));
        }));
        banner->setContentsMargins(-24, 0, -24, 0);
        l->addWidget(banner);
    }
    if (!s.dashboard) {
        if (s.dashboardError.isEmpty()) l->addWidget(new PlazaInlineProgress(QStringLiteral("Loading connected source results…")));
        return c;
    }
    const auto& d = *s.dashboard;
    if (d.sample) {
        auto* r = hbox(0);
        r->addWidget(new PlazaStatusPill(QStringLiteral("Sample data: these are not client results"), PlazaPillTone::warn));
        r->addStretch(1);
        l->addLayout(r);
    }
    QList<QWidget*> tiles = {chartTile(QStringLiteral("Website sessions"), d.ga4, QStringLiteral("sessions")),
                             chartTile(QStringLiteral("Search clicks"), d.gsc, QStringLiteral("clicks")),
                             chartTile(QStringLiteral("Leads"), d.leads, QStringLiteral("leads")),
                             metricsTile(QStringLiteral("Search visibility"), d.gsc, {"impressions", "ctr", "position"}),
                             metricsTile(QStringLiteral("Website activity"), d.ga4, {"users", "views", "conversions"})};
    if (d.calls) tiles << metricsTile(QStringLiteral("Calls"), *d.calls, {"calls", "answered"});
    if (d.ads) tiles << metricsTile(QStringLiteral("Ads"), *d.ads, {"spend", "clicks", "conversions", "cpl"});
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    for (qsizetype i = 0; i < tiles.size(); ++i) grid->addWidget(tiles.at(i), int(i / 2), int(i % 2));
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    l->addLayout(grid);
    auto* site = new QVBoxLayout;
    site->setSpacing(6);
    site->addWidget(new PlazaDetailRow(QStringLiteral("Website"), !d.website.up ? QStringLiteral("No checks yet")
                                                                 : *d.website.up ? QStringLiteral("Up") : QStringLiteral("Needs attention")));
    if (d.website.latency_ms) site->addWidget(new PlazaDetailRow(QStringLiteral("Response time"), plainWhole(*d.website.latency_ms) + QStringLiteral(" ms")));
    if (d.website.form)
        site->addWidget(new PlazaDetailRow(QStringLiteral("Contact form"), d.website.form->ok ? QStringLiteral("Working") : QStringLiteral("Needs attention")));
    l->addLayout(site);
    if (d.ga4.top_pages && !d.ga4.top_pages->isEmpty()) {
        QList<std::pair<QString, QString>> rows;
        for (const auto& p : *d.ga4.top_pages) rows.append({p.path, plainWhole(p.views) + QStringLiteral(" views")});
        l->addWidget(listBlock(QStringLiteral("Top website pages"), rows));
    }
    if (d.gsc.top_queries && !d.gsc.top_queries->isEmpty()) {
        QList<std::pair<QString, QString>> rows;
        for (const auto& q : *d.gsc.top_queries)
            rows.append({q.query, plainWhole(q.clicks) + QStringLiteral(" clicks · ") + plainWhole(q.impressions) + QStringLiteral(" impressions")});
        l->addWidget(listBlock(QStringLiteral("Search queries"), rows));
    }
    if (d.calls && d.calls->recent_calls && !d.calls->recent_calls->isEmpty()) {
        QList<std::pair<QString, QString>> rows;
        for (const auto& call : *d.calls->recent_calls)
            rows.append({call.customer_phone && !call.customer_phone->isEmpty() ? *call.customer_phone : QStringLiteral("Unknown caller"),
                         joined({whenText(call.started_at), call.source.value_or(QString()),
                                 call.wasAnswered() ? QStringLiteral("Answered") : QStringLiteral("Missed")})});
        l->addWidget(listBlock(QStringLiteral("Recent calls"), rows));
    }
    if (d.leads.recent && !d.leads.recent->isEmpty()) {
        QList<std::pair<QString, QString>> rows;
        for (const auto& lead : *d.leads.recent)
            rows.append({lead.name && !lead.name->isEmpty() ? *lead.name : QStringLiteral("Unnamed lead"),
                         joined({whenText(lead.received_at), lead.source.value_or(QString()), lead.page.value_or(QString())})});
        l->addWidget(listBlock(QStringLiteral("Recent leads"), rows));
    }
    return c;
}

// Work log ---------------------------------------------------------------------------------------

QWidget* PlazaPortalsView::buildWork() {
    const auto& s = m_model.state();
    const auto& d = *s.detail;
    const bool writable = m_model.isWritable();
    const QList<PlazaPortalAccountDetail::Work> work = d.work.value_or(QList<PlazaPortalAccountDetail::Work>());
    QVBoxLayout* l;
    auto* c = card(l, 10);
    auto* head = hbox(8);
    // One form for every count, as the client's reports write it ("1 entries").
    head->addWidget(sectionHeader(QStringLiteral("Work log"), QString::number(work.size()) + QStringLiteral(" entries")), 1);
    if (writable) {
        auto* log = button(QStringLiteral("Log work"), Style::Variant::outline, Style::Size::small, QStringLiteral("plus"));
        log->setObjectName(QStringLiteral("log-work"));
        connect(log, &QPushButton::clicked, this, [this] { m_model.prepareWork(); });
        gate(log, [this] { return !m_model.state().busy && !m_model.workUncertain(); });
        head->addWidget(log);
    }
    l->addLayout(head);
    if (m_model.workUncertain()) {
        l->addWidget(unclearBanner(QStringLiteral("work-unclear"), m_model.heldNotice(PlazaPortalsModel::Held::work),
                                   [this] { m_model.retryAfterUnclearWork(); }));
    }
    if (work.isEmpty())
        l->addWidget(text(QStringLiteral("No work logged yet. Everything you log shows in the client's portal and monthly report."), callout(),
                          PlazaVisualStyle::muted));
    for (const auto& w : work) {
        auto* row = hbox(10);
        row->addWidget(new Dot, 0, Qt::AlignTop);
        auto* col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(text(w.title, calloutMedium()));
        if (!w.detail.isEmpty()) col->addWidget(text(w.detail, caption()));
        col->addWidget(text(joined({w.category, w.day, w.created_by.value_or(QString())}), caption2(), PlazaVisualStyle::muted));
        row->addLayout(col, 1);
        if (writable) {
            auto* del = iconButton(QStringLiteral("Delete ") + w.title, QStringLiteral("trash"), QStringLiteral("Delete this entry"));
            del->setObjectName(QStringLiteral("delete-work:") + w.id);
            gateBusy(del);
            const QString account = d.id;
            connect(del, &QPushButton::clicked, this, [this, w, account] {
                m_model.setDeletingWork(w);
                confirm({QStringLiteral("Delete this work entry?"),
                         QStringLiteral("“") + w.title + QStringLiteral("” disappears from the client's portal and future reports."),
                         QStringLiteral("Delete entry"), PlazaConfirmation::Kind::destructive},
                        [this, w, account] {
                            const auto& now = m_model.state();
                            if (now.selectedID != account || !m_model.detailIsShown() || !now.detail->work) return false;
                            for (const auto& e : *now.detail->work)
                                if (e.id == w.id) return e == w;
                            return false;
                        },
                        [this, w] { PlazaPortalsModel::start(m_model.deleteWork(w)); }, [this] { m_model.setDeletingWork(std::nullopt); });
            });
            row->addWidget(del, 0, Qt::AlignTop);
        }
        l->addLayout(row);
    }
    return c;
}

// Monthly notes ------------------------------------------------------------------------------------

QWidget* PlazaPortalsView::buildNotesList() {
    QVBoxLayout* l;
    auto* c = card(l, 10);
    l->addWidget(sectionHeader(QStringLiteral("Monthly notes"), QStringLiteral("Shown in the client's portal when published")));
    m_notesRows = buildNoteRows();
    l->addWidget(m_notesRows);
    m_noteEditor = nullptr;
    if (m_model.isWritable()) {
        l->addWidget(divider());
        m_noteEditor = buildNoteEditor();
        l->addWidget(m_noteEditor);
    }
    return c;
}

QWidget* PlazaPortalsView::buildNoteRows() {
    const auto& d = *m_model.state().detail;
    const QList<PlazaPortalAccountDetail::Note> notes = d.notes.value_or(QList<PlazaPortalAccountDetail::Note>());
    auto* w = new QWidget;
    auto* l = vbox(w, 10);
    if (notes.isEmpty()) l->addWidget(text(QStringLiteral("No notes yet."), callout(), PlazaVisualStyle::muted));
    for (const auto& n : notes) {
        auto* row = new PlazaActionRow([this, n] { m_model.editNote(n); }, 8, true);
        row->setObjectName(QStringLiteral("note:") + n.month);
        row->setToolTip(plaza::ui::plainToolTip(QStringLiteral("Edit ") + n.month + QStringLiteral("'s note")));
        row->setAccessibleName(QStringLiteral("Edit ") + n.month + QStringLiteral("'s note"));
        auto* rl = new QHBoxLayout(row);
        rl->setContentsMargins(6, 4, 6, 4);
        rl->setSpacing(10);
        rl->addWidget(text(n.month, figures(callout())), 0, Qt::AlignTop);
        auto* body = new PlazaClampedLabel(n.body, callout(), PlazaVisualStyle::muted, 2);
        rl->addWidget(body, 1);
        const bool published = n.published && *n.published != 0;
        rl->addWidget(published ? new PlazaStatusPill(QStringLiteral("Client sees it"), PlazaPillTone::good)
                                : new PlazaStatusPill(QStringLiteral("Team only"), PlazaPillTone::neutral),
                      0, Qt::AlignTop);
        l->addWidget(row);
    }
    return w;
}

QWidget* PlazaPortalsView::buildNoteEditor() {
    const auto& s = m_model.state();
    auto* w = new QWidget;
    auto* l = vbox(w, 10);
    auto* controls = new QWidget;
    auto* top = new QHBoxLayout(controls);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(10);
    auto* month = lineEdit(s.noteMonth, QStringLiteral("Month (YYYY-MM)"), QStringLiteral("Note month"));
    month->setObjectName(QStringLiteral("note-month"));
    month->setFixedWidth(140);
    top->addWidget(month);
    auto* show = new QCheckBox(QStringLiteral("Show to client"));
    show->setObjectName(QStringLiteral("note-published"));
    show->setChecked(s.notePublished);
    styleField(show);
    top->addWidget(show);
    top->addStretch(1);
    auto* saved = line(QString());
    saved->setObjectName(QStringLiteral("note-saved-by"));
    // Who saved last sits at the end of the row, or under it in a narrow column.
    auto* topRow = new QWidget;
    topRow->setLayout(new WrapRow(controls, saved, 10));
    l->addWidget(topRow);
    auto* editor = new QPlainTextEdit(s.noteBody);
    editor->setObjectName(QStringLiteral("note-body"));
    editor->setAccessibleName(QStringLiteral("Monthly note"));
    editor->setMinimumHeight(90);
    editor->setTabChangesFocus(true);
    styleField(editor);
    l->addWidget(editor);
    auto* bottom = hbox(8);
    auto* counter = text(QString(), caption2(), PlazaVisualStyle::muted);
    counter->setObjectName(QStringLiteral("note-counter"));
    bottom->addWidget(counter);
    bottom->addStretch(1);
    auto* save = button(QStringLiteral("Save note…"), Style::Variant::primary);
    save->setObjectName(QStringLiteral("save-note"));
    bottom->addWidget(save);
    l->addLayout(bottom);

    connect(month, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_model.setNoteMonth(t);
        refreshNoteEditor();
    });
    connect(show, &QCheckBox::toggled, this, [this](bool on) { m_model.setNotePublished(on); });
    connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
        if (editor->toPlainText() == m_model.state().noteBody) return;
        m_model.setNoteBody(editor->toPlainText());
        refreshNoteEditor();
    });
    gate(save, [this] {
        const auto& st = m_model.state();
        const bool empty = st.noteBody.trimmed().isEmpty();
        return !st.busy && PlazaPortalFieldRules::isMonth(st.noteMonth) && plazaGraphemeCount(st.noteBody) <= 8000 &&
               !(empty && !m_model.currentNote());
    });
    connect(save, &QPushButton::clicked, this, [this] {
        const auto& st = m_model.state();
        if (!st.selectedID) return;
        const QString id = *st.selectedID;
        const QString noteMonth = st.noteMonth;
        const bool published = st.notePublished;
        const bool empty = st.noteBody.trimmed().isEmpty();
        PlazaConfirmation c;
        c.title = published ? QStringLiteral("Show this note to the client?") : QStringLiteral("Save this note for the team only?");
        c.message = !empty ? (published ? QStringLiteral("The client sees this note in their portal right away.")
                                        : QStringLiteral("Only the team can see it."))
                           : QStringLiteral("An empty note removes ") + noteMonth + QStringLiteral("'s note.");
        c.action = empty ? QStringLiteral("Remove note") : QStringLiteral("Save note");
        // Removing a month's note deletes it: never the default button.
        c.kind = empty ? PlazaConfirmation::Kind::irreversible : PlazaConfirmation::Kind::ordinary;
        confirm(
            c,
            [this, id, noteMonth, published, empty] {
                const auto& now = m_model.state();
                return now.selectedID == id && m_model.detailIsShown() && now.noteMonth == noteMonth &&
                       now.notePublished == published && now.noteBody.trimmed().isEmpty() == empty;
            },
            [this, id] { PlazaPortalsModel::start(m_model.saveNote(id)); });
    });
    return w;
}

void PlazaPortalsView::refreshNoteEditor() {
    if (!m_noteEditor) return;
    const auto& st = m_model.state();
    const auto note = m_model.currentNote();
    if (auto* saved = m_noteEditor->findChild<PlazaLabel*>(QStringLiteral("note-saved-by"))) {
        saved->setText(note && note->updated_by ? QStringLiteral("Last saved by ") + *note->updated_by + u' ' + whenText(note->updated_at)
                                                : QString());
        saved->setVisible(!saved->text().isEmpty());
    }
    if (auto* counter = m_noteEditor->findChild<PlazaLabel*>(QStringLiteral("note-counter"))) {
        const qsizetype count = plazaGraphemeCount(st.noteBody);
        counter->setText(QString::number(count) + QStringLiteral("/8000"));
        counter->setColor(count > 8000 ? PlazaVisualStyle::bad : PlazaVisualStyle::muted);
    }
    if (auto* save = m_noteEditor->findChild<PlazaButton*>(QStringLiteral("save-note"))) {
        const bool empty = st.noteBody.trimmed().isEmpty();
        save->setText(!empty || !note ? QStringLiteral("Save note…") : QStringLiteral("Remove note…"));
        save->setAccessibleName(save->text());
    }
    refreshEnablers();
}

void PlazaPortalsView::syncNoteEditor() {
    if (!m_noteEditor) return;
    const auto& s = m_model.state();
    if (auto* month = m_noteEditor->findChild<QLineEdit*>(QStringLiteral("note-month")); month && month->text() != s.noteMonth)
        month->setText(s.noteMonth);
    if (auto* show = m_noteEditor->findChild<QCheckBox*>(QStringLiteral("note-published")); show && show->isChecked() != s.notePublished) {
        QSignalBlocker block(show);
        show->setChecked(s.notePublished);
    }
    // Only a text that differs is put in (a note loaded from a row or another month); the
    // text the user is typing is the model's already and stays as it is.
    if (auto* editor = m_noteEditor->findChild<QPlainTextEdit*>(QStringLiteral("note-body")); editor && editor->toPlainText() != s.noteBody) {
        QSignalBlocker block(editor);
        editor->setPlainText(s.noteBody);
        editor->moveCursor(QTextCursor::End);
    }
}

// Reports -------------------------------------------------------------------------------------------

QWidget* PlazaPortalsView::buildReports() {
    const auto& s = m_model.state();
    const auto& d = *s.detail;
    const bool writable = m_model.isWritable();
    const QList<PlazaPortalReportSummary> reports = d.reports.value_or(QList<PlazaPortalReportSummary>());
    QVBoxLayout* l;
    auto* c = card(l, 10);
    l->addWidget(sectionHeader(QStringLiteral("Monthly reports"), QString::number(reports.size())));
    if (reports.isEmpty())
        l->addWidget(text(QStringLiteral("No reports yet. Pick last month and build the first one."), callout(), PlazaVisualStyle::muted));
    for (const auto& r : reports) {
        auto* row = hbox(10);
        auto* open = button(menuText(r.month), Style::Variant::ghost, Style::Size::small, QStringLiteral("doc.text"));
        open->setObjectName(QStringLiteral("open-report:") + r.id);
        open->setAccessibleName(QStringLiteral("Open the ") + r.month + QStringLiteral(" report"));
        open->setToolTip(plaza::ui::plainToolTip(QStringLiteral("Open the ") + r.month + QStringLiteral(" report")));
        const QString id = r.id;
        connect(open, &QPushButton::clicked, this, [this, id] { PlazaPortalsModel::start(m_model.showReport(id)); });
        row->addWidget(open);
        row->addWidget(r.published ? new PlazaStatusPill(QStringLiteral("Shared"), PlazaPillTone::good)
                                   : new PlazaStatusPill(QStringLiteral("Draft"), PlazaPillTone::neutral));
        // Who built it and when: wraps in a narrow column.
        auto* made = text(r.created_by + QStringLiteral(" · ") + r.created_at.left(10), caption(), PlazaVisualStyle::muted);
        made->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(made, 1);
        if (writable) {
            auto* del = iconButton(QStringLiteral("Delete the ") + r.month + QStringLiteral(" report"), QStringLiteral("trash"),
                                   QStringLiteral("Delete this report"));
            del->setObjectName(QStringLiteral("delete-report:") + r.id);
            gateBusy(del);
            const QString account = d.id;
            connect(del, &QPushButton::clicked, this, [this, r, account] {
                m_model.setDeletingReport(r);
                confirm({QStringLiteral("Delete this report?"),
                         r.published ? QStringLiteral("The client can see this report now. Deleting it removes it from their portal.")
                                     : QStringLiteral("This private draft will be removed. You can build the month again later."),
                         QStringLiteral("Delete report"), PlazaConfirmation::Kind::destructive},
                        [this, r, account] {
                            const auto& now = m_model.state();
                            if (now.selectedID != account || !m_model.detailIsShown() || !now.detail->reports) return false;
                            for (const auto& e : *now.detail->reports)
                                if (e.id == r.id) return e.published == r.published;
                            return false;
                        },
                        [this, r] { PlazaPortalsModel::start(m_model.deleteReport(r)); },
                        [this] { m_model.setDeletingReport(std::nullopt); });
            });
            row->addWidget(del);
        }
        l->addLayout(row);
    }
    if (writable) {
        l->addWidget(divider());
        if (m_model.reportUncertain()) {
            l->addWidget(unclearBanner(QStringLiteral("report-unclear"), m_model.heldNotice(PlazaPortalsModel::Held::report),
                                       [this] { m_model.retryAfterUnclearReport(); }));
        }
        auto* row = hbox(10);
        auto* month = lineEdit(s.reportMonth, QStringLiteral("Month (YYYY-MM)"), QStringLiteral("Report month"));
        month->setObjectName(QStringLiteral("report-month"));
        month->setFixedWidth(140);
        row->addWidget(month);
        auto* build = button(QStringLiteral("Build private report"), Style::Variant::primary);
        build->setObjectName(QStringLiteral("build-report"));
        row->addWidget(build);
        row->addStretch(1);
        l->addLayout(row);
        auto* caption1 = text(QString(), caption(), PlazaVisualStyle::muted);
        l->addWidget(caption1);
        const auto refresh = [this, caption1] {
            caption1->setText(m_model.reportMonthTaken()
                                  ? QStringLiteral("A report already exists for this month. Open it to review or change sharing.")
                                  : QStringLiteral("Pulls Search Console, Analytics, Ads, leads, website health and the month's work log. It starts private."));
            refreshEnablers();
        };
        refresh();
        connect(month, &QLineEdit::textEdited, this, [this, refresh](const QString& t) {
            m_model.setReportMonth(t);
            refresh();
        });
        gate(build, [this] {
            const auto& st = m_model.state();
            return !st.busy && !m_model.reportMonthHeld() && PlazaPortalFieldRules::isMonth(st.reportMonth) &&
                   !m_model.reportMonthTaken();
        });
        const QString id = d.id;
        connect(build, &QPushButton::clicked, this, [this, id] { PlazaPortalsModel::start(m_model.buildReport(id)); });
        connect(month, &QLineEdit::returnPressed, build, [build] {
            if (build->isEnabled()) build->click();
        });
    }
    return c;
}

// People ----------------------------------------------------------------------------------------------

QWidget* PlazaPortalsView::buildPeople() {
    const auto& s = m_model.state();
    const auto& d = *s.detail;
    const bool writable = m_model.isWritable();
    QVBoxLayout* l;
    auto* c = card(l, 10);
    auto* head = hbox(8);
    head->addWidget(sectionHeader(QStringLiteral("Portal people"), QString::number(d.people.size())), 1);
    if (writable) {
        auto* invite = button(QStringLiteral("Invite"), Style::Variant::outline, Style::Size::small, QStringLiteral("person.badge.plus"));
        invite->setObjectName(QStringLiteral("invite"));
        connect(invite, &QPushButton::clicked, this, [this] { m_model.prepareInvite(); });
        head->addWidget(invite);
    }
    l->addLayout(head);
    if (m_model.inviteUncertain()) {
        l->addWidget(unclearBanner(QStringLiteral("invite-unclear"), m_model.heldNotice(PlazaPortalsModel::Held::invite),
                                   [this] { m_model.retryAfterUnclearInvite(); }));
    }
    if (d.people.isEmpty()) l->addWidget(text(QStringLiteral("Nobody has portal access yet."), callout(), PlazaVisualStyle::muted));
    for (const auto& p : d.people) {
        // The name and e-mail, then the pill and the buttons (under them in a narrow column).
        auto* colWidget = new QWidget;
        auto* col = vbox(colWidget, 2);
        auto* trailing = new QWidget;
        auto* row = new QHBoxLayout(trailing);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        col->addWidget(text(p.name.isEmpty() ? p.email : p.name, calloutMedium()));
        col->addWidget(text(p.email + QStringLiteral(" · ") +
                                (p.last_login_at ? QStringLiteral("last signed in ") + whenText(p.last_login_at) : QStringLiteral("login not used yet")),
                            caption(), PlazaVisualStyle::muted));
        row->addWidget(new PlazaStatusPill(plazaCapitalizedWords(p.status), p.status == QLatin1String("active") ? PlazaPillTone::good : PlazaPillTone::neutral));
        if (writable) {
            auto* link = button(QStringLiteral("New sign-in link"));
            link->setObjectName(QStringLiteral("link:") + p.id);
            link->setAccessibleName(QStringLiteral("New sign-in link for ") + (p.name.isEmpty() ? p.email : p.name));
            link->setToolTip(QStringLiteral("Creates a new sign-in link to copy. Plaza does not email it."));
            const QString account = d.id;
            connect(link, &QPushButton::clicked, this, [this, p, account] { PlazaPortalsModel::start(m_model.freshLink(p, account)); });
            gateBusy(link);
            row->addWidget(link);
            auto* remove = button(QStringLiteral("Remove"), Style::Variant::destructive);
            remove->setObjectName(QStringLiteral("remove:") + p.id);
            remove->setAccessibleName(QStringLiteral("Remove ") + (p.name.isEmpty() ? p.email : p.name));
            gateBusy(remove);
            connect(remove, &QPushButton::clicked, this, [this, p, account] {
                m_model.setRemovingPerson(p);
                confirm({QStringLiteral("Remove portal access?"), p.email + QStringLiteral(" loses access to the client portal immediately."),
                         QStringLiteral("Remove access"), PlazaConfirmation::Kind::destructive},
                        [this, p, account] {
                            const auto& now = m_model.state();
                            if (now.selectedID != account || !m_model.detailIsShown()) return false;
                            for (const auto& e : now.detail->people)
                                if (e.id == p.id) return e.email == p.email;
                            return false;
                        },
                        [this, p, account] { PlazaPortalsModel::start(m_model.removePerson(p, account)); },
                        [this] { m_model.setRemovingPerson(std::nullopt); });
            });
            row->addWidget(remove);
        }
        auto* person = new QWidget;
        person->setLayout(new WrapRow(colWidget, trailing, 10));
        l->addWidget(person);
    }
    if (s.personLink && s.personLink->account == d.id) {
        auto* box = new SubtleBox(8);
        auto* bl = vbox(box, 6, 10);
        bl->addWidget(text(QStringLiteral("Sign-in link for ") + s.personLink->name + QStringLiteral(" · expires in ") +
                               QString::number(s.personLink->link.expires_days) + QStringLiteral(" days. Plaza has not emailed it."),
                           caption(), PlazaVisualStyle::muted));
        auto* row = hbox(8);
        auto* linkText = new PlazaLabel(s.personLink->link.link, monoCaption(), PlazaVisualStyle::ink);
        linkText->setSingleLine();
        linkText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        row->addWidget(linkText, 1);
        auto* copyLink = button(QStringLiteral("Copy link"), Style::Variant::outline, Style::Size::xsmall);
        const QString link = s.personLink->link.link;
        connect(copyLink, &QPushButton::clicked, this, [this, link] { copy(link); });
        row->addWidget(copyLink);
        auto* done = button(QStringLiteral("Done"), Style::Variant::ghost, Style::Size::xsmall);
        connect(done, &QPushButton::clicked, this, [this] { m_model.clearPersonLink(); });
        row->addWidget(done);
        bl->addLayout(row);
        l->addWidget(box);
    }
    return c;
}

// Account links and activity --------------------------------------------------------------------------

QWidget* PlazaPortalsView::buildAccountLinks() {
    const auto& s = m_model.state();
    if (!s.profile || !s.selectedID || s.profile->id != *s.selectedID || s.profile->accounts.isEmpty()) return nullptr;
    QVBoxLayout* l;
    auto* c = card(l, 10);
    l->addWidget(sectionHeader(QStringLiteral("Accounts we run"), QStringLiteral("Links only · passwords stay in 1Password")));
    // Links of one kind without an id share an identity: rows go by position.
    for (const auto& link : s.profile->accounts) {
        auto* row = hbox(10);
        auto* col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(text(link.label.isEmpty() ? plazaCapitalizedWords(link.kind) : link.label, calloutMedium()));
        if (!link.handle.isEmpty()) col->addWidget(text(link.handle, caption(), PlazaVisualStyle::muted, true));
        row->addLayout(col, 1);
        row->addWidget(pill(linkPill(link.status)));
        if (const auto url = linkURL(link.url, {QStringLiteral("https")})) {
            auto* open = button(QStringLiteral("Open"), Style::Variant::ghost, Style::Size::xsmall);
            open->setAccessibleName(QStringLiteral("Open ") + (link.label.isEmpty() ? link.kind : link.label));
            const QUrl u = *url;
            connect(open, &QPushButton::clicked, this, [this, u] { openLink(u); });
            row->addWidget(open);
        }
        if (const auto url = linkURL(link.onepassword_url, {QStringLiteral("https"), QStringLiteral("onepassword")})) {
            auto* vault = button(QStringLiteral("1Password"), Style::Variant::ghost, Style::Size::xsmall);
            vault->setAccessibleName(QStringLiteral("1Password entry of ") + (link.label.isEmpty() ? link.kind : link.label));
            const QUrl u = *url;
            connect(vault, &QPushButton::clicked, this, [this, u] { openLink(u); });
            row->addWidget(vault);
        }
        l->addLayout(row);
    }
    return c;
}

QWidget* PlazaPortalsView::buildActivity() {
    const auto& d = *m_model.state().detail;
    QVBoxLayout* l;
    auto* c = card(l, 8);
    l->addWidget(sectionHeader(QStringLiteral("Portal activity"), QStringLiteral("Last 30 events")));
    if (!d.events || d.events->isEmpty()) l->addWidget(text(QStringLiteral("No portal activity yet."), callout(), PlazaVisualStyle::muted));
    if (d.events) {
        for (const auto& e : *d.events) {
            auto* row = hbox(10);
            QFont digits = caption();
            digits.setStyleHint(QFont::Monospace);
            auto* time = text(whenText(e.created_at), digits, PlazaVisualStyle::muted);
            time->setFixedWidth(120);
            row->addWidget(time, 0, Qt::AlignTop);
            QString kind = e.kind;
            kind.replace(u'_', u' ');
            row->addWidget(text(joined({e.actor, kind, e.detail.value_or(QString())}), callout(), PlazaVisualStyle::ink, true), 1);
            l->addLayout(row);
        }
    }
    return c;
}

// Settings --------------------------------------------------------------------------------------------

QWidget* PlazaPortalsView::buildSettings() {
    const auto& s = m_model.state();
    QVBoxLayout* l;
    auto* c = card(l, 10);
    auto* header = sectionHeader(QStringLiteral("Portal settings"));
    l->addWidget(header);
    const QString example = QLatin1String(PlazaPortalFieldRules::kExampleDomain);
    struct Field {
        const char* label;
        QString placeholder;
        QString PortalSettingsForm::*member;
        std::function<std::optional<QString>(const QString&)> problem;
    };
    const QList<Field> fields = {
        {"Client name", QStringLiteral("Name"), &PortalSettingsForm::name,
         [](const QString& t) -> std::optional<QString> {
             if (PlazaPortalFieldRules::trimmed(t).isEmpty()) return QStringLiteral("Name is required.");
             return std::nullopt;
         }},
        {"Website domain", example, &PortalSettingsForm::domain, {}},
        {"GA4 property ID", QStringLiteral("123456789"), &PortalSettingsForm::ga4, PlazaPortalFieldRules::ga4Problem},
        {"Search Console", QStringLiteral("sc-domain:") + example, &PortalSettingsForm::gsc, PlazaPortalFieldRules::gscProblem},
        {"Google Ads ID", QStringLiteral("123-456-7890"), &PortalSettingsForm::ads, PlazaPortalFieldRules::adsProblem},
        {"Ads budget / month", QStringLiteral("Dollars, blank for none"), &PortalSettingsForm::budget,
         [](const QString& t) -> std::optional<QString> {
             // The money fields' own reason follows, so the user sees what to change.
             if (!PlazaPortalFieldRules::budget(t))
                 return QStringLiteral("Enter a monthly ads budget in dollars. ") + PlazaPortalFieldRules::budgetReason(t);
             return std::nullopt;
         }},
        {"Call tracking source", QStringLiteral("CallRail company or tracker"), &PortalSettingsForm::calls, {}},
        {"Website editor site", QStringLiteral("site-example"), &PortalSettingsForm::cmsSite, {}},
        {"Website editor host", example, &PortalSettingsForm::cmsHost, {}},
        {"Lead form check", QStringLiteral("https://") + example + QStringLiteral("/api/lead"), &PortalSettingsForm::probe,
         PlazaPortalFieldRules::probeProblem},
    };
    auto updaters = std::make_shared<QList<std::function<void()>>>();
    const auto refreshHeader = [this, header] {
        const auto changes = m_model.state().form.changes(m_model.state().savedForm);
        header->setDetail(changes.problem ? *changes.problem : !changes.fields.isEmpty() ? QStringLiteral("Unsaved changes") : QStringLiteral("Saved"));
    };
    for (const Field& f : fields) {
        auto* rowWidget = new QWidget;
        auto* rl = vbox(rowWidget, 3);
        auto* line = hbox(12);
        auto* label = text(QString::fromUtf8(f.label), caption(), PlazaVisualStyle::muted);
        label->setFixedWidth(140);
        line->addWidget(label, 0, Qt::AlignVCenter);
        auto* edit = lineEdit(s.form.*(f.member), f.placeholder, QString::fromUtf8(f.label));
        edit->setObjectName(QStringLiteral("setting:") + QString::fromUtf8(f.label));
        label->setBuddy(edit);
        line->addWidget(edit, 1);
        rl->addLayout(line);
        auto* problem = text(QString(), caption(), PlazaVisualStyle::bad);
        problem->setContentsMargins(152, 0, 0, 0);
        rl->addWidget(problem);
        const auto member = f.member;
        const auto rule = f.problem;
        const auto showProblem = [problem, rule](const QString& t) {
            const auto p = rule ? rule(t) : std::nullopt;
            problem->setText(p.value_or(QString()));
            problem->setVisible(p.has_value());
        };
        showProblem(edit->text());
        // Typing goes on while a write runs: a save replaces only what it sent.
        connect(edit, &QLineEdit::textEdited, this, [this, member, showProblem, refreshHeader](const QString& t) {
            PortalSettingsForm form = m_model.state().form;
            form.*member = t;
            m_model.setForm(form);
            showProblem(t);
            refreshHeader();
            refreshEnablers();
        });
        l->addWidget(rowWidget);
    }
    auto* activeRow = hbox(12);
    auto* activeLabel = text(QStringLiteral("Portal is active"));
    activeRow->addWidget(activeLabel);
    auto* active = new PlazaSwitch(QStringLiteral("Portal is active"));
    active->setObjectName(QStringLiteral("setting:active"));
    active->setCheckable(true);
    active->setChecked(s.form.active);
    activeRow->addWidget(active);
    activeRow->addStretch(1);
    l->addLayout(activeRow);
    connect(active, &QAbstractButton::toggled, this, [this, refreshHeader](bool on) {
        PortalSettingsForm form = m_model.state().form;
        form.active = on;
        m_model.setForm(form);
        refreshHeader();
        refreshEnablers();
    });
    auto* footer = hbox(8);
    footer->addWidget(text(QStringLiteral("New numbers arrive within about 3 hours of a source change."), caption(), PlazaVisualStyle::muted), 1);
    auto* revert = button(QStringLiteral("Revert"));
    revert->setObjectName(QStringLiteral("revert-settings"));
    connect(revert, &QPushButton::clicked, this, [this] { m_model.revertForm(); });
    footer->addWidget(revert);
    auto* save = button(QStringLiteral("Save settings"), Style::Variant::primary);
    save->setObjectName(QStringLiteral("save-settings"));
    footer->addWidget(save);
    l->addLayout(footer);
    const auto hasChanges = [this] { return !m_model.state().form.changes(m_model.state().savedForm).fields.isEmpty(); };
    gate(revert, [this, hasChanges] { return !m_model.state().busy && hasChanges(); });
    gate(save, [this, hasChanges] {
        const auto& st = m_model.state();
        return !st.busy && hasChanges() && !st.form.changes(st.savedForm).problem;
    });
    const QString id = s.detail->id;
    connect(save, &QPushButton::clicked, this, [this, id] {
        const auto& st = m_model.state();
        if (st.form.active == st.savedForm.active) {
            PlazaPortalsModel::start(m_model.saveSettings(id));
            return;
        }
        const bool on = st.form.active;
        confirm({on ? QStringLiteral("Turn this portal back on?") : QStringLiteral("Pause this portal?"),
                 on ? QStringLiteral("The client can use their portal again.")
                    : QStringLiteral("The client sees “This portal is paused” until you turn it back on. Their data stays."),
                 on ? QStringLiteral("Turn on and save") : QStringLiteral("Pause and save"),
                 on ? PlazaConfirmation::Kind::ordinary : PlazaConfirmation::Kind::destructive},
                [this, id, on] {
                    const auto& now = m_model.state();
                    return now.selectedID == id && now.form.id == id && now.form.active == on && now.savedForm.active != on;
                },
                [this, id] { PlazaPortalsModel::start(m_model.saveSettings(id)); });
    });
    refreshHeader();
    return c;
}

// Sheets and dialogs -------------------------------------------------------------------------------

void PlazaPortalsView::confirm(const PlazaConfirmation& confirmation, std::function<bool()> stillNamed,
                               std::function<void()> onConfirm, std::function<void()> onCancel) {
    if (m_confirm) m_confirm->reject();
    // Over an open sheet (the report's share), or over the pane; it goes with its owner.
    QWidget* host = m_sheet ? static_cast<QWidget*>(m_sheet.data()) : this;
    m_confirmStillNamed = stillNamed;
    m_confirm = PlazaDialog::confirm(
        host, confirmation,
        [this, stillNamed, onConfirm] {
            m_confirmStillNamed = {};
            // The record it names may have changed between the press and now.
            if (stillNamed && !stillNamed()) {
                m_model.refuse(kChangedWhileOpen);
                return;
            }
            if (onConfirm) onConfirm();
        },
        [this, onCancel] {
            m_confirmStillNamed = {};
            if (onCancel) onCancel();
        });
}

PlazaDialog* PlazaPortalsView::openConfirmation() const { return qobject_cast<PlazaDialog*>(m_confirm.data()); }

void PlazaPortalsView::checkConfirmation() {
    if (!m_confirm || !m_confirmStillNamed || m_confirmStillNamed()) return;
    // A reload replaced what the open confirmation names: it closes and nothing is sent.
    m_confirmStillNamed = {};
    m_confirm->reject();
    m_model.refuse(kChangedWhileOpen);
}

void PlazaPortalsView::openLink(const QUrl& url) {
    const bool opened = m_opener ? m_opener->open(url) : QDesktopServices::openUrl(url);
    m_linkProblem = opened ? QString() : QStringLiteral("No application on this computer opens ") + url.scheme() + QStringLiteral(" links.");
    if (!opened) {
        replace(*m_header, buildHeader());
        QTimer::singleShot(6000, this, [this] {
            m_linkProblem.clear();
            if (m_model.selectedAccount()) replace(*m_header, buildHeader());
        });
    }
}

void PlazaPortalsView::copy(const QString& value) {
    if (m_clipboard) m_clipboard->setText(value);
    else QApplication::clipboard()->setText(value);
}

void PlazaPortalsView::showSheets() {
    const auto& s = m_model.state();
    const QString shown = s.selectedID.value_or(QString());
    // A sheet shows only over the portal it belongs to.
    if (m_sheet && m_sheetAccount != shown) {
        // Its portal is no longer shown (a reload chose another): the sheet closes. A work entry
        // or an invite keeps what was typed; an issued key waits for its portal.
        const QString kind = m_sheetKind;
        m_sheet->disconnect(this);
        m_sheet->close();
        m_sheet->deleteLater();
        m_sheet = nullptr;
        m_sheetKind.clear();
        if (kind == QLatin1String("work")) m_model.closeWorkSheet();
        else if (kind == QLatin1String("invite")) m_model.closeInviteSheet();
        else if (kind == QLatin1String("report")) m_model.closeReport();
    }
    QString want;
    if (s.revealedKey && s.revealedKey->account == shown) want = QStringLiteral("key:") + s.revealedKey->id;
    else if (s.openReport && (s.reportAccount.isEmpty() || s.reportAccount == shown)) want = QStringLiteral("report");
    else if (s.showingWork) want = QStringLiteral("work");
    else if (s.showingInvite && (s.inviteAccount.isEmpty() || s.inviteAccount == shown)) want = QStringLiteral("invite");
    // An open report or invite sheet redraws itself; a new key opens a new sheet.
    if (want == m_sheetKind) return;
    if (m_sheet) {
        m_sheet->disconnect(this);
        m_sheet->close();
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
    m_sheetKind = want;
    m_sheetAccount = shown;
    if (want.isEmpty()) return;
    if (want.startsWith(QLatin1String("key:"))) openKeySheet();
    else if (want == QLatin1String("report")) openReportSheet();
    else if (want == QLatin1String("work")) openWorkSheet();
    else openInviteSheet();
}

namespace {
// The sheet of a key shown once closes only through its "Done": neither Return (no button is the
// sheet's default) nor Escape drops the key before the user has copied it.
class ShownOnceSheet : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool bare = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (bare && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

QDialog* sheetDialog(QWidget* parent, const QString& title, int width, bool shownOnce = false) {
    auto* d = shownOnce ? new ShownOnceSheet(parent) : new QDialog(parent);
    d->setWindowTitle(title);
    d->setWindowModality(Qt::WindowModal);
    d->setAttribute(Qt::WA_DeleteOnClose);
    if (width > 0) d->setFixedWidth(width);
    d->setAutoFillBackground(true);
    plaza::ui::onThemeChange(d, [d] {
        QPalette p = d->palette();
        p.setColor(QPalette::Window, PlazaVisualStyle::surface.current());
        d->setPalette(p);
    });
    return d;
}
}  // namespace

void PlazaPortalsView::openKeySheet() {
    const auto key = *m_model.state().revealedKey;
    auto* d = sheetDialog(this, key.title, 520, /*shownOnce=*/true);
    auto* l = vbox(d, 14, 24);
    l->addWidget(text(key.title, title2()));
    auto* warn = hbox(6);
    auto* mark = new PlazaSymbolView(QStringLiteral("key.fill"), 14, PlazaVisualStyle::warn);
    plaza::ui::setAccessibleHidden(mark);
    warn->addWidget(mark);
    warn->addWidget(text(QStringLiteral("Shown once. Copy it now; Plaza keeps only a fingerprint."), callout(), PlazaVisualStyle::warn), 1);
    l->addLayout(warn);
    auto* box = new SubtleBox(8);
    auto* bl = vbox(box, 0, 10);
    QFont mono = T::mono();
    bl->addWidget(text(key.key, mono, PlazaVisualStyle::ink, true));
    l->addWidget(box);
    l->addWidget(text(key.help, caption(), PlazaVisualStyle::muted, true));
    auto* row = hbox(8);
    auto* copyKey = button(QStringLiteral("Copy key"), Style::Variant::outline, Style::Size::standard);
    const QString value = key.key;
    connect(copyKey, &QPushButton::clicked, this, [this, value] { copy(value); });
    row->addWidget(copyKey);
    row->addStretch(1);
    // "Done" drops the key: it is pressed, never the default.
    auto* done = button(QStringLiteral("Done"), Style::Variant::primary, Style::Size::standard);
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, d, &QDialog::accept);
    row->addWidget(done);
    l->addLayout(row);
    m_sheet = d;
    connect(d, &QDialog::finished, this, [this] {
        m_sheetKind.clear();
        m_sheet = nullptr;
        m_model.closeKey();
    });
    d->open();
    // The keyboard starts on the copy, the sheet's one action that keeps the key.
    copyKey->setFocus(Qt::OtherFocusReason);
}

void PlazaPortalsView::openWorkSheet() {
    const auto& s = m_model.state();
    auto* d = sheetDialog(this, QStringLiteral("Log client work"), 520);
    auto* l = vbox(d, 14, 24);
    l->addWidget(text(QStringLiteral("Log client work"), title2()));
    auto* title = lineEdit(s.workTitle, QStringLiteral("What was done — e.g. Published 2 service-area pages"), QStringLiteral("Work title"));
    l->addWidget(title);
    auto* detail = new QPlainTextEdit(s.workDetail);
    detail->setPlaceholderText(QStringLiteral("Optional detail the client will see"));
    detail->setAccessibleName(QStringLiteral("Work detail"));
    detail->setTabChangesFocus(true);
    // Grows with its text from 3 to 6 lines.
    const auto fit = [detail] {
        const int lines = qBound(3, int(detail->document()->size().height()), 6);
        detail->setFixedHeight(detail->fontMetrics().lineSpacing() * lines + 16);
    };
    fit();
    connect(detail->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, detail, fit);
    styleField(detail);
    l->addWidget(detail);
    // The category and the date each with its label in front, in one column.
    auto* categoryRow = hbox(12);
    auto* categoryLabel = text(QStringLiteral("Category"), caption(), PlazaVisualStyle::muted);
    categoryLabel->setFixedWidth(80);
    categoryRow->addWidget(categoryLabel);
    auto* category = new QComboBox;
    category->setAccessibleName(QStringLiteral("Category"));
    category->addItems(PlazaPortalsModel::kWorkCategories);
    category->setCurrentText(s.workCategory);
    styleField(category);
    categoryLabel->setBuddy(category);
    categoryRow->addWidget(category, 1);
    l->addLayout(categoryRow);
    auto* dayRow = hbox(12);
    auto* dayLabel = text(QStringLiteral("Work date"), caption(), PlazaVisualStyle::muted);
    dayLabel->setFixedWidth(80);
    dayRow->addWidget(dayLabel);
    auto* day = lineEdit(s.workDay, QStringLiteral("Work date (YYYY-MM-DD)"), QStringLiteral("Work date"));
    day->setObjectName(QStringLiteral("work-day"));
    dayLabel->setBuddy(day);
    dayRow->addWidget(day, 1);
    l->addLayout(dayRow);
    l->addWidget(text(QStringLiteral("This entry appears in the client's portal and monthly reports."), caption(), PlazaVisualStyle::muted));
    auto* row = hbox(8);
    auto* cancel = button(QStringLiteral("Cancel"), Style::Variant::outline, Style::Size::standard);
    row->addWidget(cancel);
    row->addStretch(1);
    auto* review = button(QStringLiteral("Review"), Style::Variant::primary, Style::Size::standard);
    review->setDefault(true);
    row->addWidget(review);
    l->addLayout(row);
    const auto enable = [this, review] {
        const auto& st = m_model.state();
        review->setEnabled(!st.busy && !m_model.workUncertain() && !st.workTitle.trimmed().isEmpty() &&
                           plazaGraphemeCount(st.workTitle) <= 200 && plazaGraphemeCount(st.workDetail) <= 2000 && isDay(st.workDay));
    };
    const auto sync = [this, title, detail, category, day, enable] {
        m_model.setWorkFields(title->text(), detail->toPlainText(), category->currentText(), day->text());
        enable();
    };
    connect(&m_model, &PlazaPortalsModel::changed, review, [enable](unsigned parts) {
        if (parts & PlazaPortalsModel::Action) enable();
    });
    sync();
    connect(title, &QLineEdit::textEdited, d, sync);
    connect(detail, &QPlainTextEdit::textChanged, d, sync);
    connect(category, &QComboBox::currentTextChanged, d, sync);
    connect(day, &QLineEdit::textEdited, d, sync);
    connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    connect(review, &QPushButton::clicked, d, [this, d, sync] {
        sync();
        if (!m_model.state().selectedID || !d->isVisible()) return;
        const QString id = *m_model.state().selectedID;
        d->accept();
        const auto& st = m_model.state();
        // The entry goes to the portal the sheet was opened for, and only while it is shown.
        confirm({QStringLiteral("Add this work to the client portal?"),
                 st.workTitle + QStringLiteral(" on ") + st.workDay + QStringLiteral(" will appear in the client's portal and future reports."),
                 QStringLiteral("Add work log")},
                [this, id] { return m_model.state().selectedID == id; },
                [this, id] { PlazaPortalsModel::start(m_model.createWork(id)); });
    });
    m_sheet = d;
    connect(d, &QDialog::finished, this, [this] {
        m_sheetKind.clear();
        m_sheet = nullptr;
        m_model.closeWorkSheet();
    });
    d->open();
    title->setFocus();
}

void PlazaPortalsView::openInviteSheet() {
    if (m_sheet) return;
    auto* d = sheetDialog(this, QStringLiteral("Invite client to portal"), 470);
    auto* l = vbox(d, 14, 24);
    l->addWidget(text(QStringLiteral("Invite client to portal"), title2()));
    auto* body = new QWidget;
    auto* bl = vbox(body, 14);
    l->addWidget(body);
    m_sheet = d;
    // The form is built once and then follows the action state in place (its error, whether
    // it may be sent), so typing, focus and caret stay; the result replaces it once.
    struct Form {
        QPointer<QLineEdit> name;
        QPointer<QLineEdit> email;
        QPointer<PlazaErrorBanner> error;
        QPointer<PlazaErrorBanner> held;
        QPointer<QAbstractButton> create;
        bool result = false;
    };
    const auto form = std::make_shared<Form>();
    const auto enable = [this, form] {
        if (!form->create) return;
        const auto& now = m_model.state();
        form->create->setEnabled(!now.busy && !m_model.inviteUncertain() && !now.inviteName.trimmed().isEmpty() &&
                                 now.inviteEmail.contains(u'@'));
    };
    const auto rebuild = std::make_shared<std::function<void()>>();
    *rebuild = [this, bl, d, form, enable] {
        const auto& st = m_model.state();
        if (!st.inviteResult) {
            if (!form->name) {
                plaza::ui::clearLayout(bl);
                auto* name = lineEdit(st.inviteName, QStringLiteral("Client name"), QStringLiteral("Client name"));
                auto* email = lineEdit(st.inviteEmail, QStringLiteral("Email"), QStringLiteral("Email"));
                name->setObjectName(QStringLiteral("invite-name"));
                email->setObjectName(QStringLiteral("invite-email"));
                bl->addWidget(name);
                bl->addWidget(email);
                bl->addWidget(text(QStringLiteral("Creating the invite does not email it. Copy the link after it is created."), caption(),
                                   PlazaVisualStyle::muted));
                auto* banner = wrapping(new PlazaErrorBanner(QString()));
                banner->setContentsMargins(-24, 0, -24, 0);
                bl->addWidget(banner);
                auto* held = wrapping(new PlazaErrorBanner(QString()));
                held->setContentsMargins(-24, 0, -24, 0);
                bl->addWidget(held);
                auto* row = hbox(8);
                row->addStretch(1);
                auto* cancel = button(QStringLiteral("Cancel"), Style::Variant::outline, Style::Size::standard);
                connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
                row->addWidget(cancel);
                auto* create = button(QStringLiteral("Create invite"), Style::Variant::primary, Style::Size::standard);
                create->setObjectName(QStringLiteral("create-invite"));
                create->setDefault(true);
                row->addWidget(create);
                bl->addLayout(row);
                *form = Form{name, email, banner, held, create, false};
                const auto sync = [this, name, email, enable] {
                    m_model.setInviteFields(name->text(), email->text());
                    enable();
                };
                connect(name, &QLineEdit::textEdited, create, sync);
                connect(email, &QLineEdit::textEdited, create, sync);
                connect(create, &QPushButton::clicked, this, [this] { PlazaPortalsModel::start(m_model.invite()); });
                name->setFocus();
            }
            form->error->setMessage(st.actionError);
            form->error->setVisible(!st.actionError.isEmpty());
            form->held->setMessage(m_model.heldNotice(PlazaPortalsModel::Held::invite));
            form->held->setVisible(m_model.inviteUncertain());
            enable();
            return;
        }
        if (form->result) return;
        *form = Form{};
        form->result = true;
        plaza::ui::clearLayout(bl);
        bl->addWidget(text(QStringLiteral("Invite link expires in ") + QString::number(st.inviteResult->expires_days) +
                               QStringLiteral(" days. Plaza has not emailed it."),
                           caption(), PlazaVisualStyle::muted));
        QFont mono = T::mono();
        bl->addWidget(text(st.inviteResult->link, mono, PlazaVisualStyle::ink, true));
        auto* row = hbox(8);
        auto* copyLink = button(QStringLiteral("Copy link"), Style::Variant::outline, Style::Size::standard);
        const QString link = st.inviteResult->link;
        connect(copyLink, &QPushButton::clicked, this, [this, link] { copy(link); });
        row->addWidget(copyLink);
        row->addStretch(1);
        auto* done = button(QStringLiteral("Done"), Style::Variant::primary, Style::Size::standard);
        done->setDefault(true);
        connect(done, &QPushButton::clicked, d, &QDialog::accept);
        row->addWidget(done);
        bl->addLayout(row);
        done->setFocus();
    };
    (*rebuild)();
    connect(&m_model, &PlazaPortalsModel::changed, d, [rebuild, this](unsigned parts) {
        if (parts & (PlazaPortalsModel::Action | PlazaPortalsModel::Sheets)) {
            if (!m_model.state().showingInvite) return;
            (*rebuild)();
        }
    });
    connect(d, &QDialog::finished, this, [this] {
        m_sheetKind.clear();
        m_sheet = nullptr;
        m_model.closeInviteSheet();
    });
    d->open();
}

void PlazaPortalsView::openReportSheet() {
    if (m_sheet) return;
    auto* d = sheetDialog(this, QStringLiteral("Monthly report"), 690);
    d->setFixedHeight(690);
    auto* outer = vbox(d, 0);
    auto* body = new QWidget;
    auto* bl = vbox(body, 0);
    outer->addWidget(body);
    m_sheet = d;
    // The sheet is drawn anew only when the report changes (shared, hidden); a failure or the
    // busy state changes its footer in place, so its scroll position stays.
    const auto shownReport = std::make_shared<QString>();
    const auto footerError = std::make_shared<QPointer<PlazaLabel>>();
    const auto rebuild = std::make_shared<std::function<void()>>();
    *rebuild = [this, bl, d, shownReport, footerError] {
        const auto& st = m_model.state();
        if (!st.openReport) return;
        // A report is a frozen snapshot: its id and whether it is shared say what is drawn.
        const QString drawn = st.openReport->id + (st.openReport->published ? QStringLiteral("/shared") : QStringLiteral("/draft"));
        if (*shownReport == drawn) {
            if (*footerError) {
                (*footerError)->setText(st.actionError);
                (*footerError)->setVisible(!st.actionError.isEmpty());
            }
            return;
        }
        *shownReport = drawn;
        *footerError = nullptr;
        plaza::ui::clearLayout(bl);
        const PlazaPortalReport r = *st.openReport;
        auto* header = new QWidget;
        auto* hl = new QHBoxLayout(header);
        hl->setContentsMargins(20, 20, 20, 20);
        auto* titleCol = new QVBoxLayout;
        titleCol->setSpacing(4);
        titleCol->addWidget(text(r.account + QStringLiteral(" · ") + r.month, title2()));
        auto* pr = hbox(0);
        pr->addWidget(r.published ? new PlazaStatusPill(QStringLiteral("Shared with client"), PlazaPillTone::good)
                                  : new PlazaStatusPill(QStringLiteral("Private draft"), PlazaPillTone::neutral));
        pr->addStretch(1);
        titleCol->addLayout(pr);
        hl->addLayout(titleCol, 1);
        auto* close = button(QStringLiteral("Close"), Style::Variant::outline, Style::Size::standard);
        connect(close, &QPushButton::clicked, d, &QDialog::reject);
        hl->addWidget(close);
        bl->addWidget(header);
        bl->addWidget(divider());
        auto* scroll = plaza::ui::clearScrollArea(nullptr);
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* content = new QWidget;
        content->setAutoFillBackground(true);
        plaza::ui::onThemeChange(content, [content] {
            QPalette p = content->palette();
            p.setColor(QPalette::Window, PlazaVisualStyle::canvas.current());
            content->setPalette(p);
        });
        auto* cl = vbox(content, 14, 20);
        cl->addWidget(text(r.domain, T::system(15, QFont::DemiBold)));
        if (!r.summary.isEmpty()) cl->addWidget(text(r.summary, callout(), PlazaVisualStyle::ink, true));
        const auto sourceSection = [&](const QString& title, const PlazaPortalReport::Source& src) {
            QVBoxLayout* sl;
            auto* sc = card(sl, 6, 12);
            auto* head = hbox(8);
            head->addWidget(sectionHeader(title), 1);
            head->addWidget(new PlazaStatusPill(plazaCapitalizedWords(src.status),
                                                src.status == QLatin1String("connected") ? PlazaPillTone::good : PlazaPillTone::warn));
            sl->addLayout(head);
            if (src.needs && !src.needs->isEmpty()) sl->addWidget(text(*src.needs, caption(), PlazaVisualStyle::muted));
            if (src.kpis) {
                // QMap keeps its keys in ascending order of their UTF-16 code units.
                for (auto it = src.kpis->constBegin(); it != src.kpis->constEnd(); ++it) {
                    auto* row = hbox(8);
                    QString label = it.key();
                    label.replace(u'_', u' ');
                    row->addWidget(text(plazaCapitalizedWords(label)));
                    row->addStretch(1);
                    row->addWidget(text(it->value ? decimal(*it->value) : QStringLiteral("No data"), calloutMedium()));
                    sl->addLayout(row);
                }
            }
            cl->addWidget(sc);
        };
        if (r.sections.ga4) sourceSection(QStringLiteral("Website traffic"), *r.sections.ga4);
        if (r.sections.gsc) sourceSection(QStringLiteral("Search Console"), *r.sections.gsc);
        if (r.sections.ads) sourceSection(QStringLiteral("Google Ads"), *r.sections.ads);
        if (r.sections.leads) sourceSection(QStringLiteral("Leads"), *r.sections.leads);
        if (r.sections.website) {
            QVBoxLayout* sl;
            auto* sc = card(sl, 4, 12);
            sl->addWidget(sectionHeader(QStringLiteral("Website health")));
            const auto& w = *r.sections.website;
            sl->addWidget(text(w.uptime_pct ? decimal(*w.uptime_pct) + QStringLiteral("% uptime across ") +
                                                  QString::number(w.checks) + QStringLiteral(" checks")
                                            : QStringLiteral("No uptime readings")));
            cl->addWidget(sc);
        }
        if (r.sections.work && !r.sections.work->isEmpty()) {
            QVBoxLayout* sl;
            auto* sc = card(sl, 6, 12);
            sl->addWidget(sectionHeader(QStringLiteral("Work completed")));
            // Items go by position: a day and title may repeat.
            for (const auto& item : *r.sections.work) {
                sl->addWidget(text(item.day + QStringLiteral(" · ") + item.title, calloutMedium()));
                if (!item.detail.isEmpty()) sl->addWidget(text(item.detail, caption()));
            }
            cl->addWidget(sc);
        }
        cl->addStretch(1);
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        bl->addWidget(scroll, 1);
        bl->addWidget(divider());
        auto* footer = new QWidget;
        auto* fl = new QHBoxLayout(footer);
        fl->setContentsMargins(20, 20, 20, 20);
        fl->addWidget(text(QStringLiteral("Review every source before sharing this report."), caption(), PlazaVisualStyle::muted), 1);
        // A failed share or hide shows here too, not only behind the sheet.
        auto* err = text(st.actionError, caption(), PlazaVisualStyle::bad);
        err->setObjectName(QStringLiteral("report-error"));
        err->setVisible(!st.actionError.isEmpty());
        fl->addWidget(err, 1);
        *footerError = err;
        if (m_model.isWritable()) {
            auto* share = button(r.published ? QStringLiteral("Hide from client") : QStringLiteral("Share with client"), Style::Variant::primary,
                                 Style::Size::standard);
            share->setObjectName(QStringLiteral("share-report"));
            gateBusy(share);
            connect(share, &QPushButton::clicked, this, [this, r] {
                confirm({r.published ? QStringLiteral("Hide this report from the client?") : QStringLiteral("Share this report with the client?"),
                         QStringLiteral("This changes the client portal immediately. The report is a frozen snapshot."),
                         r.published ? QStringLiteral("Hide report") : QStringLiteral("Share report")},
                        [this, r] {
                            const auto& now = m_model.state();
                            return now.openReport && now.openReport->id == r.id && now.openReport->published == r.published;
                        },
                        [this, r] { PlazaPortalsModel::start(m_model.setReportPublished(r, !r.published)); });
            });
            fl->addWidget(share);
        }
        bl->addWidget(footer);
    };
    (*rebuild)();
    connect(&m_model, &PlazaPortalsModel::changed, d, [rebuild, this](unsigned parts) {
        if ((parts & (PlazaPortalsModel::Action | PlazaPortalsModel::Sheets)) && m_model.state().openReport) (*rebuild)();
    });
    connect(d, &QDialog::finished, this, [this] {
        m_sheetKind.clear();
        m_sheet = nullptr;
        m_model.closeReport();
    });
    d->open();
}
