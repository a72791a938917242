/*
 * Draws the documents desk from a shared model: a list pane, a detail pane, and a sheet for
 * starting a document. User actions call the model, and its listChanged and detailChanged signals
 * run refreshList() and refreshDetail(), which read the state back and redraw. The detail pane is
 * rebuilt when a text key made of what it shows differs from the last one; otherwise refreshBusy()
 * updates buttons and progress in place. Because a rebuild or a disabled button can drop the
 * keyboard focus, startWrite() and refreshDetail() note where it was and keepFocus() puts it back.
 * The first show starts the first load.
 */
#include "documents/documents_desk_view.h"

#include "design/badges.h"
#include "design/banners.h"
#include "design/buttons.h"
#include "design/cards.h"
#include "design/dialogs.h"
#include "design/headers.h"
#include "design/icons.h"
#include "design/metrics.h"
#include "design/pane_parts.h"
#include "design/plain_text.h"
#include "design/widgets.h"
#include "documents/documents_board.h"
#include "documents/documents_parts.h"
#include "documents/documents_rules.h"
#include "money/money_text.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextLayout>
#include <QToolButton>

using namespace plaza::ui;

namespace {

// Both measuring and painting of a row take the title font from here; with two different fonts the
// height reserved by sizeHint() would not match the lines drawn by paint().
QFont rowTitleFont() { return PlazaTokens::Typeface::system(13, QFont::DemiBold); }
QFont captionFont() { return PlazaTokens::Typeface::system(12); }

// Breaks text into at most maxLines lines for the given width. Lines before the last are cut where
// the layout wraps them; the last one takes the whole remaining text and elides it. Empty text or
// a width of zero or less gives no lines.
QStringList wrapLines(const QString& text, const QFont& font, qreal width, int maxLines) {
    QStringList lines;
    if (text.isEmpty() || width <= 0) return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // With maxLines 2 this is true once one line is stored: the rest of the text, from the
        // second line's start to the end, is put on one line with its line breaks collapsed.
        // elidedText() leaves it whole when it fits, so a title of exactly two lines gets no
        // ellipsis.
        if (lines.size() == maxLines - 1) {
            lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        // A wrapped line keeps the space it broke at, so it is trimmed before it is drawn or
        // counted.
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

PlazaButtonStyle buttonStyle(PlazaButtonStyle::Variant v, PlazaButtonStyle::Size s = PlazaButtonStyle::Size::standard) {
    return PlazaButtonStyle{v, s};
}

QLineEdit* deskTextField(const QString& placeholder, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    // The placeholder vanishes once text is typed, so the same words also serve as the accessible
    // name. focusName() reads that name too, which lets keepFocus() find the field again after the
    // form is rebuilt.
    field->setAccessibleName(placeholder);
    field->setFont(PlazaTokens::Typeface::body());
    field->setMinimumHeight(30);
    return field;
}

// A block on the card surface with padding on every side.
QWidget* card(QWidget* content, int padding, QWidget* parent) {
    // Adding the content to the surface's layout moves it under the surface, which then owns it,
    // whatever parent it was built with.
    auto* surface = new PlazaCardSurface(14, parent);
    auto* l = new QVBoxLayout(surface);
    l->setContentsMargins(padding, padding, padding, padding);
    l->addWidget(content);
    return surface;
}

// While a document's text has the focus, the page keys, the arrows up and down and Ctrl+Home and
// Ctrl+End scroll the page it stands on (the text itself only selects: Shift with the arrows).
class ScrollKeys : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true consumes the key, so the label never sees it; returning false leaves it to
    // the label's own text selection.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::ShiftModifier) return false;
        QScrollArea* area = nullptr;
        // The scroll area is looked up at each key press because the label is built, and this
        // filter installed, before wrapScroll() puts the page into its area.
        for (QWidget* w = static_cast<QWidget*>(watched)->parentWidget(); w && !area; w = w->parentWidget())
            area = qobject_cast<QScrollArea*>(w);
        if (!area) return false;
        QScrollBar* bar = area->verticalScrollBar();
        switch (key->key()) {
        case Qt::Key_PageDown: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); return true;
        case Qt::Key_PageUp: bar->triggerAction(QAbstractSlider::SliderPageStepSub); return true;
        case Qt::Key_Down: bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); return true;
        case Qt::Key_Up: bar->triggerAction(QAbstractSlider::SliderSingleStepSub); return true;
        // Space pages down like Page Down. Shift with Space has already been let through by the
        // modifier test above.
        case Qt::Key_Space: bar->triggerAction(QAbstractSlider::SliderPageStepAdd); return true;
        case Qt::Key_Home:
            // Home without Ctrl stays with the label; the same holds for End below.
            if (!(key->modifiers() & Qt::ControlModifier)) return false;
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
            return true;
        case Qt::Key_End:
            if (!(key->modifiers() & Qt::ControlModifier)) return false;
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            return true;
        default: return false;
        }
    }
};

PlazaLabel* selectableText(const QString& text, QWidget* parent) {
    auto* label = new PlazaLabel(text, PlazaTokens::Typeface::body(), PlazaTokens::foreground, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // QLabel picks a focus policy of its own when its interaction flags are set, so this has to
    // come after them. The text must be reachable with Tab, since keepFocus() accepts no control
    // without Qt::TabFocus.
    label->setFocusPolicy(Qt::StrongFocus);
    // The filter is a child of the label it watches, so the two are destroyed together.
    label->installEventFilter(new ScrollKeys(label));
    return label;
}

}  // namespace

// ---- rows

QSize PlazaDocumentRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The view may ask for a size before the row has a rectangle; 260 then stands in as the width
    // to wrap the title against.
    const int width = option.rect.width() > 0 ? option.rect.width() : 260;
    const auto* model = qobject_cast<const PlazaDocumentCardModel*>(index.model());
    const QString text = model && index.row() < model->rowCount() ? model->title(index.row()) : QString();
    // The text width must equal the inner width in paint(): 4 is the card's inset of 2 on each
    // side, 20 its padding of 10 on each side. An empty title gives no lines but still reserves
    // the height of one.
    const int lines = std::max<int>(1, int(wrapLines(text, rowTitleFont(), width - 4 - 20, 2).size()));
    const int titleHeight = int(std::ceil(QFontMetricsF(rowTitleFont()).lineSpacing() * lines));
    // From top to bottom: gap 3, padding 10, title, gap 4, status pill 20, padding 10, gap 3, and
    // 6 between rows. A title 32 high gives 3 + 10 + 32 + 4 + 20 + 10 + 3 + 6 = 88. paint() uses
    // the same numbers, so change them in both places.
    return {width, 3 + 10 + titleHeight + 4 + 20 + 10 + 3 + 6};
}

void PlazaDocumentRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const PlazaDocumentCardModel*>(index.model());
    // An index of another model, or one past the rows now held, draws nothing instead of reading a
    // card that is not there.
    if (!model || index.row() >= model->rowCount()) return;
    const PlazaDocumentSummary s = model->card(index.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The 6 taken off below is the space between rows that sizeHint() adds; the shadow falls into
    // these gaps.
    const QRectF box = QRectF(option.rect).adjusted(2, 3, -2, -3 - 6);
    // The selection is the document id set by refreshList(), not the view's own selection, so it
    // stays on the same document when filtering moves the rows.
    const bool selected = m_selected && *m_selected == s.id;
    // Shadow, box, focus ring and then text: each step paints over the one before, so this order
    // has to stay.
    paintShadowUnderOpaqueBox(p, box, 10, PlazaTokens::shadowPopover.current(), 3, 1);
    paintRoundedBox(p, box, 10, PlazaTokens::card.current(),
                    (selected ? PlazaTokens::primary : PlazaTokens::input).current(), selected ? 1.5 : 1.0);
    if (option.state & QStyle::State_HasFocus) paintFocusRing(p, box, 10);
    const QRectF inner = box.adjusted(10, 10, -10, -10);
    qreal y = inner.top();
    const qreal lh = QFontMetricsF(rowTitleFont()).lineSpacing();
    p->setFont(rowTitleFont());
    p->setPen(PlazaTokens::foreground.current());
    // Same font, same limit of two lines and same width as in sizeHint(); otherwise the pill below
    // could slide out of the card.
    for (const QString& line : wrapLines(s.title, rowTitleFont(), inner.width(), 2)) {
        p->drawText(QRectF(inner.left(), y, inner.width(), lh), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lh;
    }
    y += 4;
    // Status pill.
    const QFont badge = PlazaTokens::Typeface::badge();
    // The 16 leaves 8 on either side of the status text. The pill is as wide as its status needs
    // and is not cut to the card.
    const qreal w = QFontMetricsF(badge).horizontalAdvance(s.status) + 16;
    const QRectF pill(inner.left(), y, w, 20);
    QPainterPath shape;
    shape.addRoundedRect(pill, 10, 10);
    const PlazaPillTone tone = PlazaDocumentRules::statusTone(s.status);
    const PlazaTone mapped = plaza::tone::fromPill(tone);
    p->fillPath(shape, plaza::tone::background(mapped).current());
    p->setFont(badge);
    p->setPen(plaza::tone::foreground(mapped).current());
    p->drawText(pill, Qt::AlignCenter, s.status);
    const qreal x = pill.right() + 6;
    p->setFont(captionFont());
    p->setPen(PlazaTokens::mutedForeground.current());
    // The client name gets what the pill leaves. With a long status nothing may be left: if the
    // pill ends at 250 and the inner edge is 240, x is 256 and the width is held at 0 instead of
    // becoming -16.
    p->drawText(QRectF(x, y, std::max<qreal>(0, inner.right() - x), 20), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetricsF(captionFont()).elidedText(s.client_name, Qt::ElideRight, std::max<qreal>(0, inner.right() - x)));
    p->restore();
}

// ---- the desk

NativeDocumentsView::NativeDocumentsView(PlazaAPI& api, std::function<void()> signedOut,
                                         std::optional<QString> initialSelection, bool detailOnly,
                                         PlazaUrlOpener* urlOpener, PlazaClipboard* clipboard,
                                         PlazaDocumentsDeskSheets sheets, QWidget* parent)
    : QWidget(parent),
      m_api(api),
      m_signedOut(std::move(signedOut)),
      m_sheets(std::move(sheets)),
      m_model(new PlazaDocumentsDeskModel(api, m_signedOut, std::move(initialSelection), detailOnly, urlOpener,
                                          clipboard, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The list pane and all its parts exist only in the two-pane desk. Methods that touch them
    // first test m_listPane or, in listState(), m_listStack, and any new one must do the same.
    if (!detailOnly) {
        m_listPane = new QWidget(this);
        auto* column = new QVBoxLayout(m_listPane);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        auto* search = new PlazaDocumentsSearchField(QStringLiteral("Find a document"), PlazaTokens::muted, false, m_listPane);
        m_search = search->field();
        column->addWidget(search);
        auto* tabs = new QWidget(m_listPane);
        tabs->setAccessibleName(QStringLiteral("Show"));
        setAccessibleRole(tabs, QAccessible::PageTabList);
        auto* tabRow = new QHBoxLayout(tabs);
        tabRow->setContentsMargins(0, 0, 0, 0);
        tabRow->setSpacing(2);
        for (const QString& name : PlazaDocumentRules::deskTabs()) {
            auto* segment = new PlazaSegment(name, {}, name == m_model->tab(), std::nullopt, tabs);
            segment->setFocusPolicy(Qt::StrongFocus);
            // A click does not mark the segment here. The model takes the tab, and refreshList()
            // then marks the segment whose text equals it, so the row of tabs follows the model.
            connect(segment, &QAbstractButton::clicked, m_model, [this, name] { m_model->setTab(name); });
            tabRow->addWidget(segment);
            m_tabs.push_back(segment);
        }
        tabRow->addStretch(1);
        column->addWidget(tabs);
        m_listStack = new QStackedWidget(m_listPane);
        m_list = new QListView(m_listStack);
        m_rows = new PlazaDocumentCardModel(m_list);
        m_rowDelegate = new PlazaDocumentRowDelegate(m_list);
        m_list->setModel(m_rows);
        m_list->setItemDelegate(m_rowDelegate);
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
        m_list->setAccessibleName(QStringLiteral("Documents"));
        styleScrollBars(m_list);
        // Shared by clicked and activated, so the mouse and the keyboard both open a row. One
        // gesture can send both signals; the second is harmless because choosing the same id again
        // starts nothing.
        auto open = [this](const QModelIndex& index) {
            if (index.isValid()) m_model->select(index.data(PlazaDocumentCardModel::IdRole).toString());
        };
        connect(m_list, &QListView::clicked, this, open);
        connect(m_list, &QListView::activated, this, open);
        m_listStack->addWidget(m_list);
        m_listStateHolder = new QWidget(m_listStack);
        // This layout stays empty until refreshList() puts a loading, failed or empty state in it;
        // listState() reads its first item.
        new QVBoxLayout(m_listStateHolder);
        m_listStack->addWidget(m_listStateHolder);
        column->addWidget(m_listStack, 1);
        row->addWidget(m_listPane);
        m_divider = new QWidget(this);
        m_divider->setFixedWidth(1);
        row->addWidget(m_divider);
        // textChanged, unlike textEdited, also reports text set by code, so the filter follows the
        // field however it was changed.
        connect(m_search, &QLineEdit::textChanged, m_model, &PlazaDocumentsDeskModel::setSearch);
    }

    auto* detail = new QWidget(this);
    m_detailLayout = new QVBoxLayout(detail);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    m_detailLayout->setSpacing(0);
    auto* header = new PlazaPageHeader({}, QStringLiteral("Documents"),
                                       QStringLiteral("Contracts, proposals and client signatures"), detail);
    m_refresh = new QToolButton(header);
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(PlazaIcons::icon(QStringLiteral("arrow.clockwise"), PlazaTokens::foreground));
    m_refresh->setToolTip(QStringLiteral("Refresh documents"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh documents"));
    m_refresh->setFocusPolicy(Qt::StrongFocus);
    header->addAction(m_refresh);
    m_new = new PlazaButton(QStringLiteral("New"), QStringLiteral("plus"), buttonStyle(PlazaButtonStyle::Variant::primary), header);
    m_newMenu = new QMenu(m_new);
    m_newMenu->addAction(PlazaIcons::icon(QStringLiteral("doc.badge.plus")), QStringLiteral("Document"), this,
                         &NativeDocumentsView::openNewDocument);
    // Proposals need a sheet supplied by whoever builds the desk; without one the menu offers
    // Document alone, and openProposal() has no entry here.
    if (m_sheets.proposal)
        m_newMenu->addAction(PlazaIcons::icon(QStringLiteral("doc.text")), QStringLiteral("Proposal"), this,
                             &NativeDocumentsView::openProposal);
    m_new->setMenu(m_newMenu);
    header->addAction(m_new);
    // The title block keeps to the leading edge however wide the pane is.
    if (auto* headerRow = qobject_cast<QBoxLayout*>(header->layout()))
        if (auto* text = headerRow->count() ? qobject_cast<QBoxLayout*>(headerRow->itemAt(0)->layout()) : nullptr)
            for (int i = 0; i < text->count(); ++i)
                if (QWidget* w = text->itemAt(i)->widget()) w->setMaximumWidth(QWIDGETSIZE_MAX);
    m_detailLayout->addWidget(header);
    // Retry loads the hub again whatever had failed. It does not repeat a save or a send.
    m_error = new PlazaErrorBanner({}, [this] { m_model->load(); }, detail);
    m_detailLayout->addWidget(m_error);
    // What a read told about a write whose answer was lost, and a draft the desk found: offered
    // here, beside whatever the pane shows, so the edit form is never rebuilt for it.
    m_notice = plazaFittedBanner(new PlazaBanner(PlazaTone::info, {}, {}, {}, {}, QStringLiteral("Open the draft"), detail));
    // The inset belongs to a wrapper so that refreshDetail() can hide the banner together with its
    // margins; hiding the banner alone would leave a gap of 12 above the content.
    m_noticeWrap = new QWidget(detail);
    auto* noticeInset = new QVBoxLayout(m_noticeWrap);
    noticeInset->setContentsMargins(24, 12, 24, 0);
    noticeInset->addWidget(m_notice);
    m_detailLayout->addWidget(m_noticeWrap);
    // The detail takes all the width left over, since resizeEvent() gives the list pane a fixed
    // one.
    row->addWidget(detail, 1);

    connect(m_refresh, &QToolButton::clicked, m_model, &PlazaDocumentsDeskModel::load);
    connect(m_model, &PlazaDocumentsDeskModel::listChanged, this, &NativeDocumentsView::refreshList);
    // The detail depends on the hub as well: the selection's title and status come from its list,
    // and so does whether the selection is listed at all. When none of that changed, the key in
    // refreshDetail() keeps this second call cheap.
    connect(m_model, &PlazaDocumentsDeskModel::listChanged, this, &NativeDocumentsView::refreshDetail);
    connect(m_model, &PlazaDocumentsDeskModel::detailChanged, this, &NativeDocumentsView::refreshDetail);
    // A create can end after the user has closed the sheet, so its presence is tested first.
    connect(m_model, &PlazaDocumentsDeskModel::created, this, [this] {
        if (m_newSheet) m_newSheet->close();
    });
    onThemeChange(this, [this] {
        m_refresh->setIcon(PlazaIcons::icon(QStringLiteral("arrow.clockwise"), PlazaTokens::foreground));
        // The key says nothing about colours, and the edit form's style sheet is fixed when it is
        // built. Without clearing the key, refreshDetail() would find it unchanged and keep the
        // old colours.
        m_contentKey.clear();
        refreshDetail();
        update();
    });
    // Fills both panes from the model's first state, so the desk has content before showEvent()
    // starts the load.
    refreshList();
    refreshDetail();
}

NativeDocumentsView::~NativeDocumentsView() = default;

PlazaSegment* NativeDocumentsView::tabSegment(const QString& tab) const {
    // Matches on the visible text, the same value the model keeps as its tab; gives null for an
    // unknown tab and when no list pane was built.
    for (PlazaSegment* s : m_tabs)
        if (s->text() == tab) return s;
    return nullptr;
}

QWidget* NativeDocumentsView::listState() const {
    // Gives the loading, failed or empty widget now on show, and null while the rows are shown or
    // when there is no list pane.
    if (!m_listStack || m_listStack->currentWidget() != m_listStateHolder) return nullptr;
    return m_listStateHolder->layout()->count() ? m_listStateHolder->layout()->itemAt(0)->widget() : nullptr;
}

void NativeDocumentsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Hiding and showing the view again must not reload it, so only the first show passes.
    if (m_started) return;
    m_started = true;
    m_model->load();
}

void NativeDocumentsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width follows the whole view, not the pane, and is worked out again at each resize.
    if (m_listPane) m_listPane->setFixedWidth(PlazaDocumentRules::listPaneWidth(width()));
}

// The pane and the divider are plain widgets, so their colours are painted here, under them. The
// background goes first because the list's well is a 45 percent tint that must blend with it. The
// theme handler's update() is enough to repaint it all.
void NativeDocumentsView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PlazaTokens::background.current());
    if (m_listPane) {
        QColor well = PlazaTokens::muted.current();
        well.setAlphaF(0.45f);
        p.fillRect(m_listPane->geometry(), well);
        p.fillRect(m_divider->geometry(), PlazaTokens::border.current());
    }
}

