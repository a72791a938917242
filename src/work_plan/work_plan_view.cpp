/*
 * Draws the work plan as tabbed pages over one PlazaWorkPlanModel. User input goes to the model's
 * setters or to model tasks handed to start(), and two signals bring results back: changed runs
 * refresh() for the strip, messages, control states and dialogs, while partChanged runs the fill
 * method for the part that arrived. Pages are built on first use, so a fill method returns at once
 * while its page does not exist. Follow up and call rows hold an index into the model's data and
 * get their texts when drawn.
 */
#include "work_plan/work_plan_view.h"

#include "design/components.h"
#include "design/grid_layout.h"
#include "design/dialogs.h"
#include "design/metrics.h"
#include "design/pane_parts.h"
#include "design/plain_text.h"
#include "platform/desktop_seams.h"
#include "platform/platform.h"
#include "work_plan/plan_list.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Style = PlazaButtonStyle;
const Style kPrimary{Style::Variant::primary, Style::Size::small};
const Style kOutline{Style::Variant::outline, Style::Size::small};
const Style kIcon{Style::Variant::ghost, Style::Size::icon};

PlazaLabel* label(const QString& text, const QFont& font = PlazaTokens::Typeface::body(),
                  const PlazaColor& color = PlazaTokens::foreground, QWidget* parent = nullptr) {
    auto* l = new PlazaLabel(text, font, color, parent);
    // QLabel guesses the format of its text by default, so a lead's name or a note that looks like
    // HTML would be rendered as rich text; this shows it letter by letter.
    l->setTextFormat(Qt::PlainText);
    return l;
}

PlazaLabel* wrapped(const QString& text, const QFont& font = PlazaTokens::Typeface::body(),
                    const PlazaColor& color = PlazaTokens::foreground) {
    auto* l = label(text, font, color);
    l->setWordWrap(true);
    return l;
}

// Empty parts are dropped before joining, so no separator is left dangling: "A", "" and "B" give
// "A · B", and a list of empty parts gives an empty string.
QString joinNonEmpty(const QStringList& parts, const QString& separator = QStringLiteral(" · ")) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty()) kept << p;
    return kept.join(separator);
}

// Plain text in a line edit that shows its whole text and can be selected.
PlazaLabel* selectable(const QString& text) {
    auto* l = wrapped(text);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return l;
}

// Returns the card and hands its layout back through body, whose earlier value is overwritten.
// Callers add the card to their own layout first and then fill body, so body must not be used as
// another argument of the same call.
QWidget* cardOf(QVBoxLayout*& body, int spacing = 10) {
    auto* card = new PlazaCardSurface(14);
    body = new QVBoxLayout(card);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(spacing);
    return card;
}

// Takes over content: the scroll area becomes its owner and deletes it along with itself. Only
// vertical scrolling is offered, so content has to be able to shrink to the width of the pane.
QScrollArea* scrolling(QWidget* content) {
    auto* area = new QScrollArea;
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // The page's background shows through (a scroll area paints its own grey otherwise); the
    // content takes the pane's width and wraps, so the pane never scrolls sideways.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // QScrollArea::setWidget() turns background filling on for its content, and the content
    // inherits its palette from the viewport, so the transparent colours are what keeps it
    // see-through. fillCallDetail() relies on this when it puts new content into an existing area.
    QPalette clear = area->palette();
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    area->setPalette(clear);
    area->viewport()->setPalette(clear);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    area->setWidget(content);
    plaza::ui::styleScrollBars(area);
    return area;
}

// The row becomes the parent of the tiles. Equal stretch factors share the width among them, so
// the number of widgets passed decides how wide each one gets.
QWidget* tileRow(const QList<QWidget*>& tiles) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    for (QWidget* t : tiles) h->addWidget(t, 1);
    return row;
}

// For counts, shown in plain digits without group separators: 12000 reads "12000". Values that
// arrive as text or carry a unit, such as talk time, build a PlazaMetricTile directly.
PlazaMetricTile* tile(qint64 value, const QString& caption, PlazaPillTone tone = PlazaPillTone::neutral) {
    return new PlazaMetricTile(QString::number(value), caption, tone);
}

// The sheet holds the colours of the theme in force at this moment. The theme handler in the
// constructor sets it again on the line edits, combo boxes, plain text edits and date editors
// below this view, so another kind of field would have to be added there.
void setFieldStyle(QWidget* w) { w->setStyleSheet(plaza::ui::fieldStyleSheet()); }

// A detail row whose value wraps, so a narrow pane squeezes it instead of scrolling sideways;
// in a narrow pane its label column is narrower too.
PlazaDetailRow* detailRow(const QString& label, const QString& value, bool narrow) {
    auto* row = new PlazaDetailRow(label, value);
    // The row offers its two labels only as children, the caption first and the value second. If
    // it holds any other number of labels, nothing is adjusted.
    const QList<PlazaLabel*> labels = row->findChildren<PlazaLabel*>();
    if (labels.size() == 2) {
        if (narrow) labels.at(0)->setFixedWidth(80);
        labels.at(1)->setWordWrap(true);
        // An explicit minimum replaces the label's own, which is as wide as its longest word;
        // without it a long email address would hold the pane open.
        labels.at(1)->setMinimumWidth(1);
    }
    return row;
}

}  // namespace

// The clipboard and the URL opener are kept as plain pointers that may be null and otherwise have
// to outlive the view. The constructor starts no load itself; the first one waits for showEvent().
NativeWorkPlanView::NativeWorkPlanView(PlazaAPI& api, PlazaWorkPlanModel::Handoffs handoffs,
                                       std::function<void()> signedOut, QDateTime created, QString selfID,
                                       PlazaClipboard* clipboard, PlazaUrlOpener* urlOpener, QWidget* parent)
    : QWidget(parent),
      m_model(api, std::move(handoffs), std::move(signedOut), std::move(created), std::move(selfID)),
      m_clipboard(clipboard), m_urlOpener(urlOpener) {
    setAccessibleName(QStringLiteral("Work plan"));
    // This has to run before the rest, because refresh() and the signal handlers use the title,
    // strip, message area and stack without checking that they exist.
    buildFrame();
    connect(&m_model, &PlazaWorkPlanModel::changed, this, &NativeWorkPlanView::refresh);
    connect(&m_model, &PlazaWorkPlanModel::partChanged, this, &NativeWorkPlanView::onPart);
    // Style sheets hold colours: made again when the appearance changes.
    plaza::ui::onThemeChange(this, [this] {
        const QString sheet = plaza::ui::fieldStyleSheet();
        for (QWidget* field : findChildren<QWidget*>())
            if (qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) || qobject_cast<QPlainTextEdit*>(field) ||
                qobject_cast<QDateTimeEdit*>(field))
                field->setStyleSheet(sheet);
        // The More button's sheet is put together from theme colours in refreshStrip(), so the
        // loop over the fields does not cover it.
        refreshStrip();
    });
    refresh();
}

NativeWorkPlanView::~NativeWorkPlanView() {
    // The sheet is a child of window() rather than of this view, so destroying the view need not
    // take it along. It is deleted here, while the model still exists, because it would otherwise
    // stay on screen with nothing behind it.
    if (m_sheet) delete m_sheet;
}

// The viewer is loaded first because it names the tabs; until the model has one, the strip stays
// hidden.
void NativeWorkPlanView::appear() { m_model.start(m_model.loadViewer()); }

void NativeWorkPlanView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitSplits();
}

void NativeWorkPlanView::fitSplits() {
    // The panes' widths (list and detail) hold while the page has room for both; a narrower
    // page (a small window beside the sidebar and the section column) shares what it has, so
    // neither pane is cut.
    const auto fit = [this](QSplitter* split, int left, int right) {
        // The two splitters come into being with their pages, so either may still be null.
        // contentPage() calls fitSplits() again once it has built one of them.
        if (!split || split->count() != 2) return;
        // Traced for the dialer, which asks for 330 + 380 = 710: with a room of 600 the list gets
        // max(200, 240) = 240 and the card max(220, 360) = 360. Below a room of 420 the two lower
        // limits win, and together they ask for more than there is.
        const int room = width() - split->handleWidth();
        if (room < left + right) {
            // The detail pane is where the work happens: it keeps the larger share.
            left = std::max(200, room * 2 / 5);
            right = std::max(220, room - left);
        }
        split->widget(0)->setMinimumWidth(left);
        split->widget(1)->setMinimumWidth(right);
    };
    // These are the same minimum widths that buildDialer() and buildCalls() give their panes at
    // first, so a wide page gets back what a narrow one took away.
    fit(m_dialerSplit, 330, 380);
    fit(m_callsSplit, 300, 340);
    // The card pane is narrow (under about 560 points) well before the panes stop fitting.
    const bool narrow = width() < 330 + 560 + 40;
    // The sum above is 930, so a page of 929 is narrow and one of 930 is not. A resize calls this
    // at each step of a drag, and the panes are built again only when that line is crossed.
    if (narrow != m_narrow) {
        m_narrow = narrow;
        const int margin = narrow ? PlazaSpacing::l : PlazaSpacing::page;
        if (m_cardBody) m_cardBody->layout()->setContentsMargins(margin, margin, margin, margin);
        // The detail pane picks its margins and label widths from m_narrow while it is being
        // built. Clearing the key makes fillCallDetail() build it again although the call itself
        // has not changed.
        m_shownCallKey.clear();
        fillCallDetail();
        // Without a loaded lead the card area holds only a placeholder, which does not depend on
        // the width.
        if (m_model.leadDetail()) fillCard();
    }
}

void NativeWorkPlanView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitSplits();
    // A widget gets a show event each time it comes back into view, so the flag limits the initial
    // load to the first one.
    if (!m_appeared) {
        m_appeared = true;
        appear();
    }
}

// Not null only while a confirmation is open: openCallConfirm() sets it and the dialog's finished
// handler clears it.
PlazaDialog* NativeWorkPlanView::callConfirm() const { return m_confirm; }
QWidget* NativeWorkPlanView::sheet() const { return m_sheet; }
QMenu* NativeWorkPlanView::statusMenu() const { return m_statusMenu; }

// Opens whatever it is given. Its callers, the recording and website buttons, exist only for valid
// https addresses, so a new caller has to make that check itself.
void NativeWorkPlanView::openLink(const QUrl& url) {
    if (m_urlOpener) m_urlOpener->open(url);
    else QDesktopServices::openUrl(url);
}

// Does nothing when the view was given no clipboard, unlike openLink(), which falls back to the
// desktop's own handler.
void NativeWorkPlanView::copyText(const QString& text) {
    if (m_clipboard) m_clipboard->setText(text);
}

// ---- frame

