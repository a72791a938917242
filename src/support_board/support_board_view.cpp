/*
 * Lays out the support board page and keeps it in step with its model. User actions go to the
 * model or open a sheet; the model's signals, wired in the view's constructor, call refresh
 * methods that read the model again and update the widgets. The page stacks its panes and builds
 * the Posts, Clients, Recurring and Websites panes when their tab is first shown with a board
 * loaded, so refresh code can run before a pane exists. Small helpers for labels, sheets,
 * splitters, focus order and dropdowns come first.
 */
#include "support_board/support_board_view.h"

#include "design/icons.h"
#include "design/pane_parts.h"
#include "design/plain_text.h"
#include "platform/desktop_seams.h"
#include "platform/platform.h"
#include "support_board/support_board_view_parts.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QSplitter>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace PlazaSupportUI;

namespace PlazaSupportUI {

// The plain text format keeps Qt from guessing rich text, so a title such as "<b>x</b>" shows its
// tags as typed.
PlazaLabel* label(const QString& text, const QFont& font, const PlazaColor& color, QWidget* parent) {
    auto* l = new PlazaLabel(text, font, color, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}
PlazaLabel* caption(const QString& text, QWidget* parent) {
    return label(text, PlazaTokens::Typeface::small(), PlazaVisualStyle::muted, parent);
}
// Qt reads an ampersand in button text as a shortcut marker, so the title goes through menuText
// first.
PlazaButton* button(const QString& title, PlazaButtonStyle::Variant variant, PlazaButtonStyle::Size size,
                    QWidget* parent) {
    return new PlazaButton(menuText(title), PlazaButtonStyle{variant, size}, parent);
}
// Returns the dialog without showing it and writes its layout through `layout`, which must not be
// null. The title is already the first row, so callers add their content below it. The dialog
// deletes itself when closed, so a pointer kept past that point dangles.
QDialog* sheet(QWidget* parent, const QString& title, int width, QVBoxLayout** layout) {
    auto* d = new QDialog(parent);
    d->setWindowTitle(title);
    d->setWindowModality(Qt::WindowModal);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setFixedWidth(width);
    auto* v = new QVBoxLayout(d);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(14);
    v->addWidget(label(title, PlazaTokens::Typeface::dialogTitle(), PlazaVisualStyle::ink, d));
    *layout = v;
    return d;
}
namespace {
// A one-pixel rule in the line colour of the current appearance.
class Rule : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // The colour is resolved at each paint, so a repaint is enough to follow a change of
    // appearance.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), PlazaVisualStyle::line.resolve(PlazaTheme::instance().resolution()));
    }
};
}  // namespace

QFrame* divider(QWidget* parent) {
    auto* line = new Rule(parent);
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}
PlazaStatusPill* pill(const QString& text, PlazaPillTone tone, QWidget* parent) {
    return new PlazaStatusPill(text, tone, parent);
}
// Puts the widgets below `root` that take Tab focus right after `anchor`, in the order of the
// object tree and not by their place on screen. Each link starts from the widget linked before it:
// with fields a and b the chain becomes anchor, a, b. A null argument leaves the chain as it was.
void chainAfter(QWidget* anchor, QWidget* root) {
    if (!anchor || !root) return;
    QWidget* previous = anchor;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Separate windows are skipped because a Tab chain cannot cross from one window to
        // another.
        if (!(w->focusPolicy() & Qt::TabFocus) || w->isWindow()) continue;
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

QString menuText(const QString& text) { return plaza::ui::literalText(text); }

}  // namespace PlazaSupportUI