// Brings the tabs, the rows and the state widget in line with the model. It can run at any time
// and as often as needed, because everything shown is set again from the model.
void NativeDocumentsView::refreshList() {
    if (!m_listPane) return;
    for (PlazaSegment* s : m_tabs) s->setSelected(s->text() == m_model->tab());
    m_rowDelegate->setSelectedID(m_model->selectedID());
    // The model gets all documents and the positions that pass the filter, rather than a filtered
    // copy.
    static_cast<PlazaDocumentCardModel*>(m_rows)->setCards(m_model->items(), m_model->visibleRows());
    // The selected id lives in the delegate, where the view cannot notice a change, so the visible
    // rows are asked to repaint.
    m_list->viewport()->update();
    const auto state = m_model->listState();
    QLayout* holder = m_listStateHolder->layout();
    clearLayout(holder);
    QWidget* shown = nullptr;
    switch (state) {
    // Leaves `shown` null, which makes the stack show the list at the end.
    case PlazaDocumentsDeskModel::ListState::rows: break;
    case PlazaDocumentsDeskModel::ListState::loading:
        shown = new PlazaLoadingState(QStringLiteral("Loading documents…"));
        break;
    case PlazaDocumentsDeskModel::ListState::failed:
        shown = new PlazaEmptyState(QStringLiteral("Documents could not load"), QStringLiteral("wifi.exclamationmark"),
                                    QStringLiteral("Check your connection, then retry."), QStringLiteral("Retry"),
                                    [this] { m_model->load(); });
        break;
    case PlazaDocumentsDeskModel::ListState::noDocuments:
        shown = new PlazaEmptyState(QStringLiteral("No documents yet"), QStringLiteral("doc.badge.plus"),
                                    QStringLiteral("Create a document or proposal to send for signature."),
                                    QStringLiteral("New document"), [this] { openNewDocument(); });
        break;
    case PlazaDocumentsDeskModel::ListState::noMatches:
        // A search that finds nothing is named first, even when a tab narrows the list too; the
        // tab is named when the search is empty.
        if (!m_model->search().isEmpty())
            shown = new PlazaEmptyState(QStringLiteral("No matches"), QStringLiteral("line.3.horizontal.decrease.circle"),
                                        QStringLiteral("No document matches “") + m_model->search() + QStringLiteral("”."));
        else
            shown = new PlazaEmptyState(QStringLiteral("Nothing in ") + m_model->tab(),
                                        QStringLiteral("line.3.horizontal.decrease.circle"),
                                        QStringLiteral("Choose another filter to see more documents."));
        break;
    }
    if (shown) {
        holder->addWidget(shown);
        m_listStack->setCurrentWidget(m_listStateHolder);
    } else {
        m_listStack->setCurrentWidget(m_list);
    }
}