void NativeWorkPlanView::buildFrame() {
    // Stacked from top to bottom are the tab strip, the header, the message area and the page
    // stack. Only the stack has a stretch factor, so it takes the height the others leave.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The tabs wrap onto further lines in a narrow page, "More" after the last of them, so no
    // tab is ever cut or hidden under another control.
    m_strip = new QWidget;
    m_strip->setAccessibleName(QStringLiteral("Work plan tabs"));
    m_stripLayout = new PlazaWrapLayout(m_strip, PlazaWrapLayout::Fill::centred, PlazaSpacing::xs);
    m_stripLayout->setContentsMargins(PlazaSpacing::page, PlazaSpacing::m, PlazaSpacing::page, PlazaSpacing::m);
    QSizePolicy wraps(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height of the strip follows from its width, since a narrower page needs more lines for
    // the same tabs.
    wraps.setHeightForWidth(true);
    m_strip->setSizePolicy(wraps);
    // Both members name the same widget, so hiding the row hides the tabs and the More button with
    // it.
    m_stripRow = m_strip;
    root->addWidget(m_stripRow);

    auto* header = new QWidget;
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(PlazaSpacing::page, PlazaSpacing::l, PlazaSpacing::page, PlazaSpacing::l);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = label(QString(), PlazaTokens::Typeface::dialogTitle());
    m_title->setHeading(true);
    titles->addWidget(m_title);
    titles->addWidget(label(QStringLiteral("Calls, company tasks and follow ups"), PlazaTokens::Typeface::small(),
                            PlazaTokens::mutedForeground));
    h->addLayout(titles, 1);
    m_refresh = new PlazaButton(QString(), QStringLiteral("arrow.clockwise"), kIcon);
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_model.start(m_model.loadTab()); });
    h->addWidget(m_refresh);
    m_newReminder = new PlazaButton(QStringLiteral("Reminder"), QStringLiteral("plus"), kPrimary);
    m_newReminder->setAccessibleName(QStringLiteral("Reminder"));
    // The button only raises a flag in the model; the sheet is opened by syncSheets() during the
    // next refresh.
    connect(m_newReminder, &QPushButton::clicked, this, [this] { m_model.setShowReminder(true); });
    h->addWidget(m_newReminder);
    m_newTask = new PlazaButton(QStringLiteral("Task"), QStringLiteral("plus"), kPrimary);
    m_newTask->setAccessibleName(QStringLiteral("Task"));
    connect(m_newTask, &QPushButton::clicked, this, [this] { m_model.setShowTask(true); });
    h->addWidget(m_newTask);
    root->addWidget(header);

    auto* message = new QWidget;
    // Without margins or spacing the area takes up no height of its own while there is nothing to
    // report.
    m_message = new QVBoxLayout(message);
    m_message->setContentsMargins(0, 0, 0, 0);
    m_message->setSpacing(0);
    root->addWidget(message);

    m_stack = new QStackedWidget;
    // Stands in for any tab whose data has not arrived, and shows either progress or a failure.
    // refreshContent() decides what it holds.
    m_pendingPage = new QWidget;
    new QVBoxLayout(m_pendingPage);
    m_stack->addWidget(m_pendingPage);
    root->addWidget(m_stack, 1);
}

QWidget* NativeWorkPlanView::contentPage(const QString& tab) {
    // Each tab's page is built the first time the tab is chosen: a page never opened costs
    // nothing to build, lay out or paint.
    const auto built = [this](QWidget*& page, QWidget* (NativeWorkPlanView::*build)(), void (NativeWorkPlanView::*fill)()) {
        if (!page) {
            // page is a reference to the member, so this assignment sets the member before the
            // fill method runs. In the other order the fill would find a null page and return
            // without filling anything.
            page = (this->*build)();
            m_stack->addWidget(page);
            (this->*fill)();
            // Made ready to show while its tab's reply is on its way: styled and laid out at the
            // page's size.
            page->setGeometry(m_stack->contentsRect());
            page->ensurePolished();
            if (page->layout()) page->layout()->activate();
        }
        return page;
    };
    if (tab == QLatin1String("Follow up")) return built(m_followPage, &NativeWorkPlanView::buildFollowUps, &NativeWorkPlanView::fillFollowUps);
    if (tab == QLatin1String("Our tasks")) return built(m_tasksPage, &NativeWorkPlanView::buildTasks, &NativeWorkPlanView::fillTasks);
    if (tab == QLatin1String("Call listening")) {
        const bool fresh = !m_callsPage;
        QWidget* page = built(m_callsPage, &NativeWorkPlanView::buildCalls, &NativeWorkPlanView::fillCalls);
        // The splitter exists only from here on, so earlier resizes could not fit it. Without this
        // call its panes would keep their full minimum widths until the next resize.
        if (fresh) fitSplits();
        return page;
    }
    if (tab == QLatin1String("Dialer")) {
        const bool fresh = !m_dialerPage;
        QWidget* page = built(m_dialerPage, &NativeWorkPlanView::buildDialer, &NativeWorkPlanView::fillLeads);
        if (fresh) {
            // fitSplits() changes the card's margins only when the page turns narrow or wide, so a
            // card built while the page is already narrow gets the right ones here.
            const int margin = m_narrow ? PlazaSpacing::l : PlazaSpacing::page;
            m_cardBody->layout()->setContentsMargins(margin, margin, margin, margin);
            // fillLeads() covers the list alone; the card or its placeholder has to be filled
            // separately on a first build.
            fillCard();
            fitSplits();
        }
        return page;
    }
    if (tab == QLatin1String("Team")) return built(m_teamPage, &NativeWorkPlanView::buildTeam, &NativeWorkPlanView::fillTeam);
    if (tab == QLatin1String("Status report")) return built(m_statusPage, &NativeWorkPlanView::buildStatus, &NativeWorkPlanView::fillStatus);
    if (tab == QLatin1String("Company suggestions"))
        return built(m_suggestionsPage, &NativeWorkPlanView::buildSuggestions, &NativeWorkPlanView::fillSuggestions);
    // A tab without a page of its own yields null, for which refreshContent() shows the pending
    // page.
    return nullptr;
}

// Asking for a list builds its page if necessary, so this and the three accessors below give a
// list even before the user has opened the tab.
PlazaPlanList* NativeWorkPlanView::followUpList() {
    contentPage(QStringLiteral("Follow up"));
    return m_followList;
}
PlazaPlanList* NativeWorkPlanView::leadList() {
    contentPage(QStringLiteral("Dialer"));
    return m_leadList;
}
PlazaPlanList* NativeWorkPlanView::callList() {
    contentPage(QStringLiteral("Call listening"));
    return m_callList;
}
PlazaPlanList* NativeWorkPlanView::taskList() {
    contentPage(QStringLiteral("Our tasks"));
    return m_taskList;
}

void NativeWorkPlanView::refresh() {
    const QString tab = m_model.tab();
    // A write disables the control it came from: the keyboard comes back to it afterwards.
    const bool writing = m_model.busy();
    // m_shownBusy still holds the state drawn last. refreshContent() updates it further down, so
    // the old value has to be read before that.
    const bool wasWriting = m_shownBusy;
    // Only the change from idle to writing takes note of the focus, and it does so before any
    // control is disabled below, because Qt takes the focus away from a widget that gets disabled.
    if (writing && !wasWriting) m_focus.hold();
    m_title->setText(m_model.headerTitle());
    m_newReminder->setVisible(tab == QLatin1String("Follow up"));
    m_newTask->setVisible(tab == QLatin1String("Our tasks"));
    refreshStrip();
    refreshMessage();
    refreshContent();
    syncSheets();
    orderTabChain();
    // This waits until refreshContent() has enabled the controls again, as a disabled widget
    // cannot take the focus.
    if (!writing && wasWriting) m_focus.restore();
}

// Qt's own tab order follows the order of creation, so rebuilt tabs, new banners and late pages
// would come after older widgets. Each refresh links the chain again in reading order: tabs, More,
// header, messages, current page.
void NativeWorkPlanView::orderTabChain() {
    QWidget* last = nullptr;
    for (QWidget* tab : m_tabs) {
        if (last) QWidget::setTabOrder(last, tab);
        last = tab;
    }
    if (m_more) {
        if (last) QWidget::setTabOrder(last, m_more);
        last = m_more;
    }
    // With neither a tab nor the More button there is no widget to start the chain from.
    if (!last) return;
    last = plaza::ui::chainAfter(last, m_refresh->parentWidget());
    last = plaza::ui::chainAfter(last, m_message->parentWidget());
    plaza::ui::chainAfter(last, m_stack->currentWidget());
}

void NativeWorkPlanView::refreshStrip() {
    const auto& viewer = m_model.viewer();
    m_stripRow->setVisible(viewer.has_value());
    if (!viewer) return;
    // The buttons are made again only when the number of tabs changes or More comes or goes. An
    // ordinary refresh keeps them, and with them the keyboard focus one of them may have.
    if (m_tabs.size() != viewer->tabs.size() || (m_more != nullptr) != !viewer->more.isEmpty()) {
        plaza::ui::clearLayout(m_stripLayout);
        // The old pointers are dropped together with the widgets, so that nothing further down
        // reaches a button that has left the strip.
        m_tabs.clear();
        m_more = nullptr;
        for (const QString& name : viewer->tabs) {
            auto* t = new PlazaIconTab(name, PlazaWorkPlanModel::symbol(name));
            t->setAccessibleName(name);
            connect(t, &QAbstractButton::clicked, this, [this, name] { m_model.setTab(name); });
            m_stripLayout->addWidget(t);
            m_tabs.append(t);
        }
        if (!viewer->more.isEmpty()) {
            m_more = new QToolButton;
            m_more->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            m_more->setFocusPolicy(Qt::StrongFocus);
            // The copy ties the theme handler to this very button; m_more may point to another
            // one, or to none, by the time the theme changes.
            QToolButton* more = m_more;
            plaza::ui::onThemeChange(more, [more] {
                more->setIcon(PlazaIcons::icon(QStringLiteral("ellipsis.circle"), PlazaTokens::foreground.current()));
            });
            m_more->setFixedHeight(32);
            auto* menu = new QMenu(m_more);
            menu->setAccessibleName(QStringLiteral("More"));
            for (const QString& name : viewer->more) {
                // Qt reads an ampersand in an action's text as a mnemonic mark, so the shown text
                // goes through literalText(), while the handler passes the unchanged name to the
                // model.
                QAction* a = menu->addAction(PlazaIcons::icon(PlazaWorkPlanModel::symbol(name), PlazaTokens::foreground.current()),
                                             plaza::ui::literalText(name));
                connect(a, &QAction::triggered, this, [this, name] { m_model.setTab(name); });
            }
            m_moreMenu = menu;
            // Opened without a nested event loop, below the button.
            connect(m_more, &QToolButton::clicked, this, [this] {
                if (m_moreMenu) m_moreMenu->popup(m_more->mapToGlobal(QPoint(0, m_more->height() + 2)));
            });
            m_stripLayout->addWidget(m_more);
        }
    }
    // One index serves both lists, which works because the block above leaves exactly one button
    // per entry in viewer->tabs.
    for (qsizetype i = 0; i < m_tabs.size(); ++i) m_tabs[i]->setSelected(viewer->tabs.at(i) == m_model.tab());
    if (m_more) {
        // While a tab from the menu is chosen, the button carries that tab's name, so the strip
        // still tells where the user is. The accessible name stays "More".
        m_more->setText(plaza::ui::literalText(m_model.tabIsMore() ? m_model.tab() : QStringLiteral("More")));
        m_more->setAccessibleName(QStringLiteral("More"));
        // An alpha of 26 out of 255 makes a tint of about a tenth of the info colour. The sheet
        // asks for the HexArgb form because QColor::name() leaves the alpha out by default.
        const QColor fill = m_model.tabIsMore() ? QColor(PlazaTokens::info.current().red(), PlazaTokens::info.current().green(),
                                                         PlazaTokens::info.current().blue(), 26)
                                                : PlazaTokens::card.current();
        const QString sheet = (QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 9px; padding: 0 10px;"
                                             " background: %2; color: %3; } QToolButton:focus { border: 2px solid %4; }"
                                             " QToolButton::menu-indicator { image: none; width: 0; }")
                                  .arg(PlazaTokens::border.current().name(), fill.name(QColor::HexArgb),
                                       PlazaTokens::foreground.current().name(), PlazaTokens::primary.current().name()));
        // A style sheet polishes the button again: set it only when it changes.
        if (m_more->styleSheet() != sheet) m_more->setStyleSheet(sheet);
    }
    keepFocusOnChosenTab();
}