namespace {

// One of the board's tab buttons: the title and symbol in a rounded rectangle 34 high, the
// chosen one on the primary fill with its foreground, the others on the card fill with a thin
// outline; the focus ring shows for the keyboard only, so a tab left by a click keeps none.
class SupportTab : public PlazaIconTab {
public:
    SupportTab(const QString& title, const QString& symbol, QWidget* parent) : PlazaIconTab(title, symbol, false, parent), m_symbol(symbol) {
        setFixedHeight(34);
        setFocusPolicy(Qt::StrongFocus);
    }
    // Measured with the heavier font of the chosen state whether or not the tab is chosen, so
    // selecting a tab does not shift its neighbours. A title 40 wide gives 12 + 15 + 6 + 40 + 12 =
    // 85.
    QSize sizeHint() const override {
        return {12 + 15 + 6 + plaza::ui::textWidth(tabFont(true), text()) + 12, 34};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-pixel outline on whole pixels; without it
        // antialiasing would spread the line over two.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool chosen = isSelected();
        QColor fill = (chosen ? PlazaTokens::primary : PlazaTokens::card).current();
        // Hover changes the fill of unselected tabs alone; the chosen tab keeps the primary fill
        // under the pointer.
        if (!chosen && isHovered()) fill = PlazaTokens::accent.current();
        plaza::ui::paintRoundedBox(&p, box, 10, fill, chosen ? QColor() : PlazaVisualStyle::line.current(), 1);
        if (m_keyboardFocus && hasFocus()) plaza::ui::paintFocusRing(&p, box, 10);
        const QColor fg = (chosen ? PlazaTokens::primaryForeground : PlazaTokens::foreground).current();
        PlazaIcons::paint(&p, QRectF(12, (height() - 15) / 2.0, 15, 15), m_symbol, fg);
        p.setFont(tabFont(chosen));
        p.setPen(fg);
        // The right margin is 8 here against 12 in sizeHint, which leaves 4 spare pixels: at the
        // hinted width of 85 a 40 wide title gets 85 - 33 - 8 = 44.
        p.drawText(QRectF(12 + 15 + 6, 0, width() - 12 - 15 - 6 - 8, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   text());
    }
    // The reason for the focus change decides whether the ring shows. Tab, Shift+Tab and shortcuts
    // turn it on; a click, a plain setFocus() call or the window becoming active again leave it
    // off.
    void focusInEvent(QFocusEvent* event) override {
        m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                          event->reason() == Qt::ShortcutFocusReason;
        PlazaIconTab::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        m_keyboardFocus = false;
        PlazaIconTab::focusOutEvent(event);
    }
    // A tab that already has the focus gets no new focus event when clicked, so a ring left from
    // the keyboard has to be cleared here.
    void mousePressEvent(QMouseEvent* event) override {
        m_keyboardFocus = false;
        PlazaIconTab::mousePressEvent(event);
    }
    // Limits clicks to the painted shape: a press in a corner outside the 10 pixel rounding does
    // not count.
    bool hitButton(const QPoint& pos) const override { return plaza::ui::roundedRect(QRectF(rect()), 10).contains(pos); }

private:
    static QFont tabFont(bool chosen) { return PlazaTokens::Typeface::system(13, chosen ? QFont::DemiBold : QFont::Medium); }
    // Kept here because paintEvent draws the symbol itself.
    QString m_symbol;
    bool m_keyboardFocus = false;
};

}  // namespace

// Wraps `content` in a vertically scrolling page and takes ownership of it through setWidget. The
// content follows the viewport's width, and since the horizontal bar is off, whatever is wider
// than the viewport is cut off; the `arrange` callback is the place to adapt the layout to the
// width.
PlazaSupportPage::PlazaSupportPage(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(content);
    // This must come after setWidget, which turns the content's background filling on.
    content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    plaza::ui::styleScrollBars(this);
}

// For a scroll area this event carries the size of the viewport, not of the whole frame. `arrange`
// runs before the base class so that changes it makes to minimum sizes are in place when the base
// handles the resize.
void PlazaSupportPage::resizeEvent(QResizeEvent* event) {
    if (arrange) arrange(event->size().width());
    QScrollArea::resizeEvent(event);
}

// Stacks the two halves when `width` cannot hold both minimum widths, the handle and 4 spare
// pixels, and otherwise puts them side by side. With minimums of 300 and 400 and a handle of 1 the
// limit is 705: a width of 704 stacks, 705 does not. The minimum widths must be set on the widgets
// beforehand, as size hints are not consulted.
void plazaSupportArrangeSplit(QSplitter* split, int width, int firstHeight, int secondHeight) {
    if (!split || split->count() < 2) return;
    QWidget* first = split->widget(0);
    QWidget* second = split->widget(1);
    const int sideBySide = first->minimumWidth() + second->minimumWidth() + split->handleWidth() + 4;
    const Qt::Orientation wanted = width < sideBySide ? Qt::Vertical : Qt::Horizontal;
    // Leaving early while the orientation stays the same keeps sizes the user dragged. It also
    // means the minimum heights are applied on a change of orientation and not on every call.
    if (split->orientation() == wanted) return;
    split->setOrientation(wanted);
    const bool stacked = wanted == Qt::Vertical;
    // The minimum heights hold only while stacked; side by side they drop to 0 so that they don't
    // force the row's height.
    first->setMinimumHeight(stacked ? firstHeight : 0);
    second->setMinimumHeight(stacked ? secondHeight : 0);
    // QSplitter treats these as relative weights, so 1 and 1 ask for equal shares, within the
    // minimum sizes.
    split->setSizes({1, 1});
}

// Shares the width of a side-by-side split; a stacked one is left alone. The second half asks for
// half the room or kPlazaSupportDetailRoom, whichever is more, but yields to the first half's
// minimum and never goes below its own. If that constant were 400, with minimums of 300 and 250, a
// room of 1000 would give 500 and 500, and a room of 600 would give 300 and 300.
void plazaSupportShareSplit(QSplitter* split, int width) {
    if (!split || split->count() < 2 || split->orientation() != Qt::Horizontal) return;
    const int room = width - split->handleWidth();
    const int first = split->widget(0)->minimumWidth();
    const int second = qMax(split->widget(1)->minimumWidth(), qMin(qMax(room / 2, kPlazaSupportDetailRoom), room - first));
    // When the room is below both minimums together, the two sizes add up to more than it, and
    // QSplitter scales them to what it has.
    split->setSizes({qMax(first, room - second), second});
}

// Opens the menu 2 pixels below the anchor's lower left corner. popup() returns at once, so code
// after this call runs while the menu is still open.
void plazaSupportPopup(QMenu* menu, QWidget* anchor) {
    if (!menu || !anchor) return;
    menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 2)));
}