QWidget* NativeDocumentsView::wrapScroll(QWidget* content) {
    QScrollArea* scroll = clearScrollArea(nullptr);
    // Tab then moves straight to the controls inside the page. Keyboard scrolling works through
    // ScrollKeys while the document text has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
    return scroll;
}

// Updates the banners in place, then decides from the key whether to rebuild the content or just
// refresh its buttons. Anything a builder puts on screen has to be in the key, or be updated by
// refreshBusy(); otherwise a change to it stays invisible.
void NativeDocumentsView::refreshDetail() {
    // An open confirmation names one document. It is withdrawn when that envelope is no longer
    // loaded, when another is loaded, or when the selection has already moved on while the old
    // envelope is still here.
    if (m_confirm && (!m_model->envelope() || m_model->envelope()->id != m_confirmFor || m_model->selectedID() != m_confirmFor))
        m_confirm->reject();
    // The banners stand outside the rebuilt content, so an error or a notice that arrives during
    // editing does not disturb the form.
    m_error->setMessage(m_model->error());
    m_error->setVisible(!m_model->error().isEmpty());
    const QString noticeLine = m_model->noticeLine();
    m_notice->setMessage(noticeLine);
    // The button is given an action when there is a draft to open; otherwise an empty action
    // replaces the earlier one, so a plain notice cannot open a draft found before.
    m_notice->setRetry(m_model->found() ? PlazaAction([this] { m_model->openFound(); }) : PlazaAction());
    m_noticeWrap->setVisible(!noticeLine.isEmpty());
    const auto detail = m_model->detail();
    // Rebuild the pane only when what it shows changed; busy follows in place (typing in the
    // edit form keeps its caret).
    QString key = QString::number(int(detail)) + QLatin1Char('|') + m_model->selectedID().value_or(QString());
    // These are the loaded envelope's values, not the draft fields, so typing leaves the key
    // alone. Switching the edit form on or off adds or removes "|edit" and so forces a rebuild. A
    // missing amount is written as -1.
    if (const auto& e = m_model->envelope())
        key += QStringLiteral("|e:") + e->id + e->status + e->title + e->body + e->signer_name + e->signer_email +
               e->link.value_or(QString()) + e->declined_reason.value_or(QString()) +
               QString::number(e->value.value_or(-1)) + (m_model->isEditing() ? QStringLiteral("|edit") : QString());
    if (const auto l = m_model->selectedLegacy()) key += QStringLiteral("|l:") + l->id + l->body;
    if (const auto s = m_model->selectedSummary()) key += QStringLiteral("|s:") + s->title + s->status;
    key += QStringLiteral("|n:") + m_model->googleNotice().value_or(QString()) + QString::number(int(m_model->googleNoticeTone()));
    key += QStringLiteral("|h:") + m_model->heldNotice(m_model->selectedID().value_or(QString())) +
           (m_model->canLiftHeld(m_model->selectedID().value_or(QString())) ? QStringLiteral("|lift") : QString());
    // In these two states the error is handed to the pending widget when it is built, so a new
    // error needs a new widget. In the other states the banner above is enough.
    if (detail == PlazaDocumentsDeskModel::Detail::loadingDocuments || detail == PlazaDocumentsDeskModel::Detail::loadingDocument)
        key += QStringLiteral("|err:") + m_model->error();
    // The m_content test lets the very first call build, whatever the key holds.
    if (key == m_contentKey && m_content) {
        refreshBusy();
        return;
    }
    m_contentKey = key;
    // The keyboard stays in the pane when it is built again: on the control of the same name,
    // else on the document's place to work.
    QWidget* focused = QApplication::focusWidget();
    // This has to be read before the old content is hidden, since hiding takes the focus away.
    // Focus outside the content, such as in the search field, is left alone and nothing is noted.
    if (m_content && focused && m_content->isAncestorOf(focused)) {
        m_keepFocus = true;
        m_focusName = focusName(focused);
    }
    // These point into the content about to go. They are emptied first, and each builder sets the
    // ones its page has, so refreshBusy() and keepFocus() do not reach a control of the old page.
    m_shownWhileBusy.clear();
    m_googleProgress = nullptr;
    m_googleButton = nullptr;
    m_sendButton = nullptr;
    m_saveButton = nullptr;
    m_restingFocus = nullptr;
    if (m_content) {
        m_detailLayout->removeWidget(m_content);
        m_content->hide();
        // The rebuild can be started by a click inside this very content, for example on "Cancel
        // edit". Deferred deletion lets that button finish its signal before it is destroyed.
        m_content->deleteLater();
    }
    QWidget* content = nullptr;
    switch (detail) {
    // The dereference relies on detail() answering `envelope` only while one is loaded; the legacy
    // and heading cases rest on the same promise for their own values.
    case PlazaDocumentsDeskModel::Detail::envelope: content = wrapScroll(buildEnvelope(*m_model->envelope())); break;
    case PlazaDocumentsDeskModel::Detail::legacy: content = wrapScroll(buildLegacy(*m_model->selectedLegacy())); break;
    // The hub already knows title, kind, status and client, so the heading can stand while the
    // older document's text is still on its way.
    case PlazaDocumentsDeskModel::Detail::heading: {
        const PlazaDocumentSummary s = *m_model->selectedSummary();
        auto* page = new QWidget;
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(24, 24, 24, 24);
        l->setSpacing(12);
        l->addWidget(buildHeading(s.title, s.kind, s.status, s.client_name, page));
        l->addStretch(1);
        content = page;
        break;
    }
    case PlazaDocumentsDeskModel::Detail::choose:
        content = new PlazaEmptyState(QStringLiteral("Choose a document"), QStringLiteral("doc.text"),
                                      QStringLiteral("Pick a document from the list, or create a new one."),
                                      QStringLiteral("New document"), [this] { openNewDocument(); });
        break;
    case PlazaDocumentsDeskModel::Detail::loadingDocuments:
        content = new PlazaPendingState(QStringLiteral("Loading documents…"), m_model->error(),
                                        QStringLiteral("Check your connection, then retry."), [this] { m_model->load(); });
        break;
    case PlazaDocumentsDeskModel::Detail::notListed:
        content = new PlazaEmptyState(QStringLiteral("This document is not listed"), QStringLiteral("doc.text"),
                                      QStringLiteral("It may have been removed, or the list has not caught up yet."),
                                      QStringLiteral("Retry"), [this] { m_model->load(); });
        break;
    case PlazaDocumentsDeskModel::Detail::loadingDocument:
        // Retry here reads the selected document again, while loadingDocuments and notListed load
        // the whole hub.
        content = new PlazaPendingState(QStringLiteral("Loading document…"), m_model->error(),
                                        QStringLiteral("Check your connection, then retry."),
                                        [this] { m_model->loadDetail(m_model->selectedID()); });
        break;
    }
    m_content = content;
    m_detailLayout->addWidget(content, 1);
    // Builders leave progress lines and write buttons in their default state, so this call must
    // follow each rebuild. It also needs m_content in place, because keepFocus() searches it.
    refreshBusy();
}