void NativeWorkPlanView::keepFocusOnChosenTab() {
    QWidget* chosen = nullptr;
    for (PlazaIconTab* t : std::as_const(m_tabs))
        if (t->isSelected()) chosen = t;
    // If no button on the strip is selected, the chosen tab can be one from the menu, and the More
    // button then stands for it.
    if (!chosen && m_model.tabIsMore()) chosen = m_more;
    // A tab that lost the choice keeps no focus frame: the keyboard moves to the chosen one.
    QWidget* focused = QApplication::focusWidget();
    // Moves the focus only if it sits on a strip tab that is not the chosen one; a focus in the
    // page or in the header is left alone. The focused widget was read once before the loop, so
    // moving the focus does not affect later rounds.
    for (PlazaIconTab* t : std::as_const(m_tabs))
        if (t == focused && !t->isSelected() && chosen) chosen->setFocus(Qt::OtherFocusReason);
}

void NativeWorkPlanView::refreshMessage() {
    // Each hold as its notice, with "I checked" where no read can tell (the key says which).
    QStringList notices;
    // A hold counts as its notice, followed by its key when it can be lifted. One that keeps its
    // wording but becomes liftable therefore still compares as different and gets its button.
    for (const PlazaWorkPlanModel::Held& h : m_model.held())
        notices.append(h.notice + (h.liftable ? QLatin1Char('\n') + h.key : QString()));
    const QString shown = m_model.error() + QLatin1Char('\n') + m_model.notice();
    // Nothing to say anew means nothing is rebuilt. Otherwise each keystroke that refreshes the
    // page would replace the banners and take the focus from a button on them.
    if (m_shownMessage == shown && m_shownNotices == notices) return;
    if (m_shownNotices != notices) {
        // A hold set or settled changes which rows' actions may be pressed.
        m_shownNotices = notices;
        repaintEntryActions();
        fillTasks();
    }
    m_shownMessage = shown;
    plaza::ui::clearLayout(m_message);
    for (const PlazaWorkPlanModel::Held& h : m_model.held()) {
        QWidget* banner = nullptr;
        if (h.liftable) {
            // h does not outlast this loop, so the handler keeps its own copy of the key.
            const QString key = h.key;
            banner = new PlazaHeldBanner(h.notice, [this, key] { m_model.liftHeld(key); });
        } else {
            banner = new PlazaBanner(PlazaTone::warning, QStringLiteral("Check before trying again"), h.notice);
        }
        banner->setAccessibleName(h.notice);
        m_message->addWidget(banner);
    }
    if (!m_model.notice().isEmpty()) {
        auto* told = new PlazaBanner(PlazaTone::info, {}, m_model.notice());
        told->setAccessibleName(m_model.notice());
        m_message->addWidget(told);
    }
    const QString error = m_model.error();
    // The model reports a started call through the same text as its errors. That one message is
    // recognised by comparison and shown as good news, without the retry that other errors get.
    if (error == PlazaWorkPlanModel::callStartedNotice()) {
        m_message->addWidget(new PlazaNoticeBanner(error, QStringLiteral("phone.fill"), PlazaPillTone::good));
    } else if (!error.isEmpty()) {
        m_message->addWidget(new PlazaErrorBanner(error, [this] { m_model.start(m_model.loadTab()); }));
    }
}

void NativeWorkPlanView::refreshContent() {
    const QString tab = m_model.tab();
    // Called even while the data is still on its way, so that the page is already built when the
    // reply comes; until then the test below keeps it behind the pending page.
    QWidget* page = contentPage(tab);
    const bool loaded = (tab == QLatin1String("Follow up") && m_model.plan()) ||
                        (tab == QLatin1String("Our tasks") && m_model.tasks()) ||
                        (tab == QLatin1String("Call listening") && m_model.calls()) ||
                        (tab == QLatin1String("Dialer") && m_model.leads()) ||
                        (tab == QLatin1String("Team") && m_model.team()) ||
                        (tab == QLatin1String("Status report") && m_model.status()) ||
                        (tab == QLatin1String("Company suggestions") && m_model.suggestions());
    if (!loaded) page = nullptr;
    if (!page) {
        QString title = PlazaWorkPlanModel::loadingTitle(tab);
        if (title.isEmpty()) title = QStringLiteral("Loading work plan…");
        const QString key = title + QLatin1Char('\n') + m_model.failure();
        // Title and failure text together say what the pending page shows. As long as they stay
        // the same its widgets are kept, and so is the focus on its retry button.
        if (key != m_pendingKey) {
            m_pendingKey = key;
            plaza::ui::clearLayout(m_pendingPage->layout());
            // What the retry loads is decided when it is pressed: the viewer while there is none
            // and the tab names no content, else the tab.
            m_pendingPage->layout()->addWidget(new PlazaPendingState(
                title, m_model.failure(), QStringLiteral("Check your connection, then retry."), [this] {
                    const bool noViewer = !m_model.viewer() && !PlazaWorkPlanModel::isContentTab(m_model.tab());
                    m_model.start(noViewer ? m_model.loadViewer() : m_model.loadTab());
                }));
        }
        page = m_pendingPage;
    }
    m_stack->setCurrentWidget(page);
    // Light states of the pages built so far.
    m_syncing = true;
    // m_syncing is set for this block and the next one. setPlainText() and setDateTime() emit
    // their change signals before they return, and the flag keeps those handlers from sending the
    // model's own values back to it.
    if (m_callsPage) {
        m_addNote->setEnabled(m_model.canAddNote());
        m_composer->setVisible(m_model.calls() && m_model.calls()->can_coach && m_model.shownCall());
        // Written only when the texts differ, because setPlainText() moves the cursor to the start
        // and clears the undo history, which would disturb each keystroke.
        if (m_noteEdit->toPlainText() != m_model.note()) m_noteEdit->setPlainText(m_model.note());
    }
    if (m_dialerPage) {
        m_callButton->setEnabled(m_model.canStartCall());
        m_saveOutcome->setEnabled(m_model.canSaveOutcome());
        m_saving->setVisible(m_model.busy());
        // The date and time are asked for only when the outcome is a callback; with any other
        // outcome the row is hidden and its value stays as it was.
        m_callbackRow->setVisible(m_model.outcome() == QLatin1String("callback"));
        if (m_outcomePicker->currentData().toString() != m_model.outcome())
            m_outcomePicker->setCurrentIndex(m_outcomePicker->findData(m_model.outcome()));
        if (m_outcomeNotes->toPlainText() != m_model.outcomeNotes()) m_outcomeNotes->setPlainText(m_model.outcomeNotes());
        if (m_callbackEdit->dateTime() != m_model.callbackDate()) m_callbackEdit->setDateTime(m_model.callbackDate());
    }
    m_syncing = false;
    if (m_dialerPage) {
        m_leadList->selectKey(m_model.selectedLeadID());
        // The placeholder and the card body take turns: exactly one of the two is visible,
        // depending on whether lead details are loaded.
        m_cardState->setVisible(!m_model.leadDetail());
        m_cardBody->setVisible(m_model.leadDetail().has_value());
        // Only the placeholder is brought up to date here. A loaded lead is drawn by onPart() when
        // it arrives, since building the card on each refresh would replace its buttons again and
        // again.
        if (!m_model.leadDetail()) fillCard();
    }
    // This may run on each refresh because it compares a key first and returns when the shown call
    // is unchanged.
    fillCallDetail();
    // The rows' action pills follow the page's busy flag.
    if (m_shownBusy != m_model.busy()) {
        m_shownBusy = m_model.busy();
        repaintEntryActions();
        fillTasks();
    }
}

void NativeWorkPlanView::onPart(PlazaWorkPlanModel::Part part) {
    using P = PlazaWorkPlanModel::Part;
    switch (part) {
    // A new viewer changes the tabs, which refreshStrip() draws, so there is no page to fill.
    case P::viewer: break;
    case P::plan: fillFollowUps(); break;
    case P::tasks: fillTasks(); break;
    case P::calls: fillCalls(); break;
    case P::leads: fillLeads(); break;
    case P::lead:
        fillCard();
        // The lead that arrived may differ from the one an open confirmation names, so this is
        // checked as soon as the card has changed.
        closeStaleCallConfirm();
        break;
    case P::team: fillTeam(); break;
    case P::status: fillStatus(); break;
    case P::suggestions: fillSuggestions(); break;
    }
}

// Keeps the formatted text for each time string. Past 50000 strings the whole cache is emptied,
// which bounds its size and costs only a new formatting; this happens before the lookup, so the
// iterator used below stays valid.
QString NativeWorkPlanView::shownTime(const QString& text) const {
    // Reloads show the same times again: each text is read once.
    if (m_times.size() > 50000) m_times.clear();
    auto it = m_times.constFind(text);
    if (it == m_times.constEnd()) it = m_times.insert(text, PlazaWorkPlanModel::shownTime(text));
    return *it;
}

// ---- Follow up

QList<PlazaPlanRow> NativeWorkPlanView::planRows(const QList<std::pair<QString, const QList<PlazaWorkEntry>*>>& sections,
                                                QList<const PlazaWorkEntry*>& entries, bool compared) const {
    // Entry rows hold the entry's place and a fingerprint; their texts are made when painted.
    // A row's key is its bucket and the entry's id: the service may list one id in two buckets.
    // Rows that replace none (the list's first rows) need no fingerprint: their rows count as
    // changed when the next reply is compared with them.
    entries.clear();
    // Two rows are added per section, one for the header and one for the line that an empty
    // section shows. Sections of 3 and 0 entries reserve 5 + 2 = 7 places, of which 6 are used.
    qsizetype count = 0;
    for (const auto& section : sections) count += section.second->size() + 2;
    entries.reserve(count);
    QList<PlazaPlanRow> rows;
    rows.reserve(count);
    for (const auto& [title, list] : sections) {
        // The warning look hangs on the title, so the text the callers pass for this section has
        // to match the literal.
        const bool overdue = title == QLatin1String("Overdue");
        // Header keys begin with "#" and entry keys with the section's title, so "#Today",
        // "#none-Today" and "Today/17" cannot be mistaken for one another.
        PlazaPlanRow header{QStringLiteral("#") + title, title};
        header.header = true;
        header.warn = overdue;
        if (!list->isEmpty()) header.trailing = QString::number(list->size());
        rows.append(header);
        if (list->isEmpty()) {
            PlazaPlanRow none{QStringLiteral("#none-") + title, QStringLiteral("Nothing scheduled")};
            none.header = true;
            rows.append(none);
        }
        static const QString noText;
        for (const PlazaWorkEntry& e : *list) {
            PlazaPlanRow& r = rows.emplace_back();
            r.id.reserve(title.size() + 1 + e.id.size());
            r.id.append(title).append(QLatin1Char('/')).append(e.id);
            // This counts entries, not rows. After a section of 3 entries, the first entry of the
            // next section gets source 3 although it stands in row 5, because the two headers are
            // not counted.
            r.source = int(entries.size());
            r.warn = overdue;
            // The hash takes in the entry fields that entryRow() reads. A further field shown
            // there belongs in here as well, or a reload that changes only that field would go
            // unnoticed.
            if (compared)
                r.fingerprint = qHashMulti(1, e.title, e.due, e.kind, e.label ? *e.label : noText, e.detail ? *e.detail : noText,
                                           e.can_complete.value_or(false));
            // The pointers lead into the model's own lists. They hold only as long as that reply
            // does, so the list of entries has to be built again whenever the reply is replaced.
            entries.append(&e);
        }
    }
    return rows;
}