// ---- picker

PlazaSupportPicker::PlazaSupportPicker(const QString& name, QWidget* parent)
    : PlazaButton(QString(), PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small}, parent),
      m_name(name),
      m_menu(new QMenu(this)) {
    setAccessibleName(name);
    setToolTip(plaza::ui::plainToolTip(name));
    m_menu->setAccessibleName(name);
    plaza::ui::onThemeChange(m_menu, [this] { styleMenu(); });
    connect(this, &QAbstractButton::clicked, this, &PlazaSupportPicker::openMenu);
    // The board's element gains the menu while it is open, and loses it when it goes.
    const auto reorder = [this] {
        // Sends the change to the nearest board above the picker; a picker with no board among its
        // ancestors sends nothing.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (qobject_cast<NativeSupportView*>(w)) {
                QAccessibleEvent changed(w, QAccessible::ObjectReorder);
                QAccessible::updateAccessibility(&changed);
                return;
            }
    };
    // aboutToShow and aboutToHide fire before the menu's visibility changes. The queued connection
    // delays the event until control is back in the event loop, so a reader that asks then finds
    // the new state.
    connect(m_menu, &QMenu::aboutToShow, this, reorder, Qt::QueuedConnection);
    connect(m_menu, &QMenu::aboutToHide, this, reorder, Qt::QueuedConnection);
}

// Runs on a theme change and again whenever openMenu has refilled the menu, because both the style
// sheet and the check mark icons hold fixed colours that don't follow the theme by themselves.
void PlazaSupportPicker::styleMenu() {
    // The HexArgb form keeps a token's transparency: half-transparent red becomes #80ff0000.
    const auto css = [](const PlazaColor& token) { return token.current().name(QColor::HexArgb); };
    // The built-in check indicator is shrunk to nothing, since the chosen row is marked through
    // its icon instead.
    m_menu->setStyleSheet(
        QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; padding: 4px; }"
                       "QMenu::item { background: transparent; padding: 5px 16px 5px 8px; border-radius: 6px; }"
                       "QMenu::item:selected { background: %4; color: %5; }"
                       "QMenu::item:disabled { color: %6; }"
                       "QMenu::indicator { width: 0; height: 0; border: none; image: none; }"
                       "QMenu::icon { padding-left: 8px; }"
                       "QMenu::icon:checked { background: transparent; border: none; }")
            .arg(css(PlazaTokens::popover), css(PlazaTokens::foreground), css(PlazaTokens::border),
                 css(PlazaTokens::secondary), css(PlazaTokens::secondaryForeground), css(PlazaTokens::faint)));
    // The chosen value's mark is drawn in the ink of the appearance shown.
    for (QAction* a : m_menu->actions())
        a->setIcon(a->isChecked() ? PlazaIcons::icon(QStringLiteral("checkmark"), PlazaTokens::foreground) : QIcon());
}

// Runs setCurrent again so that a renamed option shows its new label. The current id is kept even
// if the new list lacks it.
void PlazaSupportPicker::setOptions(const QList<PlazaSupportOption>& options) {
    m_options = options;
    setCurrent(m_current);
}

// An id without an option is returned as its own label, so the picker still shows something for a
// value that is no longer offered. With duplicate ids the first option wins.
QString PlazaSupportPicker::labelOf(const QString& id) const {
    for (const PlazaSupportOption& o : m_options)
        if (o.id == id) return o.label;
    return id;
}

// Updates the display without calling onChosen, so a refresh from the model can set the value
// without being taken for a user's choice.
void PlazaSupportPicker::setCurrent(const QString& id) {
    m_current = id;
    const QString label = labelOf(id);
    // Two forms are kept: m_label is the raw text for measuring and painting, while the button's
    // own text is the menuText form.
    m_label = label;
    setText(PlazaSupportUI::menuText(label));
    setAccessibleDescription(label);
    updateGeometry();
    update();
}