// Applies the model's busy state and its permissions to the controls already built. Each pointer
// is tested because most pages have only some of them; an older document, for instance, has no
// save or signing-link button.
void NativeDocumentsView::refreshBusy() {
    const bool busy = m_model->isBusy();
    for (const auto& w : m_shownWhileBusy)
        if (w) w->setVisible(busy);
    if (m_googleProgress) m_googleProgress->setVisible(m_model->isGoogleBusy());
    // The permission is asked for the document the button was built for, not for whatever is
    // selected now.
    if (m_googleButton) m_googleButton->setEnabled(m_model->canSendWithGoogle(m_googleFor));
    if (m_sendButton) m_sendButton->setEnabled(m_model->canSend());
    if (m_saveButton) m_saveButton->setEnabled(m_model->canSave());
    // A write has ended: the keyboard goes back where the user worked (or, when that control
    // is gone with the write, to the document's next place to work). After a confirmation the
    // keyboard was in the dialog: it comes back to the document when it went astray.
    if (busy || m_confirm) return;
    keepFocus();
}

// A rebuilt control is a new object, so focus is remembered by name, not by pointer: the
// accessible name, else a button's text. Controls with neither give an empty name, and keepFocus()
// then goes to the resting place.
QString NativeDocumentsView::focusName(QWidget* w) {
    if (!w) return {};
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    return {};
}

// Carries out one pending focus request. m_keepFocus stays set until the focus has landed or the
// user has put it somewhere, so an attempt that finds its button still disabled is made again at
// the next refresh.
void NativeDocumentsView::keepFocus() {
    if (!m_keepFocus) return;
    QWidget* focused = QApplication::focusWidget();
    // Focus in another window (a confirmation, the palette) stays there; so does a place the
    // user chose in this pane.
    if (focused && focused->window() != window()) return;
    auto usable = [this](QWidget* w) {
        // Qt gives no lasting focus to a hidden or disabled control, and one outside the current
        // content may belong to a page being deleted.
        return w && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && m_content &&
               m_content->isAncestorOf(w);
    };
    // The request is dropped when the focus already sits on a usable control of the content, or
    // elsewhere in this view such as the list, the search field or the header: the user has moved
    // on.
    if (usable(focused) || (focused && isAncestorOf(focused) && focused->isEnabled() && focused->isVisible() &&
                            !(m_content && m_content->isAncestorOf(focused)))) {
        m_keepFocus = false;
        return;
    }
    QWidget* target = nullptr;
    if (!m_focusName.isEmpty())
        for (QWidget* w : m_content ? m_content->findChildren<QWidget*>() : QList<QWidget*>())
            if (usable(w) && focusName(w) == m_focusName) {
                target = w;
                break;
            }
    // Used when the named control is gone. After a save that ends editing there is no "Save draft"
    // any more, so the focus goes to "Edit draft".
    if (!target && usable(m_restingFocus)) target = m_restingFocus;
    // The request is kept here on purpose of the next refresh, which may find a control that can
    // take the focus.
    if (!target) return;
    target->setFocus(Qt::OtherFocusReason);
    m_keepFocus = false;
}

// Call this before starting the write. Once the write runs, its button is disabled and loses the
// focus, and the name could no longer be taken from it.
void NativeDocumentsView::startWrite(QWidget* from) {
    m_keepFocus = true;
    m_focusName = focusName(from);
}

QWidget* NativeDocumentsView::buildHeading(const QString& title, const QString& kind, const QString& status,
                                           const QString& client, QWidget* parent) {
    // One heading serves the envelope, the older document and the heading-only pane, so it looks
    // the same before and after the text arrives.
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    auto* t = new PlazaLabel(title, PlazaTokens::Typeface::system(22, QFont::Bold), PlazaTokens::foreground, box);
    t->setWordWrap(true);
    t->setHeading(true);
    t->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(t);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new PlazaStatusPill(status, PlazaDocumentRules::statusTone(status), box));
    auto* line = new PlazaLabel(PlazaDocumentRules::kindAndClient(kind, client), PlazaTokens::Typeface::system(13),
                                PlazaTokens::mutedForeground, box);
    row->addWidget(line, 1);
    l->addLayout(row);
    return box;
}

QWidget* NativeDocumentsView::buildGoogleSection(const QString& id, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* button = new PlazaButton(QStringLiteral("Send with Google eSignature"), QStringLiteral("signature"),
                                   buttonStyle(PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::large), box);
    button->setToolTip(
        QStringLiteral("Create this client's proposal as a Google Doc and request signatures from Google Docs").toHtmlEscaped());
    // The id is copied into the handler, so a click sends the document this section was built for.
    connect(button, &QPushButton::clicked, m_model, [this, id] {
        startWrite(m_googleButton);
        m_model->sendWithGoogle(id);
    });
    m_googleButton = button;
    // refreshBusy() asks canSendWithGoogle() with this id, so it has to be set together with the
    // button.
    m_googleFor = id;
    row->addWidget(button);
    auto* progress = new PlazaInlineProgress(QStringLiteral("Preparing Google Doc…"), box);
    m_googleProgress = progress;
    row->addWidget(progress);
    row->addStretch(1);
    l->addLayout(row);
    // The notice's text and tone are both in the content key, so a new notice rebuilds this
    // section.
    if (const auto& notice = m_model->googleNotice())
        l->addWidget(plazaFittedBanner(new PlazaBanner(m_model->googleNoticeTone(), {}, *notice, {}, {}, QStringLiteral("Try again"), box)));
    // A write on this document whose answer was lost: what to check before trying it again; one
    // no read can tell about is lifted by the user once they have looked.
    if (const QString held = m_model->heldNotice(id); !held.isEmpty()) {
        // Stays empty when a read can still tell what became of the write; the user is then given
        // the warning but no way to lift it here.
        PlazaAction checked;
        if (m_model->canLiftHeld(id)) checked = [this, id] { m_model->liftHeld(id); };
        l->addWidget(plazaFittedBanner(new PlazaBanner(PlazaTone::warning, {}, held, {}, checked, QStringLiteral("I checked"), box)));
    }
    return box;
}