const PlazaWorkEntry* NativeWorkPlanView::entryAt(PlazaPlanList* list, const QList<const PlazaWorkEntry*>& entries,
                                                  const QString& key) const {
    const auto row = list->rowModel().find(key);
    // A key that is no longer listed, or a row whose index is negative or past the end, gives
    // null, and the click handlers then do nothing.
    if (!row || row->source < 0 || row->source >= entries.size()) return nullptr;
    return entries.at(row->source);
}

void NativeWorkPlanView::repaintEntryActions() {
    // Whether a row's "Done" may be pressed is asked when the row is drawn.
    for (PlazaPlanList* list : {m_followList, m_teamList}) {
        // Either list may still be null, as its page is built with its first opening.
        if (!list) continue;
        // Drawn rows are kept in their expanded form, pill state included. They have to be
        // forgotten before the repaint, or it would show the old state again.
        list->rowModel().forgetExpanded();
        list->viewport()->update();
    }
}

// This is the person the loaded plan belongs to, not the one chosen in the picker, which can be
// ahead of the reply.
QString NativeWorkPlanView::followPerson() const {
    const auto& plan = m_model.plan();
    return plan ? plan->person.id : QString();
}

// Also taken from the loaded reply rather than the picker, and empty when there is no reply or it
// names no person.
QString NativeWorkPlanView::teamPerson() const {
    const auto& team = m_model.team();
    return team && team->person ? team->person->id : QString();
}

PlazaPlanRow NativeWorkPlanView::entryRow(const PlazaPlanRow& stored, const QList<const PlazaWorkEntry*>& entries,
                                          const QString& person) const {
    if (stored.source >= entries.size()) return stored;
    const PlazaWorkEntry& e = *entries.at(stored.source);
    // Starting from a copy keeps the stored key, index and warning flag, by which the list
    // recognises the row; only the texts and the action are added.
    PlazaPlanRow r = stored;
    r.title = e.title;
    r.subtitle = joinNonEmpty({e.label.value_or(QString()), e.detail.value_or(QString())});
    // Any kind other than a reminder or a callback gets the check mark.
    r.symbol = e.kind == QLatin1String("reminder") ? QStringLiteral("bell")
               : e.kind == QLatin1String("callback") ? QStringLiteral("phone")
                                                     : QStringLiteral("checkmark.circle");
    r.trailing = shownTime(e.due);
    // A reminder has a "Done" pill in any case, other kinds only when can_complete is set; a
    // callback without it shows none. Whether the pill may be pressed right now is a separate
    // question, answered by the model.
    if (e.kind == QLatin1String("reminder") || e.can_complete.value_or(false)) {
        r.action = QStringLiteral("Done");
        r.actionEnabled = m_model.canComplete(e, person);
    }
    return r;
}

QWidget* NativeWorkPlanView::buildFollowUps() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    m_personRow = new QWidget;
    auto* pickerRow = new QHBoxLayout(m_personRow);
    pickerRow->setContentsMargins(PlazaSpacing::page, 10, PlazaSpacing::page, 10);
    auto* showing = label(QStringLiteral("Showing"));
    pickerRow->addWidget(showing);
    m_personPicker = new QComboBox;
    m_personPicker->setAccessibleName(QStringLiteral("Showing"));
    m_personPicker->setFixedWidth(250);
    setFieldStyle(m_personPicker);
    showing->setBuddy(m_personPicker);
    pickerRow->addWidget(m_personPicker);
    pickerRow->addStretch(1);
    v->addWidget(m_personRow);
    // activated is emitted for a choice by the user and not when code changes the index, so
    // filling the picker does not set a person in the model.
    connect(m_personPicker, &QComboBox::activated, this,
            [this](int index) { m_model.setPerson(m_personPicker->itemData(index).toString()); });
    m_followList = new PlazaPlanList(QStringLiteral("Follow ups"));
    m_followList->setOnPageMargins();
    // A long plan: the rows in sight are drawn first.
    m_followList->setLaysOutInBatches(true);
    m_followList->rowModel().setExpander([this](const PlazaPlanRow& r) { return entryRow(r, m_followEntries, followPerson()); });
    v->addWidget(m_followList, 1);
    connect(m_followList, &PlazaPlanList::actionTriggered, this, [this](const QString& key) {
        const auto& plan = m_model.plan();
        if (!plan) return;
        // The click brings only a key, which is looked up in the rows of this moment, since a
        // reload may have replaced the entries after the row was drawn.
        if (const PlazaWorkEntry* e = entryAt(m_followList, m_followEntries, key))
            m_model.start(m_model.complete(*e, plan->person.id));
    });
    // The list and this empty state both take the free height; fillFollowUps() shows one and hides
    // the other.
    m_followEmpty = new PlazaEmptyState(QStringLiteral("Nothing to follow up"), QStringLiteral("calendar.badge.checkmark"),
                                        QStringLiteral("No reminders, callbacks or tasks are scheduled."),
                                        QStringLiteral("New reminder"), [this] { m_model.setShowReminder(true); });
    v->addWidget(m_followEmpty, 1);
    return page;
}

void NativeWorkPlanView::fillFollowUps() {
    if (!m_followPage) return;  // built with its first opening
    const auto& plan = m_model.plan();
    if (!plan) return;
    // The picker shows while the plan names people; a hidden one is left as it is.
    const bool hasPeople = plan->people.has_value();
    m_personRow->setVisible(hasPeople);
    if (hasPeople) {
        const auto options = m_model.personOptions();
        m_syncing = true;
        // Items are overwritten in place while their number stays the same. With any other number
        // the picker starts empty, so no old name is left at its end.
        if (m_personPicker->count() != options.size()) m_personPicker->clear();
        for (int i = 0; i < options.size(); ++i) {
            if (i < m_personPicker->count()) {
                m_personPicker->setItemText(i, options[i].first);
                m_personPicker->setItemData(i, options[i].second);
            } else {
                m_personPicker->addItem(options[i].first, options[i].second);
            }
        }
        // findData() returns -1 for a person who is not among the options, and the picker then
        // falls back to its first item.
        m_personPicker->setCurrentIndex(std::max(0, m_personPicker->findData(m_model.person())));
        m_syncing = false;
    }
    // The entries are what counts here, because planRows() returns header rows in any case: four
    // empty sections still make eight rows.
    const bool empty = plan->overdue.isEmpty() && plan->today.isEmpty() && plan->week.isEmpty() && plan->upcoming.isEmpty();
    m_followList->setVisible(!empty);
    m_followEmpty->setVisible(empty);
    m_followList->setRows(planRows({{QStringLiteral("Overdue"), &plan->overdue},
                                    {QStringLiteral("Today"), &plan->today},
                                    {QStringLiteral("This week"), &plan->week},
                                    {QStringLiteral("Upcoming"), &plan->upcoming}},
                                   m_followEntries, m_followList->rowModel().rowCount() > 0));
}

// ---- Our tasks

QWidget* NativeWorkPlanView::buildTasks() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, PlazaSpacing::m, 0, 0);
    m_taskList = new PlazaPlanList(QStringLiteral("Company tasks"));
    m_taskList->setOnPageMargins();
    m_taskList->setToolTip(QStringLiteral("Change status"));
    v->addWidget(m_taskList, 1);
    // Task notes differ in length, so these rows cannot share one height as the other lists' rows
    // do.
    m_taskList->setVariableHeights(true);
    // The pill sends no status itself; it opens the menu, and the task changes only with a choice
    // made there.
    connect(m_taskList, &PlazaPlanList::actionTriggered, this, [this](const QString& key) { openStatusMenu(key); });
    m_tasksEmpty = new PlazaEmptyState(QStringLiteral("No company tasks yet"), QStringLiteral("checkmark.rectangle"),
                                       QStringLiteral("Create a task here, or ask Quill to organize the work."),
                                       QStringLiteral("New task"), [this] { m_model.setShowTask(true); });
    v->addWidget(m_tasksEmpty, 1);
    return page;
}

void NativeWorkPlanView::fillTasks() {
    if (!m_tasksPage) return;  // built with its first opening
    const auto& tasks = m_model.tasks();
    if (!tasks) return;
    m_taskList->setVisible(!tasks->tasks.isEmpty());
    m_tasksEmpty->setVisible(tasks->tasks.isEmpty());
    QList<PlazaPlanRow> rows;
    for (const PlazaAdminTask& t : tasks->tasks) {
        PlazaPlanRow r;
        r.id = t.id;
        r.title = t.title;
        r.stacked = true;
        r.body = t.notes;
        r.subtitle = joinNonEmpty({t.assignee, t.due_date});
        // The status menu shows the task's status as sent, an empty one included.
        r.action = t.status;
        r.actionMenu = true;
        // Stored when the row is built, unlike the "Done" pills, which ask when drawn. Whatever
        // changes the answer has to fill the list again, as refreshMessage() does for holds and
        // refreshContent() for the busy flag.
        r.actionEnabled = m_model.canChangeTask(t);
        rows.append(r);
    }
    m_taskList->setRows(rows);
}

void NativeWorkPlanView::openStatusMenu(const QString& taskID) {
    const auto& tasks = m_model.tasks();
    // One menu at a time. The test counts on m_statusMenu reading null again once the closed menu
    // has deleted itself.
    if (!tasks || m_statusMenu) return;
    for (const PlazaAdminTask& t : tasks->tasks) {
        // A task that has gone from the list, or that may not be changed at the moment, ends the
        // loop without a menu.
        if (t.id != taskID || !m_model.canChangeTask(t)) continue;
        // Opened without a nested event loop; a choice acts on the task the menu was opened for.
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setAccessibleName(QStringLiteral("Change status of ") + t.title);
        for (const QString& status : tasks->statuses) {
            QAction* a = menu->addAction(plaza::ui::literalText(status));
            // The task is copied into the handler, because a reload may replace the list that t
            // refers to while the menu is open.
            connect(a, &QAction::triggered, this, [this, t, status] { m_model.start(m_model.changeTask(t, status)); });
        }
        m_statusMenu = menu;
        menu->popup(m_taskList->actionPoint(taskID));
        return;
    }
}

// ---- Call listening