// Refills the menu on each opening, so the rows and the check mark follow the latest options and
// current value.
void PlazaSupportPicker::openMenu() {
    m_menu->clear();
    QAction* current = nullptr;
    for (const PlazaSupportOption& o : m_options) {
        QAction* a = m_menu->addAction(PlazaSupportUI::menuText(o.label));
        a->setCheckable(true);
        a->setChecked(o.id == m_current);
        if (o.id == m_current) current = a;
        const QString id = o.id;
        // A choice is only reported. The picker keeps its old value until its owner calls
        // setCurrent, so a refused change needs no undo here. The id is copied because the option
        // list may be replaced while the menu is open.
        connect(a, &QAction::triggered, this, [this, id] {
            if (onChosen) onChosen(id);
        });
    }
    // Has to follow the filling, since the icons are set on the actions present at that moment.
    styleMenu();
    plazaSupportPopup(m_menu, this);
    // Highlights the current value once the menu is up, so the arrow keys start from it.
    if (current) m_menu->setActiveAction(current);
}

// The extra 18 covers the 11 pixel chevron, the 6 pixel gap before it and 1 spare. With a padding
// of 10 and a label 50 wide the hint is 88; paintEvent then puts the chevron at 67 and leaves 51
// for the text, so nothing is elided.
QSize PlazaSupportPicker::sizeHint() const {
    const PlazaButtonStyle s = buttonStyle();
    return {plaza::ui::textWidth(s.font(), m_label) + 2 * s.horizontalPadding() + 18, s.height()};
}

QSize PlazaSupportPicker::minimumSizeHint() const { return sizeHint(); }

void PlazaSupportPicker::focusInEvent(QFocusEvent* event) {
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                      event->reason() == Qt::ShortcutFocusReason;
    PlazaButton::focusInEvent(event);
}

void PlazaSupportPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const PlazaButtonStyle s = buttonStyle();
    const bool enabled = isEnabled();
    if (!enabled) p.setOpacity(0.5);
    const QRectF box = QRectF(rect());
    plaza::ui::paintRoundedBox(&p, box, 8, s.fill(enabled, isHovered(), isDown()).current(), s.border().current(), 1);
    if (m_keyboardFocus && hasFocus()) plaza::ui::paintFocusRing(&p, box, 8);
    const QColor fg = s.foreground().current();
    const QFontMetrics fm(s.font());
    const int pad = s.horizontalPadding();
    const QRectF chevron(width() - pad - 11, (height() - 11) / 2.0, 11, 11);
    p.setFont(s.font());
    p.setPen(fg);
    // The clamp to 0 covers a button narrower than its padding and chevron, where the text width
    // would otherwise be negative.
    p.drawText(QRectF(pad, 0, qMax(0.0, chevron.left() - 6 - pad), height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               fm.elidedText(m_label, Qt::ElideRight, int(qMax(0.0, chevron.left() - 6 - pad))));
    PlazaIcons::paint(&p, chevron, QStringLiteral("chevron.down"), fg);
}