namespace {
// A document's page: its column on the left, at most 900 wide, items 24 apart.
struct ColumnPage {
    QWidget* page;
    QWidget* box;
    QVBoxLayout* column;
};
ColumnPage columnPage() {
    auto* page = new QWidget;
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* columnBox = new QWidget(page);
    // On a page 1200 wide, 1152 lie between the margins. The column grows to its limit of 900 and
    // the stretch after it takes the rest, which keeps the text on the left instead of centred.
    columnBox->setMaximumWidth(900);
    outer->addWidget(columnBox, 1);
    outer->addStretch(0);
    auto* column = new QVBoxLayout(columnBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    return {page, columnBox, column};
}
}  // namespace

// The envelope belongs to the model and is read only while the page is built. The handlers ask the
// model again or hold a copied id, because the model may replace the envelope before a click.
QWidget* NativeDocumentsView::buildEnvelope(const PlazaEnvelopeDetail& e) {
    const ColumnPage shell = columnPage();
    QWidget* page = shell.page;
    QWidget* columnBox = shell.box;
    QVBoxLayout* column = shell.column;
    column->addWidget(buildGoogleSection(e.id, columnBox));

    // The status is compared exactly, capitals included. It decides on the edit button, the edit
    // form and "Create signing link".
    const bool draft = e.status == QLatin1String("Draft");
    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(buildHeading(e.title, e.kind, e.status, e.client_name, columnBox), 1, Qt::AlignTop);
    if (draft) {
        auto* edit = new PlazaButton(m_model->isEditing() ? QStringLiteral("Cancel edit") : QStringLiteral("Edit draft"),
                                     buttonStyle(PlazaButtonStyle::Variant::ghost), columnBox);
        connect(edit, &QPushButton::clicked, m_model, [this] { m_model->setEditing(!m_model->isEditing()); });
        headingRow->addWidget(edit, 0, Qt::AlignTop);
        // For a draft this is the first choice of resting place. It is present with the form open
        // or closed, so the focus has somewhere to go when "Save draft" disappears.
        m_restingFocus = edit;
    }
    column->addLayout(headingRow);

    // Editing alone is not enough: if the envelope is no longer a draft when it is read again, the
    // page shows it for reading.
    if (m_model->isEditing() && draft) {
        auto* form = new QWidget(columnBox);
        auto* f = new QVBoxLayout(form);
        f->setContentsMargins(0, 0, 0, 0);
        f->setSpacing(10);
        auto* title = deskTextField(QStringLiteral("Title"), form);
        auto* signer = deskTextField(QStringLiteral("Signer name"), form);
        auto* email = deskTextField(QStringLiteral("Signer email"), form);
        auto* body = new QPlainTextEdit(form);
        body->setAccessibleName(QStringLiteral("Document text"));
        body->setFont(PlazaTokens::Typeface::body());
        body->setMinimumHeight(330);
        body->setTabChangesFocus(true);
        // The form is built again when the appearance changes, so its colours follow.
        form->setStyleSheet(fieldStyleSheet());
        // The fields are filled from the model's draft values, not from the envelope, so text
        // typed but not saved survives a rebuild such as a change of theme.
        title->setText(m_model->draftTitle());
        signer->setText(m_model->draftSigner());
        email->setText(m_model->draftEmail());
        body->setPlainText(m_model->draftBody());
        // Title and text ask for the save button's state again at each change; signer and email
        // are just stored. textEdited reports typing and not setText(), so filling the field above
        // sends nothing back.
        connect(title, &QLineEdit::textEdited, m_model, [this](const QString& v) { m_model->setDraftTitle(v); refreshBusy(); });
        connect(signer, &QLineEdit::textEdited, m_model, &PlazaDocumentsDeskModel::setDraftSigner);
        connect(email, &QLineEdit::textEdited, m_model, &PlazaDocumentsDeskModel::setDraftEmail);
        connect(body, &QPlainTextEdit::textChanged, m_model, [this, body] {
            // QPlainTextEdit has no signal for typing alone, so textChanged is used and a text the
            // model already holds is ignored.
            if (body->toPlainText() == m_model->draftBody()) return;
            m_model->setDraftBody(body->toPlainText());
            refreshBusy();
        });
        f->addWidget(title);
        f->addWidget(signer);
        f->addWidget(email);
        f->addWidget(body);
        auto* actions = new QHBoxLayout;
        auto* saving = new PlazaInlineProgress(QStringLiteral("Saving…"), form);
        m_shownWhileBusy.push_back(saving);
        actions->addWidget(saving);
        actions->addStretch(1);
        auto* save = new PlazaButton(QStringLiteral("Save draft"), buttonStyle(PlazaButtonStyle::Variant::primary), form);
        // The focus is noted first, because save() turns the desk busy and disables this button.
        connect(save, &QPushButton::clicked, m_model, [this] {
            startWrite(m_saveButton);
            m_model->save();
        });
        m_saveButton = save;
        actions->addWidget(save);
        f->addLayout(actions);
        column->addWidget(card(form, 16, columnBox));
        column->addStretch(1);
        // The form takes the place of the details, the signing actions and the readable text, so a
        // draft cannot be sent from this page into a signing link while it is being edited.
        return page;
    }

    if (e.declined_reason && !e.declined_reason->isEmpty())
        column->addWidget(plazaFittedBanner(new PlazaBanner(PlazaTone::destructive, {}, QStringLiteral("Declined: ") + *e.declined_reason,
                                                            QStringLiteral("exclamationmark.triangle.fill"), {},
                                                            QStringLiteral("Try again"), columnBox)));
    auto* details = new QWidget(columnBox);
    auto* d = new QVBoxLayout(details);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(10);
    const QString notSet = QStringLiteral("Not set");
    d->addWidget(new PlazaDetailRow(QStringLiteral("Signer"), e.signer_name.isEmpty() ? notSet : e.signer_name, details));
    d->addWidget(new PlazaDetailRow(QStringLiteral("Email"), e.signer_email.isEmpty() ? notSet : e.signer_email, details));
    // An amount of zero is shown, since the test is for presence. A missing one has no row, unlike
    // signer and email, which say "Not set".
    if (e.value) d->addWidget(new PlazaDetailRow(QStringLiteral("Value"), plazaMoneyText(*e.value), details));
    column->addWidget(card(details, 16, columnBox));

    // This is the link as the model allows it, https only, so an envelope can carry a link and
    // still show no buttons for it.
    const std::optional<QUrl> link = m_model->signingLink();
    if (draft || link) {
        auto* actions = new QHBoxLayout;
        actions->setSpacing(10);
        if (draft) {
            auto* create = new PlazaButton(QStringLiteral("Create signing link"), QStringLiteral("signature"),
                                           buttonStyle(PlazaButtonStyle::Variant::primary), columnBox);
            connect(create, &QPushButton::clicked, this, &NativeDocumentsView::confirmSend);
            m_sendButton = create;
            actions->addWidget(create);
        }
        if (link) {
            auto* review = new PlazaButton(QStringLiteral("Review signing page"), QStringLiteral("arrow.up.right.square"),
                                           buttonStyle(PlazaButtonStyle::Variant::outline), columnBox);
            // Qt may read tooltip text as rich text, so the address goes through the plain-text
            // helper to appear as written.
            review->setToolTip(plaza::ui::plainToolTip(link->toString()));
            connect(review, &QPushButton::clicked, m_model, &PlazaDocumentsDeskModel::openSigningLink);
            auto* copy = new PlazaButton(QStringLiteral("Copy link"), QStringLiteral("link"),
                                         buttonStyle(PlazaButtonStyle::Variant::outline), columnBox);
            connect(copy, &QPushButton::clicked, m_model, &PlazaDocumentsDeskModel::copySigningLink);
            actions->addWidget(review);
            actions->addWidget(copy);
            // A draft keeps "Edit draft" as its resting place. Otherwise it is "Copy link", and
            // with no link the document text further down.
            if (!m_restingFocus) m_restingFocus = copy;
        }
        auto* working = new PlazaInlineProgress(QStringLiteral("Working…"), columnBox);
        // refreshBusy() shows this line for any write on the desk, not just for creating a link.
        m_shownWhileBusy.push_back(working);
        actions->addWidget(working);
        actions->addStretch(1);
        column->addLayout(actions);
    }
    column->addWidget(new PlazaSectionHeader(QStringLiteral("Document"), {}, columnBox));
    PlazaLabel* text = selectableText(e.body, columnBox);
    if (!m_restingFocus) m_restingFocus = text;
    column->addWidget(card(text, 20, columnBox));
    column->addStretch(1);
    return page;
}

QWidget* NativeDocumentsView::buildLegacy(const PlazaLegacyDocument& doc) {
    const ColumnPage shell = columnPage();
    QWidget* page = shell.page;
    QWidget* columnBox = shell.box;
    QVBoxLayout* column = shell.column;
    column->addWidget(buildGoogleSection(doc.id, columnBox));
    column->addWidget(buildHeading(doc.title, doc.kind, doc.status, doc.client_name.value_or(QString()), columnBox));
    // An empty body gets a muted sentence in the card instead of a blank box.
    QWidget* text = doc.body.isEmpty()
                        ? static_cast<QWidget*>(new PlazaLabel(QStringLiteral("This document has no text."),
                                                               PlazaTokens::Typeface::system(13),
                                                               PlazaTokens::mutedForeground, columnBox))
                        : selectableText(doc.body, columnBox);
    column->addWidget(card(text, 20, columnBox));
    column->addStretch(1);
    return page;
}

// ---- sheets and the confirmation

void NativeDocumentsView::openNewDocument() {
    // One sheet at a time. The sheet deletes itself on closing, so m_newSheet has to read null
    // afterwards for the next one to open.
    if (m_newSheet) return;
    auto* sheet = new NativeNewDocumentSheet(*m_model, this);
    m_newSheet = sheet;
    sheet->open();
}

void NativeDocumentsView::openProposal() {
    // A finished proposal goes to proposalCreated(), which reloads the hub before selecting it, so
    // the new document is in the list when it is shown.
    plazaOpenBuiltSheet(this, m_sheets.proposal, m_api, m_signedOut, m_proposalSheet,
                        [this](const QString& id) { m_model->proposalCreated(id); });
}

void NativeDocumentsView::confirmSend() {
    // Asked again here because the button's state dates from the last refresh; it also stops a
    // second dialog.
    if (m_confirm || !m_model->envelope() || !m_model->canSend()) return;
    // The confirmation acts on the document it was opened for; it closes when another one is
    // shown meanwhile.
    const QString id = m_model->envelope()->id;
    // The answer comes later, when the view may already be gone, so the handler checks a guarded
    // pointer before touching it.
    QPointer<NativeDocumentsView> self(this);
    m_confirm = PlazaDialog::confirm(
        this,
        PlazaConfirmation{QStringLiteral("Create a signing link?"),
                          QStringLiteral("This locks the document content and allows the client to sign. "
                                         "Review the title, signer and text first."),
                          QStringLiteral("Create signing link"), PlazaConfirmation::Kind::irreversible},
        [self, id] {
            if (!self) return;
            // The focus is still in the dialog, so the signing-link button is named as the place
            // to return to.
            self->startWrite(self->m_sendButton);
            self->m_model->send(id);
        });
    m_confirmFor = id;
}

// ---- the new-document sheet

NativeNewDocumentSheet::NativeNewDocumentSheet(PlazaDocumentsDeskModel& model, QWidget* parent)
    : QDialog(parent), m_model(model) {
    // The entries are kept in the desk's model, not in the sheet, so closing the sheet and opening
    // it again brings back what was typed.
    setWindowTitle(QStringLiteral("New document"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(500);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(15);
    auto* heading = new PlazaLabel(QStringLiteral("New document"), PlazaTokens::Typeface::system(22, QFont::Bold),
                                   PlazaTokens::foreground, this);
    heading->setHeading(true);
    column->addWidget(heading);
    auto* templateRow = new QHBoxLayout;
    auto* templateLabel = new PlazaLabel(QStringLiteral("Template"), PlazaTokens::Typeface::body(), PlazaTokens::foreground, this);
    m_template = new QComboBox(this);
    m_template->setAccessibleName(QStringLiteral("Template"));
    templateLabel->setBuddy(m_template);
    templateRow->addWidget(templateLabel, 0, Qt::AlignVCenter);
    templateRow->addWidget(m_template, 1);
    column->addLayout(templateRow);
    m_description = new PlazaLabel({}, PlazaTokens::Typeface::system(12), PlazaTokens::mutedForeground, this);
    m_description->setWordWrap(true);
    column->addWidget(m_description);
    m_title = deskTextField(QStringLiteral("Title"), this);
    m_signer = deskTextField(QStringLiteral("Signer name"), this);
    m_email = deskTextField(QStringLiteral("Signer email"), this);
    m_clientQuery = deskTextField(QStringLiteral("Search an existing client"), this);
    column->addWidget(m_title);
    column->addWidget(m_signer);
    column->addWidget(m_email);
    column->addWidget(m_clientQuery);
    m_clientRow = new QWidget(this);
    auto* clientRow = new QHBoxLayout(m_clientRow);
    clientRow->setContentsMargins(0, 0, 0, 0);
    auto* clientLabel = new PlazaLabel(QStringLiteral("Client"), PlazaTokens::Typeface::body(), PlazaTokens::foreground, m_clientRow);
    m_client = new QComboBox(m_clientRow);
    m_client->setAccessibleName(QStringLiteral("Client"));
    clientLabel->setBuddy(m_client);
    clientRow->addWidget(clientLabel, 0, Qt::AlignVCenter);
    clientRow->addWidget(m_client, 1);
    column->addWidget(m_clientRow);
    const PlazaDraftSheetFoot foot = plazaAddDraftSheetFoot(this, column);
    m_errorRow = foot.errorRow;
    m_errorText = foot.errorText;
    m_progress = foot.progress;
    m_open = foot.open;
    m_create = foot.create;

    m_title->setText(model.newTitle());
    m_signer->setText(model.newSigner());
    m_email->setText(model.newEmail());
    m_clientQuery->setText(model.clientQuery());
    // textEdited is not sent by setText(), so refresh() can write the model's values into the
    // fields without calling the setters again.
    connect(m_title, &QLineEdit::textEdited, &m_model, &PlazaDocumentsDeskModel::setNewTitle);
    connect(m_signer, &QLineEdit::textEdited, &m_model, &PlazaDocumentsDeskModel::setNewSigner);
    connect(m_email, &QLineEdit::textEdited, &m_model, &PlazaDocumentsDeskModel::setNewEmail);
    connect(m_clientQuery, &QLineEdit::textEdited, &m_model, &PlazaDocumentsDeskModel::setClientQuery);
    PlazaDocumentsDeskModel* m = &m_model;
    // The client search runs on Return, not at each letter; typing just stores the query.
    connect(m_clientQuery, &QLineEdit::returnPressed, this, [m] { m->searchClients(); });
    // A QDialog can pass Return on to its default button, so the key has to stay with this field,
    // or a search could also start a create.
    plazaKeepReturn(m_clientQuery);
    // `activated` reports a choice made by the user. Clearing and refilling the list does not send
    // it, so refreshTemplates() cannot overwrite the model's template with an empty id.
    connect(m_template, &QComboBox::activated, this, [this](int i) { m_model.setTemplateID(m_template->itemData(i).toString()); });
    connect(m_client, &QComboBox::activated, this, [this](int i) { m_model.setClientID(m_client->itemData(i).toString()); });
    connect(m_create, &QPushButton::clicked, this, [m] { m->create(); });
    // The user leaves the sheet for the draft a read found.
    connect(m_open, &QPushButton::clicked, this, [this, m] {
        m->openFound();
        close();
    });
    // Both signals are needed: formChanged covers the fields, while busy, errors and a found draft
    // arrive with detailChanged.
    connect(&m_model, &PlazaDocumentsDeskModel::formChanged, this, &NativeNewDocumentSheet::refresh);
    connect(&m_model, &PlazaDocumentsDeskModel::detailChanged, this, &NativeNewDocumentSheet::refresh);
    connect(&m_model, &PlazaDocumentsDeskModel::listChanged, this, &NativeNewDocumentSheet::refreshTemplates);
    connect(&m_model, &PlazaDocumentsDeskModel::clientsChanged, this, &NativeNewDocumentSheet::refreshClients);
    onThemeChange(this, [this] {
        setStyleSheet(fieldStyleSheet());
        update();
    });
    // The lists are filled before the last refresh(), which looks up the chosen template among
    // their rows.
    refreshTemplates();
    refreshClients();
    refresh();
}

void NativeNewDocumentSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PlazaTokens::popover.current());
}

void NativeNewDocumentSheet::refreshTemplates() {
    m_template->clear();
    m_template->addItem(QStringLiteral("Choose a template"), QString());
    for (const PlazaDocumentTemplate& t : m_model.offeredTemplates()) m_template->addItem(t.name, t.id);
    // An id that is no longer offered gives -1, raised to 0, the "Choose a template" row. The
    // model's own id is left as it is.
    m_template->setCurrentIndex(std::max(0, m_template->findData(m_model.templateID())));
    refresh();
}

void NativeNewDocumentSheet::refreshClients() {
    m_client->clear();
    m_client->addItem(QStringLiteral("No client"), QString());
    for (const PlazaClientSearchHit& hit : m_model.clients())
        m_client->addItem(hit.name + QStringLiteral(" · ") + hit.board, hit.id);
    // A chosen client missing from the new hits shows as "No client" here; the model's client id
    // is not changed by this.
    m_client->setCurrentIndex(std::max(0, m_client->findData(m_model.clientID())));
    // With no hits there is nothing to choose, so the whole row is hidden. The sheet's width is
    // fixed, so adjustSize() changes its height.
    m_clientRow->setVisible(!m_model.clients().isEmpty());
    adjustSize();
}

// Runs after each letter typed as well as after busy and error changes, so it has to be cheap to
// repeat and must not disturb the field being typed in.
void NativeNewDocumentSheet::refresh() {
    const int t = m_template->findData(m_model.templateID());
    // An id the list does not hold gives -1 and leaves the box as it stands; refreshTemplates()
    // settles that case when the hub changes.
    if (t >= 0 && t != m_template->currentIndex()) m_template->setCurrentIndex(t);
    // An empty id, for example after a finished create has cleared the form, puts the box back on
    // its first row.
    if (m_model.templateID().isEmpty() && m_template->currentIndex() != 0) m_template->setCurrentIndex(0);
    const std::optional<PlazaDocumentTemplate> chosen = m_model.chosenTemplate();
    m_description->setText(chosen ? chosen->description : QString());
    m_description->setVisible(chosen.has_value());
    // Each field is written only when it differs. Without the test, setText() would move the caret
    // to the end whenever the user types in the middle of a word.
    if (m_title->text() != m_model.newTitle()) m_title->setText(m_model.newTitle());
    if (m_signer->text() != m_model.newSigner()) m_signer->setText(m_model.newSigner());
    if (m_email->text() != m_model.newEmail()) m_email->setText(m_model.newEmail());
    if (m_clientQuery->text() != m_model.clientQuery()) m_clientQuery->setText(m_model.clientQuery());
    m_create->setEnabled(m_model.canCreate());
    m_progress->setVisible(m_model.isBusy());
    // The desk's last failure, else the notice of a create of this template whose answer was lost,
    // else what the read after such a create told.
    QString line = !m_model.error().isEmpty() ? m_model.error() : m_model.heldCreateNotice();
    // A single line serves three messages, so an error hides a held notice, and that one hides
    // what a read told.
    if (line.isEmpty()) line = m_model.createNotice();
    m_errorText->setText(line);
    m_errorRow->setVisible(!line.isEmpty());
    // Shown for a draft that was found, whether or not there is a message to go with it.
    m_open->setVisible(m_model.found().has_value());
    adjustSize();
}