QWidget* NativeWorkPlanView::buildCalls() {
    auto* split = new QSplitter(Qt::Horizontal);
    // Dragging the handle can therefore not fold a pane away, and the minimum widths set by
    // fitSplits() remain the limit.
    split->setChildrenCollapsible(false);
    m_callsSplit = split;
    auto* left = new QWidget;
    left->setMinimumWidth(300);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(PlazaSpacing::m, PlazaSpacing::m, 0, 0);
    m_callList = new PlazaPlanList(QStringLiteral("Calls"));
    m_callList->rowModel().setExpander([this](const PlazaPlanRow& r) { return callRow(r); });
    lv->addWidget(m_callList, 1);
    m_callsEmpty = new PlazaEmptyState(QStringLiteral("No calls yet"), QStringLiteral("headphones"),
                                       QStringLiteral("Recorded and logged calls will appear here for review."));
    lv->addWidget(m_callsEmpty, 1);
    // A lost selection is passed on as well, which empties the model's choice. The dialer's list
    // does the opposite and keeps the chosen lead.
    connect(m_callList, &PlazaPlanList::selectionKeyChanged, this,
            [this](const std::optional<QString>& key) { m_model.setSelectedCall(key); });
    split->addWidget(left);

    auto* right = new QWidget;
    right->setMinimumWidth(340);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    // Starts with a blank widget, which fillCallDetail() replaces each time the shown call
    // changes.
    m_callDetail = scrolling(new QWidget);
    rv->addWidget(m_callDetail, 1);
    m_composer = new QWidget;
    auto* cv = new QVBoxLayout(m_composer);
    cv->setContentsMargins(PlazaSpacing::page, PlazaSpacing::m, PlazaSpacing::page, PlazaSpacing::page);
    m_noteEdit = new QPlainTextEdit;
    m_noteEdit->setPlaceholderText(QStringLiteral("Write a coach note"));
    m_noteEdit->setAccessibleName(QStringLiteral("Coach note"));
    // The Tab key moves on to the next control instead of inserting a tab character, so the button
    // below can be reached from the keyboard.
    m_noteEdit->setTabChangesFocus(true);
    m_noteEdit->setFixedHeight(3 * m_noteEdit->fontMetrics().lineSpacing() + 16);
    setFieldStyle(m_noteEdit);
    cv->addWidget(m_noteEdit);
    connect(m_noteEdit, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncing) m_model.setNote(m_noteEdit->toPlainText());
        // The field grows with its paragraphs: 1 gives three lines, 5 give five, and 9 stop at
        // six, after which it scrolls. This runs for text set from the model too, since that also
        // changes the number of lines.
        const int lines = std::clamp(int(m_noteEdit->document()->blockCount()), 3, 6);
        m_noteEdit->setFixedHeight(lines * m_noteEdit->fontMetrics().lineSpacing() + 16);
    });
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_addNote = new PlazaButton(QStringLiteral("Add note"), kPrimary);
    m_addNote->setAccessibleName(QStringLiteral("Add note"));
    connect(m_addNote, &QPushButton::clicked, this, [this] {
        // The call is looked up at the moment of the click, so the note goes to the call shown
        // then; with none shown nothing is sent.
        if (const PlazaCall* call = m_model.shownCall()) m_model.start(m_model.addNote(*call));
    });
    row->addWidget(m_addNote);
    cv->addLayout(row);
    rv->addWidget(m_composer);
    split->addWidget(right);
    // Only the detail pane has a stretch factor, so extra width goes to it and the list keeps its
    // size.
    split->setStretchFactor(1, 1);
    return split;
}

void NativeWorkPlanView::fillCalls() {
    if (!m_callsPage) return;  // built with its first opening
    const auto& page = m_model.calls();
    if (!page) return;
    // Rows hold the call's place and a fingerprint; their texts are made when painted.
    QList<PlazaPlanRow> rows;
    rows.reserve(page->calls.size());
    for (int i = 0; i < page->calls.size(); ++i) {
        const PlazaCall& c = page->calls.at(i);
        PlazaPlanRow r;
        r.id = c.id;
        r.source = i;
        // Covers what callRow() shows. The coach notes count only by their number, because the row
        // does not show their text.
        r.fingerprint = qHashMulti(0, c.client, c.who, c.outcome, c.at, c.coach_notes.size());
        rows.append(std::move(r));
    }
    m_callList->setRows(std::move(rows));
    m_callList->setVisible(!page->calls.isEmpty());
    m_callsEmpty->setVisible(page->calls.isEmpty());
    // The rows have to be in place first, as the key is looked up among them.
    m_callList->selectKey(m_model.selectedCall());
    fillCallDetail();
}

PlazaPlanRow NativeWorkPlanView::callRow(const PlazaPlanRow& stored) const {
    const auto& page = m_model.calls();
    // The calls may already be others than those the rows were made from. The index is then past
    // the end or leads to another id, and the row is drawn as stored instead of with another
    // call's texts.
    if (!page || stored.source >= page->calls.size() || page->calls.at(stored.source).id != stored.id) return stored;
    const PlazaCall& c = page->calls.at(stored.source);
    PlazaPlanRow r = stored;
    r.title = c.client;
    r.subtitle = c.who + QStringLiteral(" · ") + c.outcome + QStringLiteral(" · ") + shownTime(c.at);
    if (!c.coach_notes.isEmpty()) r.trailing = QString::number(c.coach_notes.size());
    return r;
}

void NativeWorkPlanView::fillCallDetail() {
    if (!m_callsPage) return;  // built with its first opening
    // Drawn again only when the shown call changed, so a reload keeps the pane's scroll.
    const PlazaCall* shown = m_model.shownCall();
    // The key starts with the call's id, or "-" for none, and the number of calls, with -1 while
    // none are loaded. The number matters because the empty state reads differently for an empty
    // list and for one without a choice.
    QStringList key{shown ? shown->id : QStringLiteral("-"),
                    QString::number(m_model.calls() ? m_model.calls()->calls.size() : -1)};
    // The fields drawn below are listed here, each coach note included. One that is drawn but left
    // out of the key would keep its old value on screen after a reload.
    if (shown) {
        key << shown->client << shown->source << shown->direction << QString::number(shown->duration) << shown->outcome
            << shown->who << shown->notes << shown->external_recording;
        for (const PlazaCoachNote& n : shown->coach_notes) key << n.id << n.body << n.author << n.at;
    }
    // The separator is a control character that ordinary text does not contain, so "ab" with "c"
    // and "a" with "bc" give different keys.
    const QString joined = key.join(QChar(0x1f));
    if (joined == m_shownCallKey) return;
    m_shownCallKey = joined;
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    const int margin = m_narrow ? PlazaSpacing::l : PlazaSpacing::page;
    v->setContentsMargins(margin, margin, margin, margin);
    v->setSpacing(PlazaSpacing::page);
    const PlazaCall* call = m_model.shownCall();
    if (!call) {
        const bool any = m_model.calls() && !m_model.calls()->calls.isEmpty();
        v->addWidget(new PlazaEmptyState(QStringLiteral("Choose a call"), QStringLiteral("headphones"),
                                         any ? QStringLiteral("Select a call to hear it and leave coach notes.") : QString()));
    } else {
        auto* head = new QVBoxLayout;
        head->setSpacing(4);
        auto* title = label(call->client, PlazaTokens::Typeface::dialogTitle());
        title->setHeading(true);
        head->addWidget(title);
        head->addWidget(label(call->source + QStringLiteral(" · ") + call->direction + QStringLiteral(" · ") +
                                  PlazaWorkPlanModel::durationText(call->duration),
                              PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground));
        v->addLayout(head);
        QVBoxLayout* facts = nullptr;
        v->addWidget(cardOf(facts));
        facts->addWidget(detailRow(QStringLiteral("Outcome"), call->outcome, m_narrow));
        facts->addWidget(detailRow(QStringLiteral("Teammate"), call->who, m_narrow));
        if (!call->notes.isEmpty()) facts->addWidget(selectable(call->notes));
        // Strict mode refuses malformed addresses instead of mending them, and only the https
        // scheme gets a button; an http or file address shows none.
        const QUrl recording(call->external_recording, QUrl::StrictMode);
        if (!call->external_recording.isEmpty() && recording.isValid() && recording.scheme() == QLatin1String("https")) {
            auto* open = new PlazaButton(QStringLiteral("Open recording"), QStringLiteral("play.circle"), kOutline);
            open->setAccessibleName(QStringLiteral("Open recording"));
            connect(open, &QPushButton::clicked, this, [this, recording] { openLink(recording); });
            facts->addWidget(open, 0, Qt::AlignLeft);
        }
        QVBoxLayout* notes = nullptr;
        v->addWidget(cardOf(notes));
        notes->addWidget(new PlazaSectionHeader(
            QStringLiteral("Coach notes"), call->coach_notes.isEmpty() ? QString() : QString::number(call->coach_notes.size())));
        if (call->coach_notes.isEmpty())
            notes->addWidget(label(QStringLiteral("No coach notes yet."), PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground));
        for (const PlazaCoachNote& n : call->coach_notes) {
            auto* block = new PlazaCardSurface(8);
            auto* b = new QVBoxLayout(block);
            b->setContentsMargins(10, 10, 10, 10);
            b->setSpacing(3);
            b->addWidget(selectable(n.body));
            b->addWidget(label(n.author + QStringLiteral(" · ") + shownTime(n.at),
                               PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground));
            notes->addWidget(block);
        }
    }
    v->addStretch(1);
    // takeWidget() gives the ownership of the old content back, so it has to be deleted here.
    delete m_callDetail->takeWidget();
    m_callDetail->setWidget(content);
    // Content put into a scroll area that is already visible stays hidden until it is shown
    // explicitly.
    content->show();
}

// ---- Dialer