// The model is a child of the view and lives as long as it does. The signals are connected before
// start() is called, so changes from the first load reach the refresh methods. m_work has to exist
// before buildFrame, which builds the Work tab.
NativeSupportView::NativeSupportView(PlazaAPI& api, std::function<void()> signedOut, Services services,
                                     PlazaSupportViewMemory memory, QWidget* parent)
    : QWidget(parent),
      m_model(new PlazaSupportBoardModel(api, std::move(signedOut), memory, this)),
      m_services(std::move(services)),
      m_work(std::make_unique<Work>()),
      m_focus(std::make_unique<plaza::ui::FocusKeeper>(this)) {
    // A menu one of the board's controls opens (a task's Status, its Priority) is found under
    // the board while it is open.
    plaza::ui::listOpenMenusUnder(staticMetaObject);
    setObjectName(QStringLiteral("supportBoard"));
    setAccessibleName(QStringLiteral("Support"));
    buildFrame();
    connect(m_model, &PlazaSupportBoardModel::tabChanged, this, [this] {
        refreshFrame();
        refreshPane();
        refreshPortals();
        reportTitle();
    });
    connect(m_model, &PlazaSupportBoardModel::errorChanged, this, [this] {
        refreshFrame();
        refreshPane();
    });
    connect(m_model, &PlazaSupportBoardModel::foundChanged, this, &NativeSupportView::refreshFrame);
    connect(m_model, &PlazaSupportBoardModel::boardChanged, this, [this] {
        refreshFrame();
        refreshPane();
        refreshViewBar();
        refreshToolbar();
        refreshChips();
        refreshDetail();
        refreshClients();
        refreshRecurring();
        refreshPortals();
    });
    connect(m_model, &PlazaSupportBoardModel::viewChanged, this, [this] {
        refreshFrame();
        refreshCalendar();
        refreshViewBar();
        refreshToolbar();
        refreshChips();
    });
    connect(m_model, &PlazaSupportBoardModel::rowsChanged, this, [this] {
        refreshRows();
        refreshCalendar();
        if (m_work->count) m_work->count->setText(PlazaSupportBoardModel::countText(m_model->visibleCount()));
    });
    connect(m_model, &PlazaSupportBoardModel::selectionChanged, this, [this] {
        syncSelection();
        refreshDetail();
    });
    connect(m_model, &PlazaSupportBoardModel::detailChanged, this, &NativeSupportView::refreshDetailSections);
    connect(m_model, &PlazaSupportBoardModel::calendarChanged, this, &NativeSupportView::refreshCalendar);
    // The order matters on both edges. Disabling a focused control makes Qt move the focus, so
    // writeStarted notes it before refreshBusy applies the rules; writeEnded comes after
    // refreshBusy because a control must be enabled again to take the focus back.
    connect(m_model, &PlazaSupportBoardModel::busyChanged, this, [this] {
        if (m_model->busy()) writeStarted();
        refreshBusy();
        if (!m_model->busy()) writeEnded();
    });
    connect(m_model, &PlazaSupportBoardModel::formsChanged, this, &NativeSupportView::refreshBusy);
    connect(m_model, &PlazaSupportBoardModel::heldChanged, this, [this] {
        refreshBusy();
        refreshPostDetail();
    });
    // This signal also comes for changes other than the busy state, so the last value seen is
    // compared to find the edges. For false, true, true, false the focus is held once, at the
    // second, and restored once, at the fourth.
    connect(m_model, &PlazaSupportBoardModel::postsChanged, this, [this] {
        const bool postBusy = m_model->postBusy();
        if (postBusy && !m_postBusy) writeStarted();
        refreshPosts();
        if (!postBusy && m_postBusy) writeEnded();
        m_postBusy = postBusy;
    });
    connect(m_model, &PlazaSupportBoardModel::clientChanged, this, &NativeSupportView::refreshClientDetail);
    plaza::ui::onThemeChange(this, [this] {
        // Colours come from the theme when painted; what was set once follows here.
        if (m_search) m_search->setStyleSheet(plaza::ui::fieldStyleSheet());
        refreshViewBar();
        refreshRows();
        refreshCalendar();
        refreshDetail();
        // Panes built on first show may not exist yet when the theme changes.
        if (m_postsPane) refreshPostDetail();
        if (m_clientsPane) refreshClientDetail();
        update();
    });
    refreshFrame();
    refreshPane();
}

// Defined here and not in the header, where Work and FocusKeeper are incomplete types that
// unique_ptr could not delete.
NativeSupportView::~NativeSupportView() = default;

void NativeSupportView::start(const QString& initialTab) {
    PlazaSupportBoardModel::spawn(m_model->start(initialTab));
    reportTitle();
}

void NativeSupportView::reportTitle() {
    if (!m_services.request) return;
    // The page shown is the tab in front, not the place the board was opened from.
    m_services.request->navigation.setPageTitle(m_model->tab());
}

// Remembers the focused control by name, because a refresh during the write may replace the widget
// itself. The object name is preferred over the accessible name; focus outside the board leaves
// the name empty, and then no fallback is looked up.
void NativeSupportView::writeStarted() {
    QWidget* focused = QApplication::focusWidget();
    m_focusName = focused && isAncestorOf(focused) ? (focused->objectName().isEmpty() ? focused->accessibleName()
                                                                                      : focused->objectName())
                                                   : QString();
    m_focus->hold();
}

void NativeSupportView::writeEnded() {
    // The control that started the write, when it is there and enabled again; else the field
    // the user typed into for it (a button stays disabled while its field is empty).
    static const QHash<QString, QString> fieldOf{{QStringLiteral("Post comment"), QStringLiteral("Add a comment")},
                                                 {QStringLiteral("Add subtask"), QStringLiteral("New subtask")},
                                                 {QStringLiteral("Log time"), QStringLiteral("Minutes")},
                                                 {QStringLiteral("Save note"), QStringLiteral("Client note")},
                                                 {QStringLiteral("timer"), QStringLiteral("timer")},
                                                 {QStringLiteral("I have read this post"), QStringLiteral("Approve and publish")}};
    QString fallbackName = fieldOf.value(m_focusName);
    // Comment buttons on posts carry their record in the name: "post-comment:42" leads to
    // "comment:42". section(':', 1) keeps everything after the first colon, so an id that contains
    // colons itself stays whole.
    if (m_focusName.startsWith(QLatin1String("post-comment:")))
        fallbackName = QStringLiteral("comment:") + m_focusName.section(u':', 1);
    QWidget* fallback = nullptr;
    if (!fallbackName.isEmpty())
        for (QWidget* w : findChildren<QWidget*>())
            if ((w->objectName() == fallbackName || w->accessibleName() == fallbackName) && w->isVisible() && w->isEnabled()) {
                fallback = w;
                break;
            }
    m_focus->restore(fallback);
}