QWidget* NativeWorkPlanView::buildDialer() {
    auto* split = new QSplitter(Qt::Horizontal);
    split->setChildrenCollapsible(false);
    auto* left = new QWidget;
    left->setMinimumWidth(330);
    m_dialerSplit = split;
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(12, 12, 12, 0);
    lv->setSpacing(8);
    m_leadSearch = new QLineEdit;
    m_leadSearch->setPlaceholderText(QStringLiteral("Search leads"));
    m_leadSearch->setAccessibleName(QStringLiteral("Search leads"));
    m_leadSearch->setClearButtonEnabled(true);
    setFieldStyle(m_leadSearch);
    connect(m_leadSearch, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.setLeadSearch(t); });
    connect(m_leadSearch, &QLineEdit::returnPressed, this, [this] { m_model.submitLeadSearch(); });
    lv->addWidget(m_leadSearch);
    auto* queueRow = new QHBoxLayout;
    auto* queueLabel = label(QStringLiteral("Queue"));
    queueRow->addWidget(queueLabel);
    m_leadListPicker = new QComboBox;
    m_leadListPicker->setAccessibleName(QStringLiteral("Queue"));
    setFieldStyle(m_leadListPicker);
    queueLabel->setBuddy(m_leadListPicker);
    for (const auto& [name, id] : PlazaWorkPlanModel::leadLists()) m_leadListPicker->addItem(name, id);
    // With this policy the picker asks for room for six characters instead of its longest queue
    // name, so a long name cannot widen the list pane.
    m_leadListPicker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_leadListPicker->setMinimumContentsLength(6);
    connect(m_leadListPicker, &QComboBox::activated, this,
            [this](int i) { m_model.setLeadList(m_leadListPicker->itemData(i).toString()); });
    queueRow->addWidget(m_leadListPicker, 1);
    lv->addLayout(queueRow);
    // fillLeads() inserts the callbacks pill at index 1 of this row, between the count and the
    // stretch, so the order of these two is part of the arrangement.
    m_countRow = new QHBoxLayout;
    m_countRow->setSpacing(6);
    m_leadCount = label(QString(), PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground);
    m_countRow->addWidget(m_leadCount);
    m_countRow->addStretch(1);
    lv->addLayout(m_countRow);
    m_leadList = new PlazaPlanList(QStringLiteral("Leads"));
    lv->addWidget(m_leadList, 1);
    connect(m_leadList, &PlazaPlanList::selectionKeyChanged, this,
            [this](const std::optional<QString>& key) {
                // An empty key is ignored: when the row selection is lost, the chosen lead and its
                // card stay as they are.
                if (key) m_model.setSelectedLeadID(key);
            });
    // An empty host, filled by fillLeads() each time, because its wording depends on whether a
    // search is active.
    m_leadsEmpty = new QWidget;
    new QVBoxLayout(m_leadsEmpty);
    lv->addWidget(m_leadsEmpty, 1);
    m_pager = new QWidget;
    auto* pager = new QHBoxLayout(m_pager);
    pager->setContentsMargins(0, 0, 0, 12);
    m_previous = new PlazaButton(QStringLiteral("Previous"), kOutline);
    m_next = new PlazaButton(QStringLiteral("Next"), kOutline);
    m_previous->setAccessibleName(QStringLiteral("Previous"));
    m_next->setAccessibleName(QStringLiteral("Next"));
    connect(m_previous, &QPushButton::clicked, this, [this] { m_model.previousLeads(); });
    connect(m_next, &QPushButton::clicked, this, [this] { m_model.nextLeads(); });
    pager->addWidget(m_previous);
    pager->addStretch(1);
    pager->addWidget(m_next);
    lv->addWidget(m_pager);
    split->addWidget(left);

    auto* right = new QWidget;
    right->setMinimumWidth(380);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    m_cardState = new QWidget;
    new QVBoxLayout(m_cardState);
    rv->addWidget(m_cardState, 1);

    m_cardBody = new QWidget;
    auto* body = new QVBoxLayout(m_cardBody);
    body->setContentsMargins(PlazaSpacing::page, PlazaSpacing::page, PlazaSpacing::page, PlazaSpacing::page);
    body->setSpacing(PlazaSpacing::page);
    m_cardTop = new QWidget;
    m_cardTopLayout = new QVBoxLayout(m_cardTop);
    m_cardTopLayout->setContentsMargins(0, 0, 0, 0);
    m_cardTopLayout->setSpacing(PlazaSpacing::page);
    body->addWidget(m_cardTop);

    QVBoxLayout* call = nullptr;
    body->addWidget(cardOf(call));
    call->addWidget(new PlazaSectionHeader(QStringLiteral("Call")));
    auto* callInfo = new QWidget;
    m_callInfo = new QVBoxLayout(callInfo);
    m_callInfo->setContentsMargins(0, 0, 0, 0);
    call->addWidget(callInfo);
    m_callButton = new PlazaButton(QStringLiteral("Call this lead"), QStringLiteral("phone.fill"), kPrimary);
    m_callButton->setAccessibleName(QStringLiteral("Call this lead"));
    // Pressing the button starts no call; it only asks for the confirmation, and the call is made
    // from the handler in openCallConfirm().
    connect(m_callButton, &QPushButton::clicked, this, [this] { m_model.setShowCallConfirm(true); });
    call->addWidget(m_callButton, 0, Qt::AlignLeft);
    call->setObjectName(QStringLiteral("callSection"));

    QVBoxLayout* outcome = nullptr;
    body->addWidget(cardOf(outcome));
    outcome->addWidget(new PlazaSectionHeader(QStringLiteral("Record call outcome")));
    auto* outcomeRow = new QHBoxLayout;
    auto* outcomeLabel = label(QStringLiteral("Outcome"));
    outcomeRow->addWidget(outcomeLabel);
    m_outcomePicker = new QComboBox;
    m_outcomePicker->setAccessibleName(QStringLiteral("Outcome"));
    setFieldStyle(m_outcomePicker);
    outcomeLabel->setBuddy(m_outcomePicker);
    for (const auto& [name, id] : PlazaWorkPlanModel::outcomes()) m_outcomePicker->addItem(name, id);
    // A narrow pane may squeeze the picker below its longest choice.
    m_outcomePicker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_outcomePicker->setMinimumContentsLength(6);
    connect(m_outcomePicker, &QComboBox::activated, this,
            [this](int i) { m_model.setOutcome(m_outcomePicker->itemData(i).toString()); });
    outcomeRow->addWidget(m_outcomePicker, 1);
    outcome->addLayout(outcomeRow);
    m_callbackRow = new QWidget;
    auto* cb = new QHBoxLayout(m_callbackRow);
    cb->setContentsMargins(0, 0, 0, 0);
    auto* cbLabel = label(QStringLiteral("Call back"));
    cb->addWidget(cbLabel);
    m_callbackEdit = new QDateTimeEdit;
    m_callbackEdit->setAccessibleName(QStringLiteral("Call back"));
    m_callbackEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    m_callbackEdit->setCalendarPopup(true);
    setFieldStyle(m_callbackEdit);
    cbLabel->setBuddy(m_callbackEdit);
    connect(m_callbackEdit, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& at) {
        // dateTimeChanged is emitted for values set by code as well, so the flag has to be tested
        // here. The pickers do without it because activated comes from the user alone.
        if (!m_syncing) m_model.setCallbackDate(at);
    });
    cb->addWidget(m_callbackEdit, 1);
    outcome->addWidget(m_callbackRow);
    m_outcomeNotes = new QPlainTextEdit;
    m_outcomeNotes->setPlaceholderText(QStringLiteral("Notes"));
    m_outcomeNotes->setAccessibleName(QStringLiteral("Notes"));
    m_outcomeNotes->setTabChangesFocus(true);
    m_outcomeNotes->setFixedHeight(3 * m_outcomeNotes->fontMetrics().lineSpacing() + 16);
    setFieldStyle(m_outcomeNotes);
    connect(m_outcomeNotes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_syncing) m_model.setOutcomeNotes(m_outcomeNotes->toPlainText());
        // The same rule as for the coach note: at least three lines, at most six, then the field
        // scrolls.
        const int lines = std::clamp(int(m_outcomeNotes->document()->blockCount()), 3, 6);
        m_outcomeNotes->setFixedHeight(lines * m_outcomeNotes->fontMetrics().lineSpacing() + 16);
    });
    outcome->addWidget(m_outcomeNotes);
    auto* saveRow = new QHBoxLayout;
    m_saving = new PlazaInlineProgress(QStringLiteral("Saving…"));
    saveRow->addWidget(m_saving);
    saveRow->addStretch(1);
    m_saveOutcome = new PlazaButton(QStringLiteral("Save outcome"), kPrimary);
    m_saveOutcome->setAccessibleName(QStringLiteral("Save outcome"));
    connect(m_saveOutcome, &QPushButton::clicked, this, [this] { m_model.start(m_model.saveOutcome()); });
    saveRow->addWidget(m_saveOutcome);
    outcome->addLayout(saveRow);
    body->addStretch(1);
    m_card = scrolling(m_cardBody);
    rv->addWidget(m_card, 1);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    // Sets the first proportion, about 38 to 62; the splitter scales the two numbers to the width
    // it really has.
    split->setSizes({420, 680});
    return split;
}

void NativeWorkPlanView::fillLeads() {
    if (!m_dialerPage) return;  // built with its first opening
    const auto& page = m_model.leads();
    if (!page) return;
    m_leadCount->setText(QString::number(page->total) + QStringLiteral(" leads"));
    if (m_callbacksPill) {
        // Deleting the pill also takes it out of the row's layout, so reloads do not pile up pills
        // and an old one disappears when no callbacks are due.
        delete m_callbacksPill;
        m_callbacksPill = nullptr;
    }
    if (page->callbacks_due >= 1) {
        m_callbacksPill = new PlazaStatusPill(QString::number(page->callbacks_due) + QStringLiteral(" callbacks due"),
                                              PlazaPillTone::warn);
        m_countRow->insertWidget(1, m_callbacksPill);
    }
    QList<PlazaPlanRow> rows;
    for (const PlazaSalesLead& lead : page->leads) {
        PlazaPlanRow r;
        r.id = lead.id;
        r.title = lead.name;
        r.subtitle = lead.contact + QStringLiteral(" · ") + lead.phone;
        if (lead.callback_at)
            r.subtitle += QStringLiteral("  ·  Callback ") + shownTime(*lead.callback_at);
        r.symbol = lead.callback_at ? QStringLiteral("phone.arrow.up.right") : QString();
        rows.append(r);
    }
    m_leadList->setRows(std::move(rows));
    m_leadList->selectKey(m_model.selectedLeadID());
    const bool empty = page->leads.isEmpty();
    m_leadList->setVisible(!empty);
    m_leadsEmpty->setVisible(empty);
    // Cleared on each fill, so the wording follows the current search and nothing is kept once
    // leads are listed again.
    plaza::ui::clearLayout(m_leadsEmpty->layout());
    if (empty) {
        const bool searched = !m_model.leadSearch().isEmpty();
        m_leadsEmpty->layout()->addWidget(new PlazaEmptyState(
            searched ? QStringLiteral("No matching leads") : QStringLiteral("No leads in this list"),
            QStringLiteral("person.crop.circle.badge.questionmark"),
            searched ? QStringLiteral("Try a different name, phone number or list.")
                     : QStringLiteral("Pick another list to keep calling.")));
    }
    m_pager->setVisible(m_model.hasPager());
    // The pager's buttons get their state only here, so it follows the page of leads that was
    // loaded last.
    m_previous->setEnabled(m_model.canGoBack());
    m_next->setEnabled(m_model.canGoOn());
    m_syncing = true;
    m_leadListPicker->setCurrentIndex(m_leadListPicker->findData(m_model.leadList()));
    m_syncing = false;
}

void NativeWorkPlanView::fillCard() {
    if (!m_dialerPage) return;  // built with its first opening
    const auto& lead = m_model.leadDetail();
    if (!lead) {
        // Without a chosen lead, or after an error, the pane asks for a choice. A lead that is
        // chosen but has no details and no error counts as still loading.
        const bool showChoose = !m_model.selectedLeadID() || !m_model.error().isEmpty();
        // The two flags make up the state compared below: 1 asks for a choice among listed leads,
        // 2 does so with no leads listed, and 3 is loading.
        const bool any = m_model.leads() && !m_model.leads()->leads.isEmpty();
        // Built again only when what it says changes (every keystroke elsewhere refreshes).
        const int state = showChoose ? (any ? 1 : 2) : 3;
        if (state == m_cardStateShown) return;
        m_cardStateShown = state;
        plaza::ui::clearLayout(m_cardState->layout());
        if (showChoose)
            m_cardState->layout()->addWidget(new PlazaEmptyState(
                QStringLiteral("Choose a lead"), QStringLiteral("phone"),
                any ? QStringLiteral("Select a lead to see details and log the call.") : QString()));
        else
            m_cardState->layout()->addWidget(new PlazaLoadingState(QStringLiteral("Loading lead…")));
        return;
    }
    // 0 stands for a filled card and equals none of the three placeholder states, so the next
    // placeholder is built anew.
    m_cardStateShown = 0;
    plaza::ui::clearLayout(m_cardTopLayout);
    auto* head = new QVBoxLayout;
    head->setSpacing(4);
    auto* name = label(lead->name, PlazaTokens::Typeface::dialogTitle());
    name->setHeading(true);
    head->addWidget(name);
    head->addWidget(label(joinNonEmpty({lead->contact, lead->city, lead->state}), PlazaTokens::Typeface::body(),
                          PlazaTokens::mutedForeground));
    // The heading gets a widget of its own, so that the layout cleared on each fill holds nothing
    // but widgets.
    auto* headWidget = new QWidget;
    headWidget->setLayout(head);
    // A layout installed on a widget takes the style's default margins, unlike one nested in
    // another layout, so they are set back to zero.
    head->setContentsMargins(0, 0, 0, 0);
    m_cardTopLayout->addWidget(headWidget);
    QVBoxLayout* details = nullptr;
    m_cardTopLayout->addWidget(cardOf(details));
    details->addWidget(detailRow(QStringLiteral("Phone"), lead->phone, m_narrow));
    details->addWidget(detailRow(QStringLiteral("Email"), lead->email, m_narrow));
    details->addWidget(detailRow(QStringLiteral("Status"), lead->status, m_narrow));
    // The same rule as for a recording: only a well-formed https address gets a button, so one
    // without a scheme shows none.
    const QUrl website(lead->website, QUrl::StrictMode);
    if (!lead->website.isEmpty() && website.isValid() && website.scheme() == QLatin1String("https")) {
        auto* open = new PlazaButton(QStringLiteral("Open website"), QStringLiteral("safari"), kOutline);
        open->setAccessibleName(QStringLiteral("Open website"));
        connect(open, &QPushButton::clicked, this, [this, website] { openLink(website); });
        details->addWidget(open, 0, Qt::AlignLeft);
    }
    if (!lead->details.isEmpty()) details->addWidget(selectable(lead->details));
    // The call section: the callback number, or why calling is off.
    const auto& config = m_model.salesConfig();
    plaza::ui::clearLayout(m_callInfo);
    QVBoxLayout* ci = m_callInfo;
    // A configuration that has not been loaded counts as calling being off: the notice is shown
    // and the button stays hidden.
    if (config && config->calls_active) {
        if (!config->my_cell.isEmpty())
            ci->addWidget(label(QStringLiteral("Your callback number: ") + config->my_cell, PlazaTokens::Typeface::small(),
                                PlazaTokens::mutedForeground));
    } else {
        ci->addWidget(label(QStringLiteral("Calling is not configured for this account"), PlazaTokens::Typeface::body(),
                            PlazaTokens::mutedForeground));
    }
    // This decides only whether the button is there. Whether it can be pressed is set by
    // refreshContent() from canStartCall().
    m_callButton->setVisible(config && config->calls_active);
}

// ---- Team, Status report, Company suggestions

QWidget* NativeWorkPlanView::buildTeam() {
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(PlazaSpacing::page, PlazaSpacing::page, PlazaSpacing::page, PlazaSpacing::page);
    v->setSpacing(PlazaSpacing::page);
    auto* pickRow = new QHBoxLayout;
    auto* teammate = label(QStringLiteral("Teammate"));
    pickRow->addWidget(teammate);
    m_teammatePicker = new QComboBox;
    m_teammatePicker->setAccessibleName(QStringLiteral("Teammate"));
    m_teammatePicker->setFixedWidth(280);
    setFieldStyle(m_teammatePicker);
    teammate->setBuddy(m_teammatePicker);
    pickRow->addWidget(m_teammatePicker);
    pickRow->addStretch(1);
    v->addLayout(pickRow);
    connect(m_teammatePicker, &QComboBox::activated, this,
            [this](int i) { m_model.setTeamPerson(m_teammatePicker->itemData(i).toString()); });
    auto* body = new QWidget;
    m_teamBody = new QVBoxLayout(body);
    m_teamBody->setContentsMargins(0, 0, 0, 0);
    m_teamBody->setSpacing(PlazaSpacing::page);
    v->addWidget(body);
    // The list stays outside m_teamBody, whose contents are replaced with each reply. So it lives
    // on, and new rows can be compared with the ones it has.
    m_teamList = new PlazaPlanList(QStringLiteral("Teammate follow ups"));
    m_teamList->setOnPageMargins();
    m_teamList->rowModel().setExpander([this](const PlazaPlanRow& r) { return entryRow(r, m_teamEntries, teamPerson()); });
    // The list shares a scrolling page with the tiles above it; the minimum keeps it from being
    // squeezed flat in a low window.
    m_teamList->setMinimumHeight(260);
    connect(m_teamList, &PlazaPlanList::actionTriggered, this, [this](const QString& key) {
        const auto& team = m_model.team();
        // The rows belong to the plan in the team reply, so without that plan there is nothing a
        // click could complete.
        if (!team || !team->plan) return;
        if (const PlazaWorkEntry* e = entryAt(m_teamList, m_teamEntries, key))
            m_model.start(m_model.complete(*e, team->person ? team->person->id : QString()));
    });
    v->addWidget(m_teamList, 1);
    return scrolling(content);
}

void NativeWorkPlanView::fillTeam() {
    if (!m_teamPage) return;  // built with its first opening
    const auto& team = m_model.team();
    if (!team) return;
    m_syncing = true;
    // Refilling moves the current index several times, but the model hears nothing of it, as only
    // activated is connected.
    m_teammatePicker->clear();
    for (const PlazaPerson& p : team->people) m_teammatePicker->addItem(p.name, p.id);
    // A person who is not in the list gives -1, which leaves the picker without a choice; the
    // follow up picker falls back to its first item instead.
    m_teammatePicker->setCurrentIndex(m_teammatePicker->findData(m_model.teamPerson()));
    m_syncing = false;
    plaza::ui::clearLayout(m_teamBody);
    if (team->dialer)
        m_teamBody->addWidget(tileRow({tile(team->dialer->logged, QStringLiteral("Outcomes logged")),
                                       tile(team->dialer->placed, QStringLiteral("Calls placed")),
                                       new PlazaMetricTile(QString::number(team->dialer->talk_minutes) + QLatin1Char('m'),
                                                           QStringLiteral("Talk time"), PlazaPillTone::neutral),
                                       tile(team->dialer->appointments_set, QStringLiteral("Appointments"))}));
    // Three empty widgets fill up the row, so the single tile is about as wide as one of the four
    // dialer tiles.
    if (team->posts_awaiting)
        m_teamBody->addWidget(tileRow({tile(*team->posts_awaiting, QStringLiteral("Posts awaiting approval")), new QWidget,
                                       new QWidget, new QWidget}));
    if (team->plan) {
        m_teamBody->addWidget(new PlazaSectionHeader(
            (team->person ? team->person->name : QStringLiteral("Team")) + QStringLiteral(" follow ups")));
        // Uses the same rows as the Follow up tab, but with an entry list of its own, so the two
        // pages do not disturb each other's indexes.
        m_teamList->setRows(planRows({{QStringLiteral("Overdue"), &team->plan->overdue},
                                      {QStringLiteral("Today"), &team->plan->today},
                                      {QStringLiteral("This week"), &team->plan->week}},
                                     m_teamEntries, m_teamList->rowModel().rowCount() > 0));
    } else if (!team->dialer && !team->posts_awaiting) {
        auto* empty = new PlazaEmptyState(QStringLiteral("No activity to show"), QStringLiteral("person.3"),
                                          QStringLiteral("Pick a teammate to see their calls and follow ups."));
        empty->setMinimumHeight(260);
        m_teamBody->addWidget(empty);
    }
    if (!team->plan) {
        // The rows go first and the entries after them, so that no row is left with an index into
        // an emptied list.
        m_teamList->setRows({});
        m_teamEntries.clear();
    }
    m_teamList->setVisible(team->plan.has_value());
}

QWidget* NativeWorkPlanView::buildStatus() {
    auto* content = new QWidget;
    m_statusBody = new QVBoxLayout(content);
    m_statusBody->setContentsMargins(PlazaSpacing::page, PlazaSpacing::page, PlazaSpacing::page, PlazaSpacing::page);
    m_statusBody->setSpacing(PlazaSpacing::page);
    return scrolling(content);
}

void NativeWorkPlanView::fillStatus() {
    if (!m_statusPage) return;  // built with its first opening
    const auto& s = m_model.status();
    if (!s) return;
    // The page is made again from each reply as a whole, so groups that are absent from the new
    // one disappear.
    plaza::ui::clearLayout(m_statusBody);
    m_statusBody->addWidget(label(QStringLiteral("Company status · ") + s->date, PlazaTokens::Typeface::body(),
                                  PlazaTokens::mutedForeground));
    const auto group = [this](const QString& title, const QList<QWidget*>& tiles) {
        m_statusBody->addWidget(new PlazaSectionHeader(title));
        m_statusBody->addWidget(tileRow(tiles));
    };
    // The figures for today and for the week are both optional, and an absent one leaves out its
    // whole group, heading included.
    if (const auto& t = s->sales.today)
        group(QStringLiteral("Sales today"), {tile(t->calls, QStringLiteral("Call outcomes")),
                                              tile(t->connected_calls, QStringLiteral("Connected calls")),
                                              tile(t->appointments, QStringLiteral("Appointments")),
                                              tile(t->proposals, QStringLiteral("Proposals")), tile(t->won, QStringLiteral("Won"))});
    if (const auto& w = s->sales.week)
        group(QStringLiteral("Sales this week"), {tile(w->calls, QStringLiteral("Call outcomes")),
                                                  tile(w->appointments, QStringLiteral("Appointments")),
                                                  tile(w->proposals, QStringLiteral("Proposals")), tile(w->won, QStringLiteral("Won"))});
    // The collected sum arrives as text and is shown as sent. Failed charges are neutral at 0 and
    // turn bad from 1 on.
    group(QStringLiteral("Delivery and collections"),
          {tile(s->fulfillment.awaiting, QStringLiteral("Posts awaiting")),
           tile(s->fulfillment.live_week, QStringLiteral("Posts live this week")),
           new PlazaMetricTile(s->money.collected_week, QStringLiteral("Collected this week"), PlazaPillTone::neutral),
           tile(s->money.failed_count, QStringLiteral("Failed charges"),
                s->money.failed_count >= 1 ? PlazaPillTone::bad : PlazaPillTone::neutral)});
    // Concerns only warn, while failed requests show as bad; at 0 both tiles are neutral.
    group(QStringLiteral("Needs attention"),
          {tile(s->clients.concern_count, QStringLiteral("Client concerns"),
                s->clients.concern_count > 0 ? PlazaPillTone::warn : PlazaPillTone::neutral),
           tile(s->quill.open, QStringLiteral("Open Quill requests")),
           tile(s->quill.failed_week, QStringLiteral("Quill failed this week"),
                s->quill.failed_week > 0 ? PlazaPillTone::bad : PlazaPillTone::neutral)});
    // Takes up the height left over, so the groups keep together at the top of a tall page.
    m_statusBody->addStretch(1);
}