// Empty until a board is loaded. Clients that are not writable or have no key are left out, since
// the key becomes the option's id.
QList<PlazaSupportOption> NativeSupportView::writableClientOptions() const {
    QList<PlazaSupportOption> out;
    if (const auto& board = m_model->board())
        for (const PlazaSupportClient& c : board->clients)
            if (c.writable && !c.key.isEmpty()) out.append({c.key, c.name});
    return out;
}

// Applies the rule at once and keeps it for refreshBusy. The rules run again on busyChanged,
// formsChanged and heldChanged, so a rule that reads other state goes stale until one of these
// comes.
void NativeSupportView::enableWhen(QWidget* control, std::function<bool()> rule) {
    control->setEnabled(rule());
    m_rules.append({control, std::move(rule)});
}

void NativeSupportView::refreshBusy() {
    // Runs backwards so that removing an entry does not shift those still to visit. With three
    // entries and the middle control destroyed, it visits 2, drops 1, then visits 0. The QPointer
    // turns null when its control is deleted, so the rule of a deleted control is not called.
    for (qsizetype i = m_rules.size() - 1; i >= 0; --i) {
        if (!m_rules.at(i).first) {
            m_rules.removeAt(i);
            continue;
        }
        m_rules.at(i).first->setEnabled(m_rules.at(i).second());
    }
}

// A supplied opener replaces the desktop's: if it reports failure, the system is not tried as
// well, and the notice appears.
void NativeSupportView::openLink(const QUrl& url) {
    bool opened = false;
    if (m_services.urlOpener) opened = m_services.urlOpener->open(url);
    else opened = QDesktopServices::openUrl(url);
    if (!opened && m_linkNotice) {
        m_linkNotice->setText(url.scheme() == QLatin1String("onepassword")
                                  ? QStringLiteral("No application on this computer opens 1Password links.")
                                  : QStringLiteral("No application on this computer opens this link."));
        m_linkNotice->show();
        // The notice is the timer's context object, so the call is dropped if the board is
        // destroyed within the six seconds.
        QTimer::singleShot(6000, m_linkNotice, &QWidget::hide);
    }
}

// ---- frame

void NativeSupportView::buildFrame() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* tabBar = new QWidget(this);
    tabBar->setObjectName(QStringLiteral("supportTabs"));
    m_tabRow = new QHBoxLayout(tabBar);
    m_tabRow->setContentsMargins(24, 11, 24, 11);
    m_tabRow->setSpacing(7);
    m_tabScroll = new PlazaSidewaysScroll(tabBar, this);
    root->addWidget(m_tabScroll);

    m_header = new PlazaPageHeader(QString(), QString(), QString(), this);
    auto* refresh = new PlazaButton(QStringLiteral("Refresh support"), QStringLiteral("arrow.clockwise"),
                                    PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::icon}, this);
    refresh->setToolTip(QStringLiteral("Refresh support"));
    refresh->setAccessibleName(QStringLiteral("Refresh support"));
    connect(refresh, &QPushButton::clicked, this, [this] { PlazaSupportBoardModel::spawn(m_model->load()); });
    m_refreshButton = refresh;
    auto* newTask = new PlazaButton(QStringLiteral("New task"), QStringLiteral("plus"),
                                    PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::small}, this);
    connect(newTask, &QPushButton::clicked, this, &NativeSupportView::openNewTask);
    m_newTaskButton = newTask;
    m_header->addAction(refresh);
    m_header->addAction(newTask);
    root->addWidget(m_header);

    m_banner = new PlazaErrorBanner(QString(), [this] { PlazaSupportBoardModel::spawn(m_model->load()); }, this);
    root->addWidget(m_banner);
    // A record a create with a lost answer made, found by a read: offered, not opened.
    m_foundRow = new QWidget(this);
    auto* foundPadding = new QHBoxLayout(m_foundRow);
    foundPadding->setContentsMargins(24, 8, 24, 8);
    m_foundBanner = new PlazaBanner(PlazaTone::success, QString(), QString(), QString(), [this] { m_model->openFound(); },
                                    QStringLiteral("Open"), m_foundRow);
    m_foundBanner->setObjectName(QStringLiteral("found"));
    foundPadding->addWidget(m_foundBanner);
    m_foundRow->hide();
    root->addWidget(m_foundRow);
    m_linkNotice = label(QString(), PlazaTokens::Typeface::small(), PlazaVisualStyle::warn, this);
    m_linkNotice->setContentsMargins(24, 4, 24, 4);
    m_linkNotice->hide();
    root->addWidget(m_linkNotice);

    m_panes = new QStackedWidget(this);
    m_loadingPane = new PlazaLoadingState(QStringLiteral("Loading support…"), m_panes);
    m_failurePane = new PlazaEmptyState(QStringLiteral("Support didn't load"), QStringLiteral("wifi.exclamationmark"),
                                        QStringLiteral("Check your connection, then try again."),
                                        QStringLiteral("Try again"),
                                        [this] { PlazaSupportBoardModel::spawn(m_model->load()); }, m_panes);
    m_panes->addWidget(m_loadingPane);
    m_panes->addWidget(m_failurePane);
    // The Work tab now; the other tabs' panes when they are first shown.
    buildWork();
    // Starts as an empty host; refreshPortals puts the portals pane or a placeholder in it when
    // that tab comes to the front.
    m_portalsHost = new QWidget(m_panes);
    m_portalsHost->setObjectName(QStringLiteral("portalsHost"));
    auto* portalsLayout = new QVBoxLayout(m_portalsHost);
    portalsLayout->setContentsMargins(0, 0, 0, 0);
    m_panes->addWidget(m_portalsHost);
    root->addWidget(m_panes, 1);
}

// Brings the tab row, header and banners in line with the model. It can be called at any time once
// the frame is built, and runs on resizes too, so it avoids rebuilding what has not changed.
void NativeSupportView::refreshFrame() {
    // Tab buttons, rebuilt only when the offered set or the selection changes.
    const QStringList buttons = m_model->tabButtons();
    QStringList shown;
    for (int i = 0; i < m_tabRow->count(); ++i)
        if (auto* w = qobject_cast<PlazaIconTab*>(m_tabRow->itemAt(i)->widget())) shown << w->text();
    // A change in the offered names or their order rebuilds the row. A change of selection alone
    // does not: the loop further down restyles the existing buttons, which keeps their focus.
    if (shown != buttons) {
        // takeAt hands over the layout item but leaves its widget alive, so the two are disposed
        // of separately. The trailing stretch has no widget, so plazaSupportDiscard gets a null
        // pointer for it.
        while (QLayoutItem* item = m_tabRow->takeAt(0)) {
            plazaSupportDiscard(item->widget());
            delete item;
        }
        static const QHash<QString, QString> symbols{{"Work", "checklist"},       {"Posts", "text.badge.checkmark"},
                                                     {"Clients", "person.2"},     {"Recurring", "repeat"},
                                                     {"Websites", "globe"},       {"Portals", "rectangle.on.rectangle"}};
        for (const QString& name : buttons) {
            // A tab name missing from the table gets an empty symbol.
            auto* tab = new SupportTab(name, symbols.value(name), this);
            connect(tab, &QAbstractButton::clicked, this, [this, name] { m_model->setTab(name); });
            m_tabRow->addWidget(tab);
        }
        m_tabRow->addStretch(1);
        // The tabs come first in the focus chain, before the header's buttons.
        QWidget* previous = nullptr;
        for (int i = 0; i < m_tabRow->count(); ++i)
            if (QWidget* w = m_tabRow->itemAt(i)->widget()) {
                if (previous) QWidget::setTabOrder(previous, w);
                previous = w;
            }
        if (previous) QWidget::setTabOrder(previous, m_refreshButton);
        orderTabChain();
    }
    for (int i = 0; i < m_tabRow->count(); ++i)
        if (auto* w = qobject_cast<PlazaIconTab*>(m_tabRow->itemAt(i)->widget())) {
            const bool selected = w->text() == m_model->tab();
            w->setSelected(selected);
            plaza::ui::setAccessibleSelected(w, selected);
            // The current tab stays in sight when the row is wider than the window.
            if (selected) m_tabScroll->keepInView(w);
        }
    m_header->setTitle(m_model->headerTitle());
    m_header->setDescription(m_model->headerSubtitle());
    const bool portals = m_model->tab() == QLatin1String("Portals");
    m_refreshButton->setVisible(!portals);
    m_newTaskButton->setVisible(m_model->tab() == QLatin1String("Work"));
    m_banner->setMessage(m_model->error());
    // On the Portals tab an error stays in the model but is not shown; it appears again when
    // another tab comes to the front.
    m_banner->setVisible(!m_model->error().isEmpty() && !portals);
    const auto& found = m_model->found();
    m_foundBanner->setMessage(found ? found->text : QString());
    m_foundRow->setVisible(found.has_value() && !portals);
}

// The frame is refreshed after the resize so that the selected tab is scrolled back into view at
// the new width.
void NativeSupportView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refreshFrame();
}