QWidget* NativeWorkPlanView::buildSuggestions() {
    auto* content = new QWidget;
    m_suggestionsBody = new QVBoxLayout(content);
    m_suggestionsBody->setContentsMargins(PlazaSpacing::page, PlazaSpacing::page, PlazaSpacing::page, PlazaSpacing::page);
    m_suggestionsBody->setSpacing(PlazaSpacing::page);
    return scrolling(content);
}

void NativeWorkPlanView::fillSuggestions() {
    if (!m_suggestionsPage) return;  // built with its first opening
    const auto& list = m_model.suggestions();
    if (!list) return;
    plaza::ui::clearLayout(m_suggestionsBody);
    auto* intro = new QHBoxLayout;
    intro->addWidget(wrapped(QStringLiteral("Companies with checked gaps from recent Market Scans. Review each finding "
                                            "before a proposal."),
                             PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground),
                     1);
    auto* more = new PlazaButton(QStringLiteral("Run another Market Scan"), kOutline);
    more->setAccessibleName(QStringLiteral("Run another Market Scan"));
    // Goes through setTab(), as a click on the strip does. contentPage() has no page of this name,
    // so what opens is up to the model.
    connect(more, &QPushButton::clicked, this, [this] { m_model.setTab(QStringLiteral("Market Scan")); });
    intro->addWidget(more, 0, Qt::AlignTop);
    auto* introWidget = new QWidget;
    introWidget->setLayout(intro);
    intro->setContentsMargins(0, 0, 0, 0);
    m_suggestionsBody->addWidget(introWidget);
    if (list->isEmpty()) {
        auto* empty = new PlazaEmptyState(QStringLiteral("No company suggestions yet"), QStringLiteral("lightbulb"),
                                          QStringLiteral("Run a local Market Scan to find companies."),
                                          QStringLiteral("Open Market Scan"),
                                          [this] { m_model.setTab(QStringLiteral("Market Scan")); });
        // Gives the empty state a height of its own, since the stretch at the end would otherwise
        // take the free room.
        empty->setMinimumHeight(280);
        m_suggestionsBody->addWidget(empty);
    }
    for (const PlazaWorkPlanModel::Suggestion& s : *list) {
        QVBoxLayout* card = nullptr;
        m_suggestionsBody->addWidget(cardOf(card, 9));
        auto* name = label(s.prospect.name, PlazaTokens::Typeface::bodyStrong());
        card->addWidget(name);
        card->addWidget(label(s.scan.service + QStringLiteral(" · ") + s.scan.city + QStringLiteral(" · scanned ") +
                                  PlazaWorkPlanModel::shownDay(s.scan.created_at),
                              PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground));
        card->addWidget(selectable(s.prospect.summary));
        for (const QString& gap : s.prospect.gaps) {
            auto* row = new QHBoxLayout;
            row->addWidget(new PlazaSymbolView(QStringLiteral("checkmark.circle"), 14, PlazaTokens::success));
            row->addWidget(wrapped(gap), 1);
            card->addLayout(row);
        }
        if (!s.prospect.services.isEmpty())
            card->addWidget(wrapped(QStringLiteral("Possible services: ") + QStringList(s.prospect.services).join(QStringLiteral(" · ")),
                                    PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground));
        auto* copy = new PlazaButton(QStringLiteral("Copy draft pitch"), QStringLiteral("doc.on.doc"), kOutline);
        // The visible text is the same on each card, so the accessible name adds the company to
        // tell the buttons apart.
        copy->setAccessibleName(QStringLiteral("Copy draft pitch for ") + s.prospect.name);
        // The pitch is made now and copied into the handler, because s refers to the model's list,
        // which the next reply may replace.
        const QString pitch = s.pitch();
        connect(copy, &QPushButton::clicked, this, [this, pitch] { copyText(pitch); });
        card->addWidget(copy, 0, Qt::AlignLeft);
    }
    m_suggestionsBody->addStretch(1);
}

// ---- sheets and the live-call confirmation

void NativeWorkPlanView::syncSheets() {
    // Brings the open dialogs in line with the model's flags. It runs on each refresh, so it first
    // looks whether a sheet is already there; a second one is not opened on top.
    const bool wantSheet = m_model.showReminder() || m_model.showTask();
    if (wantSheet && !m_sheet) openSheet(m_model.showTask());
    // The flag can also go down without the user closing the sheet. Closing it here then ends in
    // the finished handler, which lowers the same flag once more.
    if (!wantSheet && m_sheet) m_sheet->close();
    // Another lead picked closes the confirmation before its card has loaded.
    closeStaleCallConfirm();
    // Read after the stale check, because closing a stale dialog lowers this flag; a value read
    // earlier would open the confirmation again at once.
    if (m_model.showCallConfirm() && !m_confirm) openCallConfirm();
}

void NativeWorkPlanView::openSheet(bool task) {
    m_sheetIsTask = task;
    auto* dialog = new QDialog(window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(task ? QStringLiteral("New company task") : QStringLiteral("New reminder"));
    dialog->setFixedWidth(430);
    auto* v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 24, 24, 24);
    v->setSpacing(16);
    auto* heading = label(dialog->windowTitle(), PlazaTokens::Typeface::dialogTitle());
    heading->setHeading(true);
    v->addWidget(heading);
    auto* title = new QLineEdit(m_model.title());
    title->setPlaceholderText(task ? QStringLiteral("Task title") : QStringLiteral("What needs to happen?"));
    title->setAccessibleName(task ? QStringLiteral("Task title") : QStringLiteral("Reminder title"));
    setFieldStyle(title);
    v->addWidget(title);
    QDateTimeEdit* due = nullptr;
    // Only a reminder has a due time, so the sheet for a task is built without the field and due
    // stays null.
    if (!task) {
        auto* row = new QHBoxLayout;
        auto* dueLabel = label(QStringLiteral("Due"));
        row->addWidget(dueLabel);
        due = new QDateTimeEdit(m_model.due());
        due->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        due->setCalendarPopup(true);
        due->setAccessibleName(QStringLiteral("Due"));
        setFieldStyle(due);
        dueLabel->setBuddy(due);
        row->addWidget(due, 1);
        v->addLayout(row);
        // No syncing flag is needed: the field has its value before this connection is made, and
        // nothing here writes to it afterwards.
        connect(due, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& at) { m_model.setDue(at); });
    }
    // While an earlier creation may have happened, the sheet says so beside the refused Create.
    auto* held = wrapped(QString(), PlazaTokens::Typeface::small(), PlazaTokens::warning);
    held->setAccessibleName(QStringLiteral("Held"));
    v->addWidget(held);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new PlazaButton(QStringLiteral("Cancel"), kOutline);
    cancel->setAccessibleName(QStringLiteral("Cancel"));
    auto* create = new PlazaButton(QStringLiteral("Create"), kPrimary);
    create->setAccessibleName(QStringLiteral("Create"));
    // Return in the title field then presses Create, and does nothing while Create is disabled.
    create->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    v->addLayout(buttons);
    // The one place that sets what the sheet allows and says. The hold notice is asked for this
    // kind of sheet, and its line takes no room while there is none.
    const auto update = [this, create, held, task] {
        create->setEnabled(task ? m_model.canCreateTask() : m_model.canCreateReminder());
        const QString notice = m_model.sheetHold(task);
        held->setText(notice);
        held->setVisible(!notice.isEmpty());
    };
    update();
    connect(title, &QLineEdit::textEdited, this, [this](const QString& t) { m_model.setTitle(t); });
    // The dialog is the context of this connection, so it ends with the dialog and update cannot
    // reach deleted buttons.
    connect(&m_model, &PlazaWorkPlanModel::changed, dialog, update);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // Create does not close the sheet. It stays open with its text until the model lowers the flag
    // and syncSheets() closes it.
    connect(create, &QPushButton::clicked, this, [this, task] {
        m_model.start(task ? m_model.createTask() : m_model.createReminder());
    });
    // Cancel, Escape and a close from syncSheets() all end here, so the flag is lowered in one
    // place. Left raised, it would make the next refresh open the sheet again.
    connect(dialog, &QDialog::finished, this, [this, task] {
        if (task) m_model.setShowTask(false);
        else m_model.setShowReminder(false);
    });
    // Nothing resets this member by hand; syncSheets() and the destructor count on it reading null
    // once the closed dialog has deleted itself.
    m_sheet = dialog;
    // show() returns at once, so no nested event loop runs, and window modality still blocks the
    // page behind the sheet.
    dialog->show();
    title->setFocus();
}

void NativeWorkPlanView::openCallConfirm() {
    // The dialog names the lead on the card now, and the call goes to that lead alone.
    m_confirmTarget = m_model.callTarget();
    // Without a target the button reads "Call lead", and confirming does nothing, because the
    // handler tests the target first.
    const QString number = m_confirmTarget ? m_confirmTarget->phone : QStringLiteral("lead");
    PlazaConfirmation confirmation{
        QStringLiteral("Start a live call?"),
        QStringLiteral("Plaza will ring your saved callback number and connect this lead. This action can incur call "
                       "charges."),
        QStringLiteral("Call ") + number, PlazaConfirmation::Kind::irreversible};
    // The handler gets a copy of its own, since the finished handler clears m_confirmTarget before
    // the confirmed action runs.
    const std::optional<PlazaWorkPlanModel::CallTarget> target = m_confirmTarget;
    PlazaDialog* dialog = PlazaDialog::confirm(this, confirmation, [this, target] {
        if (target) m_model.start(m_model.startCall(*target));
    });
    m_confirm = dialog;
    // Closed any way, the dialog is no longer wanted (before its handler runs).
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        // A late signal from an earlier dialog must not wipe the state of the one that is open
        // now.
        if (m_confirm != dialog) return;
        // Forgotten before the model is told: if the model answers with its changed signal, a
        // refresh runs inside that call and must not find the closed dialog.
        m_confirm = nullptr;
        m_confirmTarget.reset();
        m_model.setShowCallConfirm(false);
    });
    m_confirm->setWindowTitle(QStringLiteral("Start a live call?"));
    m_confirm->actionButton()->setAccessibleName(QStringLiteral("Call ") + number);
}

// Runs on each refresh and again when a lead arrives. Both targets are optional, so a card that is
// still loading, with no target, also differs from a named lead.
void NativeWorkPlanView::closeStaleCallConfirm() {
    // The card no longer shows the lead the open confirmation names (a page landed, another row
    // was picked, the card is loading): the dialog closes and says why, nothing is called.
    if (!m_confirm || m_model.callTarget() == m_confirmTarget) return;
    // Copied first, because the reset below and the finished handler both clear the member, and
    // refuseCall() still has to know which lead was meant.
    const std::optional<PlazaWorkPlanModel::CallTarget> named = m_confirmTarget;
    m_confirmTarget.reset();
    // Ends in the finished handler, which forgets the dialog and lowers the model's flag, so the
    // next refresh does not open it again.
    m_confirm->reject();
    if (named) m_model.refuseCall(*named);
}