// Chooses the pane in order of precedence. Portals needs no board; a loaded board wins over an
// error, so a failed reload leaves the old content up under the banner; the failure pane needs an
// error and no board; otherwise the loading pane stays.
void NativeSupportView::refreshPane() {
    // A pane shown inside its page (a scrolling wrapper) is brought to the front as that page.
    const auto page = [](QWidget* pane) -> QWidget* {
        for (QWidget* w = pane; w; w = w->parentWidget())
            if (dynamic_cast<PlazaSupportPage*>(w)) return w;
        return pane;
    };
    const QString& tab = m_model->tab();
    QWidget* pane = m_loadingPane;
    if (tab == QLatin1String("Portals")) pane = m_portalsHost;
    else if (m_model->board()) {
        // Must come before the pane pointers are read, since it creates the pane on first use. A
        // tab name not listed below falls back to the Work pane.
        buildPane(tab);
        if (tab == QLatin1String("Posts")) pane = m_postsPane;
        else if (tab == QLatin1String("Clients")) pane = m_clientsPane;
        else if (tab == QLatin1String("Recurring")) pane = m_recurringPane;
        else if (tab == QLatin1String("Websites")) pane = m_websitesPane;
        else pane = m_workPane;
    } else if (!m_model->error().isEmpty()) {
        pane = m_failurePane;
    }
    // A stacked widget switches only to its direct pages, so a pane inside a scrolling page has to
    // be swapped for that page first.
    m_panes->setCurrentWidget(page(pane));
    orderTabChain();
}

// A new pane is filled straight away because the signals that carried its data came before it
// existed. The null checks make repeated calls harmless: a pane is built once and then kept.
void NativeSupportView::buildPane(const QString& tab) {
    if (tab == QLatin1String("Posts") && !m_postsPane) {
        buildPosts();
        refreshPosts();
    } else if (tab == QLatin1String("Clients") && !m_clientsPane) {
        buildClients();
        refreshClients();
    } else if (tab == QLatin1String("Recurring") && !m_recurringPane) {
        buildRecurring();
        refreshRecurring();
    } else if (tab == QLatin1String("Websites") && !m_websitesPane) {
        buildWebsites();
    }
}

// Rebuilds the chain from the first tab onwards and must run again whenever the tabs or the front
// pane change. Without any tab there is no starting point and the order is left alone.
void NativeSupportView::orderTabChain() {
    QWidget* last = nullptr;
    for (int i = 0; i < m_tabRow->count(); ++i)
        if (QWidget* w = m_tabRow->itemAt(i)->widget()) {
            if (last) QWidget::setTabOrder(last, w);
            last = w;
        }
    if (!last) return;
    // The buttons keep their place in the chain while hidden, as Qt skips hidden widgets when
    // tabbing.
    for (QWidget* w : {m_refreshButton, m_newTaskButton}) {
        QWidget::setTabOrder(last, w);
        last = w;
    }
    // Unlike the helper of the same name above, this chainAfter returns a widget, which serves as
    // the anchor for the next part.
    last = plaza::ui::chainAfter(last, m_banner);
    last = plaza::ui::chainAfter(last, m_foundRow);
    plaza::ui::chainAfter(last, m_panes->currentWidget());
}

// The portals pane exists only while its tab is in front: leaving the tab deletes it, and coming
// back builds a new one, so state held in the pane does not survive a change of tab.
void NativeSupportView::refreshPortals() {
    const bool front = m_model->tab() == QLatin1String("Portals");
    if (!front) {
        if (m_portals) {
            // The widget is deleted before the pane object, since it is reached through it.
            // Setting the pointer to null lets the next visit build the pane again.
            delete m_portals->widget();
            delete m_portals;
            m_portals = nullptr;
        }
        return;
    }
    if (!m_portals) {
        // Building needs both the builder and the request; if either is missing, or the builder
        // returns null, the placeholder is used.
        if (m_services.portals && m_services.request) m_portals = m_services.portals(*m_services.request, m_portalsHost);
        if (m_portals) {
            m_portalsHost->layout()->addWidget(m_portals->widget());
        } else if (m_portalsHost->layout()->count() == 0) {
            m_portalsHost->layout()->addWidget(new PlazaEmptyState(
                QStringLiteral("Client portals"), QStringLiteral("rectangle.on.rectangle"),
                QStringLiteral("Client portals are not available in this build."), std::nullopt, {}, m_portalsHost));
        }
    }
    // Passed on at each call and not just after building, so a pane already open follows a
    // reloaded board's access rights.
    if (m_portals) m_portals->setBoardAccess(m_model->writableItemIDs(), m_model->isAdmin());
}

QWidget* NativeSupportView::detailPane() const { return m_work->detail; }
