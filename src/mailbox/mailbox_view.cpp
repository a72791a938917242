/*
 * Builds the mail screen over a PlazaMailboxModel: a folder rail, a column with the thread list, a
 * reader and a floating composer that can also open as a dialog. Control runs in a circle: widgets
 * call the model, the model emits a signal, and the matching update or rebuild method reads the
 * state back from it. A rebuild throws a pane's widgets away and makes new ones, so it notes the
 * keyboard focus first, marks the old widgets stale, and then gives focus to the matching new
 * control. The constructor builds the panes and connects the signals before anything is loaded;
 * the model is started by the first showEvent.
 */
#include "mailbox/mailbox_view.h"
#include "screenkit/shell_tables.h"

#include "api/mail.h"
#include "design/components.h"
#include "design/dialogs.h"
#include "design/plain_text.h"
#include "design/theme.h"
#include "design/widgets.h"
#include "mail/mail_text.h"
#include "mail/reader/mail_preview.h"
#include "mailbox/mailbox_parts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using Model = PlazaMailboxModel;

QFont mailboxFont(qreal px, QFont::Weight w = QFont::Normal) { return PlazaTokens::Typeface::system(px, w); }

// A widget that fills itself with a colour token and follows the appearance.
class Surface : public QWidget {
public:
    // Without a radius the surface is a plain filled rectangle and the stroke is ignored; the
    // rounded form draws a stroke of 1 when one is given. Colours are kept as tokens and resolved
    // while painting, which is why a repaint is enough when the appearance changes.
    Surface(PlazaColor color, QWidget* parent = nullptr, qreal radius = 0, std::optional<PlazaColor> stroke = {})
        : QWidget(parent), m_color(color), m_radius(radius), m_stroke(stroke) {
        plaza::ui::onThemeChange(this, [this] { update(); });
    }
    void setColor(PlazaColor c) {
        m_color = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_radius <= 0) {
            p.fillRect(rect(), m_color.current());
            return;
        }
        plaza::ui::paintRoundedBox(&p, QRectF(rect()), m_radius, m_color.current(),
                                   m_stroke ? m_stroke->current() : QColor(Qt::transparent), m_stroke ? 1 : 0);
    }

private:
    PlazaColor m_color;
    qreal m_radius;
    std::optional<PlazaColor> m_stroke;
};

// A separator one pixel thick. Only the thickness is fixed; the layout stretches it the other way.
// It is hidden from accessibility because it says nothing a screen reader could use.
QWidget* line(bool vertical, QWidget* parent, double opacity = 1.0) {
    auto* w = new Surface(PlazaTokens::border.opacity(opacity), parent);
    if (vertical) w->setFixedWidth(1);
    else w->setFixedHeight(1);
    plaza::ui::setAccessibleHidden(w);
    return w;
}

// Plain text is set explicitly because these labels show subjects, names and snippets from mail: a
// text with angle brackets in it appears as written instead of being taken for markup.
PlazaLabel* label(const QString& text, const QFont& font, const PlazaColor& color, QWidget* parent = nullptr) {
    auto* l = new PlazaLabel(text, font, color, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

PlazaButton* button(const QString& title, PlazaButtonStyle::Variant v, QWidget* parent,
                    PlazaButtonStyle::Size size = PlazaButtonStyle::Size::small) {
    return new PlazaButton(title, PlazaButtonStyle{v, size}, parent);
}

// Widgets taken out of a pane wait for deletion until the event loop runs again; until then
// they are marked so that focus is never handed back to one of them.
const char* const kStale = "mailStale";
// The key that finds "the same control" again after a pane is built anew: a stable key where
// the accessible name changes with the state (a message header says expand or collapse),
// else the accessible name.
const char* const kFocusKey = "mailFocusKey";

// The mark is set on the widget that was taken out of a layout and not on its children, so the
// whole chain of parents is searched. Null counts as not stale.
bool isStale(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (w->property(kStale).toBool()) return true;
    return false;
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop because a pane is often rebuilt from inside the
            // click handler of one of its own buttons, which must outlive that handler. The mark
            // makes rememberFocus and findControl pass over the widget in the meantime.
            w->setProperty(kStale, true);
            w->deleteLater();
        }
        else if (QLayout* l = item->layout()) {
            clearLayout(l);
            delete l;
        }
        delete item;
    }
}

// Controls whose name stays the same need no key of their own: a toolbar button is found again as
// "Snooze". A message header is found by "header:" and the message's id.
QString focusKey(const QWidget* w) {
    const QVariant key = w->property(kFocusKey);
    return key.isValid() ? key.toString() : w->accessibleName();
}

// Where the keyboard was inside a pane before it was built anew: the control, and the caret
// and selection of a text field.
struct FocusMemo {
    bool had = false;
    QString key;
    // -1 in both means that the control was no text field, and restoreFocus then leaves the caret
    // alone. Otherwise anchor and position are the two ends of the selection, equal when nothing
    // is selected.
    int anchor = -1;
    int position = -1;
};

// Must run before the pane is cleared, since a control marked stale is no longer remembered. It
// asks the window for its focus widget, which is also known while the window is inactive. A null
// root, focus outside the pane, or focus on the root itself gives an empty memo.
FocusMemo rememberFocus(const QWidget* root) {
    FocusMemo m;
    QWidget* f = root ? root->window()->focusWidget() : nullptr;
    if (!root || !f || !root->isAncestorOf(f) || isStale(f)) return m;
    m.had = true;
    m.key = focusKey(f);
    if (auto* e = qobject_cast<QLineEdit*>(f)) {
        m.position = e->cursorPosition();
        // QLineEdit has no accessor for the anchor, so it is taken to be the end of the selection
        // where the caret isn't. With characters 2 to 5 selected, a caret at 2 means the anchor is
        // 5, and a caret at 5 means it is 2.
        m.anchor = !e->hasSelectedText() ? m.position
                   : e->selectionStart() == m.position ? e->selectionEnd()
                                                       : e->selectionStart();
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(f)) {
        m.position = t->textCursor().position();
        m.anchor = t->textCursor().anchor();
    }
    return m;
}

// The first control under `root` (in creation order) that `accept` takes and that can have focus.
QWidget* findControl(const QWidget* root, const std::function<bool(QWidget*)>& accept) {
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Visibility is asked relative to `root`, so controls of a pane that isn't on screen yet
        // still count, while those hidden on purpose, such as the subject field of a reply, don't.
        if (w->focusPolicy() == Qt::NoFocus || !w->isEnabled() || isStale(w) || !w->isVisibleTo(root)) continue;
        if (accept(w)) return w;
    }
    return nullptr;
}

void placeCaret(QWidget* w, int anchor, int position) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // The new field may hold less text than the old one, so both ends are clamped. A memo with
        // anchor 12 and position 8 in a text of 10 becomes a selection from 10 back over two
        // characters, with the caret at 8 as before.
        const int n = int(e->text().size());
        anchor = std::clamp(anchor, 0, n);
        position = std::clamp(position, 0, n);
        if (anchor == position) e->setCursorPosition(position);
        else e->setSelection(anchor, position - anchor);
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        // characterCount includes the document's closing paragraph mark, so the last position for
        // a caret is one less.
        const int n = std::max(0, t->document()->characterCount() - 1);
        QTextCursor c = t->textCursor();
        // The first call moves anchor and caret together; the second moves just the caret, which
        // creates the selection in its original direction.
        c.setPosition(std::clamp(anchor, 0, n));
        c.setPosition(std::clamp(position, 0, n), QTextCursor::KeepAnchor);
        t->setTextCursor(c);
    }
}

// Gives focus back to the same control, with its caret and selection; false when it is gone.
// A message's control that went away with its use ("Show entire message", "Show images")
// hands the keyboard to that message's header.
bool restoreFocus(const QWidget* root, const FocusMemo& m) {
    // A control without a key and without an accessible name can't be recognised again, so an
    // empty key counts as gone.
    if (!m.had || m.key.isEmpty()) return false;
    QWidget* w = findControl(root, [&](QWidget* c) { return focusKey(c) == m.key; });
    // The fallback for a control that vanished with its message still there: "images:42" becomes
    // "header:42". Everything after the first colon is kept, so an id may contain colons itself.
    // The prefixes set in buildMessageCard and this one have to agree.
    if (!w && m.key.contains(u':')) {
        const QString header = QStringLiteral("header:") + m.key.section(u':', 1);
        w = findControl(root, [&](QWidget* c) { return focusKey(c) == header; });
    }
    if (!w) return false;
    w->setFocus(Qt::OtherFocusReason);
    if (m.position >= 0) placeCaret(w, m.anchor, m.position);
    return true;
}

// Shows the widgets a layout holds now (a widget added to a shown parent appears only later),
// so that focus can go to them at once.
void showItems(QLayout* layout) {
    // Looks at the layout's own widgets; their children appear along with them. A widget that was
    // shown or hidden explicitly is left as it is, so a deliberate hide() survives.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget* w = layout->itemAt(i)->widget(); w && !w->isVisible() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            w->show();
}

// A banner in a narrow pane: the page's side margins shrink to the pane's, and the banner is
// as tall as its wrapped message needs (its own policy caps it at one line's height).
void fitBanner(PlazaErrorBanner* banner) {
    if (QLayout* l = banner->layout()) l->setContentsMargins(12, 8, 12, 4);
    banner->banner()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QLineEdit* plainField(const QString& placeholder, const QFont& font, QWidget* parent) {
    auto* f = new QLineEdit(parent);
    f->setPlaceholderText(placeholder);
    f->setFont(font);
    f->setFrame(false);
    // The placeholder doubles as the accessible name, and through focusKey also as the key by
    // which the field is found again after a rebuild.
    f->setAccessibleName(placeholder);
    plazaMailTintField(f);
    return f;
}

// The traditional format counts in steps of 1024 with one decimal: 1536 bytes read "1.5 kB" in an
// English locale.
QString byteCount(qint64 bytes) {
    if (bytes == 0) return QStringLiteral("Zero bytes");
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

}  // namespace

// The order matters here: the model exists before the panes are built, because the rail and the
// column's menu connect to it, and the panes exist before the signals are connected, because the
// handlers use their widgets without checking for them.
NativeMailView::NativeMailView(PlazaAPI& api, PlazaMailboxModel::Services services, std::function<void()> signedOut,
                               QWidget* parent)
    : QWidget(parent), m_model(new PlazaMailboxModel(api, services, std::move(signedOut), this)),
      m_askKeeper(std::make_unique<plaza::ui::FocusKeeper>(this)) {
    setAccessibleName(QStringLiteral("Email"));
    // The folder rail, the widest thread list and a reader of 520 beside them.
    PlazaPaneLayout::statePageRoom(this, 56 + 360 + 520);
    setAutoFillBackground(false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    buildRail();
    row->addWidget(m_rail);
    row->addWidget(line(true, this));
    buildColumn();
    row->addWidget(m_column);
    m_divider = line(true, this);
    row->addWidget(m_divider);

    m_reader = new Surface(PlazaVisualStyle::canvas, this);
    m_reader->setAccessibleName(QStringLiteral("Conversation"));
    m_readerLayout = new QVBoxLayout(m_reader);
    m_readerLayout->setContentsMargins(0, 0, 0, 0);
    m_readerLayout->setSpacing(0);
    row->addWidget(m_reader, 1);

    connect(m_model, &Model::listChanged, this, [this] {
        updateRail();
        updateHeader();
        rebuildList();
    });
    // The panes are placed again as well, because in the narrow layout the selection decides
    // whether the list or the reader is shown.
    connect(m_model, &Model::selectionChanged, this, [this] {
        updateSelection();
        placePanes();
    });
    connect(m_model, &Model::readerChanged, this, &NativeMailView::rebuildReader);
    // A draft shows in two places, as the pencil on its list row and as the card in the reader, so
    // both are built again. The rows take their draft state in the constructor and couldn't pick
    // it up otherwise.
    connect(m_model, &Model::draftsChanged, this, [this] {
        rebuildList();
        rebuildReader();
        // The composer shows the drafts only through its Generate action: it is built again
        // only when that comes or goes, never on a poll (the caret stays where the user types).
        if (m_model->showingCompose() && m_composerDrafts != (m_model->replyThreadID() && m_model->draftsEnabled()))
            rebuildComposer();
    });
    connect(m_model, &Model::labelsChanged, this, &NativeMailView::rebuildReader);
    connect(m_model, &Model::composerChanged, this, &NativeMailView::rebuildComposer);
    connect(m_model, &Model::composerFieldsChanged, this, &NativeMailView::updateComposerFields);
    // The question pill has its own signal, so asking and answering don't rebuild the messages
    // above it.
    connect(m_model, &Model::askChanged, this, &NativeMailView::updateAsk);
    connect(m_model, &Model::pendingLinkChanged, this, &NativeMailView::showPendingLink);

    // A new message: Shift+Ctrl+N, and Ctrl+N as everywhere else on the desktop.
    auto* newShortcut = new QShortcut(this);
    newShortcut->setKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), QKeySequence(Qt::CTRL | Qt::Key_N)});
    // This context limits the shortcut to times when the keyboard is somewhere inside this screen,
    // so the same keys stay free on other pages.
    newShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(newShortcut, &QShortcut::activated, this, [this] { m_model->newMessage(); });
    auto* replyShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    replyShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(replyShortcut, &QShortcut::activated, this, [this] {
        // The same call as the toolbar's Reply button: no particular message and no prepared text.
        // Without an open thread, or where sending isn't allowed, the keys do nothing.
        if (m_model->thread() && m_model->maySend(*m_model->thread())) m_model->reply(*m_model->thread(), nullptr, std::nullopt);
    });

    // Fills the panes from the model as it is before it has been started, so the screen already
    // has a complete, if empty, state when it is first shown.
    updateRail();
    updateHeader();
    rebuildList();
    rebuildReader();
    rebuildComposer();
    styleSwitch();
    // Parts that take colours when they are built are built again in the new appearance.
    connect(&PlazaTheme::instance(), &PlazaTheme::changed, this, [this] {
        // The switch and the reader's buttons carry style sheets with colour names written into
        // them, which a repaint can't change. The list isn't built again: its rows resolve their
        // colours as they paint.
        styleSwitch();
        updateHeader();
        rebuildReader();
        update();
    });
}

// Has to run again on each change of appearance, as the colours go into the style sheet as fixed
// names. The border is two pixels wide even without focus, just transparent, so the title doesn't
// shift when the outline appears.
void NativeMailView::styleSwitch() {
    // The mailbox title is the page's title: ink, on no fill, with a focus outline.
    m_switch->setStyleSheet(QStringLiteral("QToolButton{color:%1;background:transparent;border:2px solid transparent;"
                                           "border-radius:6px;padding:1px 4px}"
                                           "QToolButton:focus{border-color:%2}"
                                           "QToolButton::menu-indicator{image:none;width:0}")
                                .arg(PlazaVisualStyle::ink.current().name(), PlazaTokens::primary.current().name()));
    m_switch->setIcon(PlazaIcons::icon(QStringLiteral("chevron.down"), PlazaVisualStyle::ink));
}

void NativeMailView::focusPage() {
    // Leaves the keyboard alone when it already sits on a visible, live control of this screen, so
    // showing the page again doesn't pull the user away from where they were.
    QWidget* focused = window()->focusWidget();
    if (!isVisible() || (focused && isAncestorOf(focused) && !isStale(focused) && focused->isVisible())) return;
    // Without a list yet, the first control holds the keyboard until the list arrives.
    if (!focusList()) m_pageFocusStandIn = window()->focusWidget();
}

bool NativeMailView::focusList() {
    if (m_listScroll && m_listScroll->isVisible()) {
        for (PlazaMailThreadRow* r : m_rows)
            if (r->isSelected() && r->isVisible()) {
                r->setFocus(Qt::OtherFocusReason);
                return true;
            }
        // No selected row listed (none chosen, or it just left the list): the first row, until
        // the selection arrives.
        if (!m_rows.isEmpty() && m_rows.first()->isVisible()) m_rows.first()->setFocus(Qt::OtherFocusReason);
        else m_listScroll->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // No list yet (loading, connecting): the first control of the page.
    if (QWidget* first = findControl(m_column, [](QWidget*) { return true; })) first->setFocus(Qt::OtherFocusReason);
    else if (!m_folderButtons.isEmpty()) m_folderButtons.first()->setFocus(Qt::OtherFocusReason);
    return false;
}

// The dialog is a child of the main window and not of this widget, so Qt's ownership wouldn't
// remove it here. Without an open dialog the pointer is null, and deleting null does nothing.
NativeMailView::~NativeMailView() {
    // The larger composer is a window of its own over the main window: it goes with the screen.
    delete m_sheet.data();
}

// Keeps the list between 340 and 360, after the rail's 56 and at least 340 for the reader. A
// screen of 1200 gives 360, one of 740 gives 740 - 396 = 344, and one of 736 gives exactly 340.
int NativeMailView::listWidth(int screenWidth) { return std::min(360, std::max(340, screenWidth - 56 - 340)); }

// The threshold is a screen width of 736: the rail's 56 and twice 340, the smallest list and
// reader that listWidth allows for.
bool NativeMailView::isWide() const { return width() - 56 >= 680; }

QList<PlazaMailThreadRow*> NativeMailView::rows() const { return m_rows; }

void NativeMailView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The model is started by the first show alone; coming back to the page later just places the
    // panes and the keyboard.
    if (!m_started) {
        m_started = true;
        m_model->start();
    }
    placePanes();
    // The page takes the keyboard when it is shown (after whatever the navigation focused).
    QTimer::singleShot(0, this, [this] { focusPage(); });
}

void NativeMailView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The composer card is in no layout, so it has to be moved by hand whenever the screen changes
    // size.
    placePanes();
    placeCard();
}

// Wide, the list and the reader stand side by side. Narrow, one of them has the whole width: the
// reader while something is selected, else the list. It depends on nothing but the current width
// and the selection, so it may be called at any time.
void NativeMailView::placePanes() {
    const bool wide = isWide();
    const bool selected = m_model->selectedID().has_value();
    if (wide) {
        m_column->setFixedWidth(listWidth(width()));
        m_column->setVisible(true);
        m_divider->setVisible(true);
        m_reader->setVisible(true);
    } else {
        // setFixedWidth in the wide layout sets both the minimum and the maximum. Both must be
        // released, or the column would keep its old width alone on a narrow screen.
        m_column->setMinimumWidth(0);
        m_column->setMaximumWidth(QWIDGETSIZE_MAX);
        m_column->setVisible(!selected);
        m_divider->setVisible(false);
        m_reader->setVisible(selected);
    }
}

// ---------------------------------------------------------------------------------------
// Folder rail

void NativeMailView::buildRail() {
    m_rail = new Surface(PlazaTokens::sidebar, this);
    m_rail->setFixedWidth(56);
    m_rail->setAccessibleName(QStringLiteral("Mail folders"));
    auto* col = new QVBoxLayout(m_rail);
    col->setContentsMargins(8, 12, 8, 12);
    col->setSpacing(4);
    // The buttons are appended in the order of Model::folders(), and updateRail pairs the two
    // lists by index, so nothing else may be added to m_folderButtons.
    for (const PlazaMailFolder& f : Model::folders()) {
        auto* b = new PlazaMailIconButton(f.symbol, f.title, QSize(40, 36), 15, m_rail);
        // The id is copied for the handler, which runs long after the loop's reference has gone.
        const QString id = f.id;
        connect(b, &QToolButton::clicked, this, [this, id] { m_model->chooseFolder(id); });
        col->addWidget(b, 0, Qt::AlignHCenter);
        m_folderButtons.append(b);
    }
    col->addStretch(1);
    col->addSpacing(12);
    m_gmailButton = new PlazaMailIconButton(QStringLiteral("arrow.up.right.square"), QStringLiteral("Open Gmail"),
                                            QSize(40, 32), 14, m_rail);
    connect(m_gmailButton, &QToolButton::clicked, this, [this] { m_model->openGmail(); });
    col->addWidget(m_gmailButton, 0, Qt::AlignHCenter);
}

// Runs on each listChanged and sets everything about the buttons that can vary, without making
// them anew, so the keyboard may stay on one of them.
void NativeMailView::updateRail() {
    const int unread = m_model->unreadCount();
    for (qsizetype i = 0; i < m_folderButtons.size(); ++i) {
        const PlazaMailFolder& f = Model::folders()[i];
        PlazaMailIconButton* b = m_folderButtons[i];
        // Search results belong to no folder, so no button looks selected while a search is
        // active.
        b->setSelectedLook(f.id == m_model->folder() && !m_model->searchActive());
        // The unread count appears on the "smart" folder alone; the others get 0, which hides
        // their badge.
        const int badge = f.id == QLatin1String("smart") ? unread : 0;
        b->setBadge(badge);
        const QString tip = badge >= 1 ? f.title + QStringLiteral(" · ") + QString::number(badge) + QStringLiteral(" unread")
                                       : f.title;
        // The count goes into the tooltip, while the accessible name stays the bare title. That is
        // why setHelp, which sets both, isn't used here.
        b->setToolTip(plaza::ui::plainToolTip(tip));
        b->setAccessibleName(f.title);
    }
    const auto& status = m_model->status();
    const QString email = status ? status->email : QString();
    m_gmailButton->setToolTip(
        (email.isEmpty() ? QStringLiteral("Open Gmail") : QStringLiteral("Open Gmail (") + email + u')').toHtmlEscaped());
}

// ---------------------------------------------------------------------------------------
// Message column

void NativeMailView::buildColumn() {
    // Lays the column out from top to bottom: header row, summary, search field, separator, error
    // banner, body. The parts that come and go have holders of their own, so updateHeader and
    // rebuildList can change them without touching the rest.
    m_column = new Surface(PlazaTokens::card, this);
    m_column->setAccessibleName(QStringLiteral("Conversations"));
    auto* col = new QVBoxLayout(m_column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* header = new QWidget(m_column);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(12, 12, 8, 0);
    h->setSpacing(6);
    m_switch = new QToolButton(header);
    m_switch->setAutoRaise(true);
    m_switch->setToolTip(QStringLiteral("Switch mailbox"));
    m_switch->setFont(mailboxFont(17, QFont::Bold));
    m_switch->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The reversed direction puts the chevron after the title instead of before it.
    m_switch->setLayoutDirection(Qt::RightToLeft);
    m_switch->setFocusPolicy(Qt::StrongFocus);
    auto* menu = new QMenu(m_switch);
    for (const PlazaMailFolder& f : Model::folders()) {
        QAction* a = menu->addAction(PlazaIcons::icon(f.symbol), f.title);
        const QString id = f.id;
        // The menu calls chooseMailbox where the rail calls chooseFolder, although both pass the
        // same folder ids.
        connect(a, &QAction::triggered, this, [this, id] { m_model->chooseMailbox(id); });
    }
    plazaMailAttachMenu(m_switch, menu);
    h->addWidget(m_switch);
    h->addStretch(1);
    m_spinner = new PlazaSpinner(14, header);
    h->addWidget(m_spinner);
    m_searchToggle = new PlazaMailIconButton(QStringLiteral("magnifyingglass"), QStringLiteral("Search your mail"),
                                             QSize(26, 26), 13, header);
    connect(m_searchToggle, &QToolButton::clicked, this, [this] {
        m_model->toggleSearch();
        // Reads the state after the toggle, so the field takes the keyboard when search was just
        // opened and not when it was closed.
        if (m_model->searchOpen()) m_searchField->setFocus();
    });
    h->addWidget(m_searchToggle);
    m_newButton = new PlazaMailIconButton(QStringLiteral("square.and.pencil"), QStringLiteral("New message (Shift+Ctrl+N)"),
                                          QSize(26, 26), 13, header);
    connect(m_newButton, &QToolButton::clicked, this, [this] { m_model->newMessage(); });
    h->addWidget(m_newButton);
    m_refreshButton = new PlazaMailIconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Refresh mail"),
                                              QSize(26, 26), 13, header);
    connect(m_refreshButton, &QToolButton::clicked, this, [this] { m_model->refresh(); });
    h->addWidget(m_refreshButton);
    col->addWidget(header);

    m_summary = label(QString(), mailboxFont(11), PlazaVisualStyle::muted, m_column);
    m_summary->setContentsMargins(16, 2, 16, 0);
    col->addWidget(m_summary);

    m_searchRow = new Surface(PlazaVisualStyle::subtle, m_column, 8);
    m_searchRow->setFixedHeight(30);
    auto* s = new QHBoxLayout(m_searchRow);
    s->setContentsMargins(10, 0, 6, 0);
    s->setSpacing(6);
    auto* glass = new PlazaSymbolView(QStringLiteral("magnifyingglass"), 13, PlazaVisualStyle::muted, m_searchRow);
    plaza::ui::setAccessibleHidden(glass);
    s->addWidget(glass);
    m_searchField = plainField(QStringLiteral("Search your mail"), mailboxFont(13), m_searchRow);
    m_searchField->setStyleSheet(QStringLiteral("background:transparent"));
    // textEdited reports typing and not setText, so when updateHeader writes the model's text into
    // the field, it doesn't come back to the model as a new search.
    connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString& t) { m_model->setSearch(t); });
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { m_model->submitSearch(); });
    s->addWidget(m_searchField, 1);
    m_clearSearch = new PlazaMailIconButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Clear search"),
                                            QSize(22, 22), 13, m_searchRow);
    connect(m_clearSearch, &QToolButton::clicked, this, [this] { m_model->clearSearch(); });
    s->addWidget(m_clearSearch);
    auto* searchHolder = new QWidget(m_column);
    auto* sh = new QVBoxLayout(searchHolder);
    sh->setContentsMargins(12, 8, 12, 0);
    sh->addWidget(m_searchRow);
    col->addWidget(searchHolder);
    // updateHeader hides this holder and not just the row, so that the margins around the field go
    // away too.
    m_searchRow->setProperty("holder", QVariant::fromValue<QObject*>(searchHolder));

    auto* dividerHolder = new QWidget(m_column);
    auto* dh = new QVBoxLayout(dividerHolder);
    dh->setContentsMargins(0, 10, 0, 0);
    dh->addWidget(line(false, dividerHolder, 0.5));
    col->addWidget(dividerHolder);

    m_errorHolder = new QWidget(m_column);
    // A layout made with a widget as its parent installs itself there and belongs to it, so no
    // pointer is kept; updateHeader reaches it through layout().
    new QVBoxLayout(m_errorHolder);
    m_errorHolder->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_errorHolder);

    m_body = new QWidget(m_column);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_body, 1);
}

// Changes the header in place on each listChanged. The error banner is the exception, being built
// anew when its text differs from the one last shown.
void NativeMailView::updateHeader() {
    const bool search = m_model->searchActive();
    m_switch->setText(search ? QStringLiteral("Search") : m_model->folderTitle());
    // The name includes the current mailbox, so a screen reader announces where the user is as
    // well as what the button does.
    m_switch->setAccessibleName(QStringLiteral("Switch mailbox: ") + m_switch->text());
    m_spinner->setVisible(m_model->listLoading());
    m_searchToggle->setHelp(m_model->searchOpen() ? QStringLiteral("Hide search") : QStringLiteral("Search your mail"));
    const bool compose = m_model->canCompose();
    m_newButton->setEnabled(compose);
    m_newButton->setHelp(compose ? QStringLiteral("New message (Shift+Ctrl+N)") : QStringLiteral("Connect Google Mail to send"));
    // A refresh pressed from the keyboard disables its own button: the keyboard goes to the
    // list, not to whatever control happens to follow.
    if (m_model->listLoading() && m_refreshButton->hasFocus()) focusList();
    m_refreshButton->setEnabled(!m_model->listLoading());
    const std::optional<QString> summary = m_model->listSummary();
    m_summary->setText(summary.value_or(QString()));
    // A missing summary hides the label, so it leaves no empty line under the title.
    m_summary->setVisible(summary.has_value());
    // A search text keeps the field in view even when search is no longer open, so an active
    // filter can't be hidden from the user.
    const bool showSearch = m_model->searchOpen() || !m_model->search().isEmpty();
    qobject_cast<QWidget*>(m_searchRow->property("holder").value<QObject*>())->setVisible(showSearch);
    // Compared first because setText moves the caret to the end; without the test, each change of
    // the list would disturb someone typing in the middle of the text.
    if (m_searchField->text() != m_model->search()) m_searchField->setText(m_model->search());
    m_clearSearch->setVisible(!m_model->search().isEmpty());

    // The banner is made when its text changes, not on every change of the list, so the
    // keyboard stays on its "Try again".
    if (m_shownListError != m_model->listError()) {
        // The keyboard may be on the old banner's button. It is given to the same button of a new
        // banner, or to the list when the error is gone.
        const FocusMemo memo = rememberFocus(m_errorHolder);
        m_shownListError = m_model->listError();
        clearLayout(m_errorHolder->layout());
        if (!m_shownListError.isEmpty()) {
            auto* banner = new PlazaErrorBanner(m_shownListError, [this] { Model::spawn(m_model->reload()); }, m_errorHolder);
            fitBanner(banner);
            m_errorHolder->layout()->addWidget(banner);
            showItems(m_errorHolder->layout());
        }
        if (memo.had && !restoreFocus(m_errorHolder, memo)) focusList();
    }
}

// Replaces the whole body, either by one state panel or by the scroll area with its rows. Scroll
// position and focus are read first, since clearing the layout and resetting the pointers below
// loses both.
void NativeMailView::rebuildList() {
    const int scroll = m_listScroll ? m_listScroll->verticalScrollBar()->value() : 0;
    QWidget* focused = window()->focusWidget();
    const bool hadFocus = m_listScroll && focused && (focused == m_listScroll || m_listScroll->isAncestorOf(focused));
    // Focus inside the list isn't remembered by control: the rows are replaced, and the selected
    // row is the right place to return to. The memo is for the buttons of the state panels, such
    // as "Try again".
    const FocusMemo memo = hadFocus ? FocusMemo() : rememberFocus(m_body);
    clearLayout(m_bodyLayout);
    // The old rows still exist until the event loop runs. Emptying the list and the pointer keeps
    // focusList and updateSelection from working on them.
    m_rows.clear();
    m_listScroll = nullptr;
    const auto& status = m_model->status();
    const auto& inbox = m_model->inbox();
    QWidget* content = nullptr;
    // The first matching state wins: mailbox not connected, then loading, then failed, then
    // nothing to show. Loading and failure need the inbox to be missing, so a refresh with mail
    // already on screen leaves the list standing. Before the status has arrived, the absence of an
    // error counts as loading.
    if (status && !status->gmail) {
        content = new PlazaEmptyState(
            QStringLiteral("Connect your Google mailbox"), QStringLiteral("envelope.badge.shield.half.filled"),
            QStringLiteral("Connect your own Google Workspace account to read and send mail here."),
            m_model->connecting() ? std::nullopt : std::optional<QString>(QStringLiteral("Connect Google Mail")),
            m_model->connecting() ? PlazaAction() : PlazaAction([this] { Model::spawn(m_model->connect()); }), m_body);
    } else if (!inbox && (m_model->listLoading() || (!status && m_model->listError().isEmpty()))) {
        content = new PlazaLoadingState(QStringLiteral("Loading mail…"), m_body);
    } else if (!inbox) {
        content = new PlazaEmptyState(QStringLiteral("Mail didn’t load"), QStringLiteral("exclamationmark.icloud"),
                                      QStringLiteral("Check your connection, then try again."), QStringLiteral("Try again"),
                                      [this] { Model::spawn(m_model->reload()); }, m_body);
    } else if (m_model->visibleSections().isEmpty()) {
        // An empty result is worded by its cause. A search offers a way to clear it; an empty
        // folder has no button, as there is nothing to do.
        if (m_model->searchActive())
            content = new PlazaEmptyState(QStringLiteral("No matches"), QStringLiteral("magnifyingglass"),
                                          QStringLiteral("No conversations match “") + m_model->search().trimmed() +
                                              QStringLiteral("”."),
                                          QStringLiteral("Clear search"), [this] { m_model->clearSearch(); }, m_body);
        else
            content = new PlazaEmptyState(QStringLiteral("Nothing in ") + m_model->folderTitle(), QStringLiteral("tray"),
                                          QStringLiteral("Conversations will show up here as they arrive."), std::nullopt,
                                          {}, m_body);
    }
    if (content) {
        m_bodyLayout->addWidget(content);
        showItems(m_bodyLayout);
        // When the list had the keyboard, the memo is empty and restoreFocus fails, so focusList
        // runs and finds a control elsewhere in the column, there being no list now.
        if (hadFocus || memo.had)
            if (!restoreFocus(m_body, memo)) focusList();
        return;
    }

    m_listScroll = new QScrollArea(m_body);
    m_listScroll->setFrameShape(QFrame::NoFrame);
    m_listScroll->setWidgetResizable(true);
    m_listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listScroll->setAccessibleName(QStringLiteral("Conversation list"));
    m_listScroll->setFocusPolicy(Qt::NoFocus);  // its rows take the keyboard
    // The filter also goes on each row below. It is what makes the arrow keys and Return work,
    // whichever of them has the keyboard.
    m_listScroll->installEventFilter(this);
    m_listScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#threadList{background:transparent}"));
    m_listScroll->viewport()->setAutoFillBackground(false);
    plaza::ui::styleScrollBars(m_listScroll);
    // Made without a parent because setWidget takes ownership of it further down.
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("threadList"));
    list->setAutoFillBackground(false);
    auto* v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, 6);
    v->setSpacing(0);
    const QList<const PlazaMailSection*> sections = m_model->visibleSections();
    // A single section needs no title; it would repeat the name of the mailbox in the header.
    const bool titles = sections.size() >= 2;
    const QDateTime now = m_model->now();  // the day titles and the rows' dates tell the same time
    for (const PlazaMailSection* section : sections) {
        if (titles) {
            auto* t = label(section->title.toUpper(), mailboxFont(11, QFont::DemiBold), PlazaTokens::faint, list);
            t->setContentsMargins(16, 12, 16, 2);
            t->setHeading(true);
            v->addWidget(t);
        }
        // Each section is split by the day of a card's last message, in the system's time zone. A
        // group is a pair of the day's heading and its cards.
        const auto groups = PlazaMailText::dayGroups(
            section->threads, [](const PlazaMailCard& c) { return c.lastMs; }, now, QTimeZone::systemTimeZone());
        for (const auto& group : groups) {
            auto* day = label(group.first, mailboxFont(12, QFont::DemiBold), PlazaVisualStyle::muted, list);
            day->setContentsMargins(16, 10, 16, 4);
            day->setHeading(true);
            v->addWidget(day);
            for (const PlazaMailCard& card : group.second) {
                // selectedID is an optional, and an empty one equals no id, so without a selection
                // no row is marked.
                auto* row = new PlazaMailThreadRow(card, m_model->selectedID() == card.id, m_model->replyDraft(card.id), now, list);
                const QString id = card.id;
                connect(row, &QAbstractButton::clicked, this, [this, id] { m_model->select(id); });
                row->installEventFilter(this);
                v->addWidget(row);
                m_rows.append(row);
            }
        }
    }
    // The cursor stands for more pages to fetch. While searching the button is left out, whatever
    // the cursor says.
    if (m_model->cursor() && !m_model->searchActive()) {
        auto* more = button(m_model->loadingMore() ? QStringLiteral("Loading…") : QStringLiteral("Load more"),
                            PlazaButtonStyle::Variant::ghost, list);
        more->setFullWidth(true);
        // Off while a page is on its way, so a second click can't ask for the same page again.
        more->setEnabled(!m_model->loadingMore());
        connect(more, &QAbstractButton::clicked, this, [this] { Model::spawn(m_model->loadMore()); });
        auto* holder = new QWidget(list);
        auto* hl = new QVBoxLayout(holder);
        hl->setContentsMargins(12, 8, 12, 8);
        hl->addWidget(more);
        v->addWidget(holder);
    }
    // Takes the spare height of a short list, so the rows stay at the top.
    v->addStretch(1);
    m_listScroll->setWidget(list);
    m_bodyLayout->addWidget(m_listScroll);
    showItems(m_bodyLayout);
    updateSelection();
    // Waits for the event loop because the scroll bar has no range until the new rows are laid
    // out, and a value set now would be clamped to the empty range. The guarded pointer covers a
    // list that is replaced again before then.
    QTimer::singleShot(0, m_listScroll, [s = QPointer<QScrollArea>(m_listScroll), scroll] {
        if (s) s->verticalScrollBar()->setValue(scroll);
    });
    // The keyboard stays in the list: on the selected row, else on the list itself. The page's
    // first focus, given before the list came, moves to it unless the user has moved on.
    const bool standIn = m_pageFocusStandIn && window()->focusWidget() == m_pageFocusStandIn;
    m_pageFocusStandIn = nullptr;
    if (hadFocus || standIn || (memo.had && !restoreFocus(m_body, memo))) focusList();
}

// Brings the existing rows in line with the model's selection without building them again. It sets
// the Tab stop, the highlight and the scroll position, and moves the focus.
void NativeMailView::updateSelection() {
    QWidget* focused = window()->focusWidget();
    const bool listFocus = m_listScroll && focused && (focused == m_listScroll || m_listScroll->isAncestorOf(focused));
    // The list is one stop of the Tab chain: its selected row (the first row without a
    // selection); the arrows move within it.
    bool anySelected = false;
    // Needed before the second loop: a thread may be selected that isn't among the rows, for
    // example after a search, and then the first row has to be the Tab stop.
    for (PlazaMailThreadRow* r : m_rows) anySelected = anySelected || m_model->selectedID() == r->card().id;
    for (PlazaMailThreadRow* r : m_rows) {
        const bool selected = m_model->selectedID() == r->card().id;
        const bool stop = selected || (!anySelected && r == m_rows.first());
        // ClickFocus keeps the other rows out of the Tab chain, while the mouse and setFocus can
        // still reach them.
        r->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
        r->setSelected(selected);
        // With margins of 0 the list scrolls no further than it must; a row that is fully in view
        // doesn't move it.
        if (selected && m_listScroll) m_listScroll->ensureWidgetVisible(r, 0, 0);
        // The keyboard follows the selection just when it was in the list already, so a change of
        // selection from elsewhere doesn't take it out of the reader or the composer.
        if (selected && listFocus && r != focused && r->isVisible()) r->setFocus(Qt::OtherFocusReason);
    }
}

// Handles keys for the scroll area and its rows. Returning true consumes the key; anything else
// goes on to its widget as usual.
bool NativeMailView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == m_listScroll || qobject_cast<PlazaMailThreadRow*>(watched) != nullptr)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Return opens the focused thread, as Space and a click do.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            if (auto* row = qobject_cast<PlazaMailThreadRow*>(watched)) {
                m_model->select(row->card().id);
                return true;
            }
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            // step moves the selection by one, down for 1 and up for -1. When it reports that it
            // couldn't move, the key is passed on unhandled.
            if (!m_model->step(key->key() == Qt::Key_Down ? 1 : -1)) return false;
            // The rows know they are selected from updateSelection, which runs on
            // selectionChanged. The focus is moved here explicitly so that the next arrow key
            // starts from the new row.
            for (PlazaMailThreadRow* r : m_rows)
                if (r->isSelected()) r->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Reader

void NativeMailView::rebuildReader() {
    // There are four states, tried in this order: an open thread, a loading error with a retry, a
    // selection still being opened, and no selection. A failed action adds its banner above any of
    // them.
    const auto& thread = m_model->thread();
    // The scroll position is kept when the same thread is built again, say after a message was
    // expanded. Another thread starts at the top.
    const bool sameThread = thread && thread->id == m_readerThreadID;
    const int scroll = sameThread && m_readerScroll ? m_readerScroll->verticalScrollBar()->value() : 0;
    const FocusMemo memo = rememberFocus(m_reader);
    clearLayout(m_readerLayout);
    // These pointed into the pane that was just cleared. updateAsk takes a null m_askHolder to
    // mean that there is no place for the pill.
    m_readerScroll = nullptr;
    m_readerContent = nullptr;
    m_askHolder = nullptr;
    m_readerThreadID = thread ? thread->id : QString();

    if (thread) {
        m_readerLayout->addWidget(buildToolbar(*thread));
        m_readerLayout->addWidget(line(false, m_reader, 0.5));
    }
    if (!m_model->actionError().isEmpty()) {
        auto* banner = new PlazaErrorBanner(m_model->actionError(), {}, m_reader);
        fitBanner(banner);
        m_readerLayout->addWidget(banner);
    }

    if (thread) {
        m_readerScroll = new QScrollArea(m_reader);
        m_readerScroll->setFrameShape(QFrame::NoFrame);
        m_readerScroll->setWidgetResizable(true);
        m_readerScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_readerScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#readerOuter{background:transparent}"));
        m_readerScroll->viewport()->setAutoFillBackground(false);
        plaza::ui::styleScrollBars(m_readerScroll);
        auto* outer = new QWidget;
        outer->setObjectName(QStringLiteral("readerOuter"));
        auto* oh = new QHBoxLayout(outer);
        oh->setContentsMargins(24, 18, 24, 16);
        m_readerContent = new QWidget(outer);
        // Limits the length of the lines in a wide window; the outer widget keeps the margins
        // around it.
        m_readerContent->setMaximumWidth(760);
        auto* v = new QVBoxLayout(m_readerContent);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(14);
        oh->addWidget(m_readerContent);
        const QString subject = thread->subject.isEmpty() ? QStringLiteral("(No subject)") : thread->subject;
        auto* title = label(subject, mailboxFont(20, QFont::Bold), PlazaVisualStyle::ink, m_readerContent);
        // A long subject is kept to one line, and the tooltip carries the longer text.
        title->setSingleLine();
        title->setTextInteractionFlags(Qt::TextSelectableByMouse);
        title->setToolTip(plaza::ui::plainToolTip(m_model->subjectTooltip(*thread)));
        title->setHeading(true);
        v->addWidget(title);
        if (thread->readOnly) {
            auto* pill = new PlazaStatusPill(QStringLiteral("Read only"), PlazaStatusPill::Tone::warn, m_readerContent);
            v->addWidget(pill, 0, Qt::AlignLeft);
        }
        for (const PlazaMailMessage& m : thread->messages) v->addWidget(buildMessageCard(m, *thread));
        // The prepared reply comes after the last message, where an answer would stand. A
        // read-only thread doesn't show one.
        if (const auto draft = m_model->replyDraft(thread->id); draft && !thread->readOnly)
            v->addWidget(buildDraftCard(*draft, *thread));
        v->addStretch(1);
        m_readerScroll->setWidget(outer);
        m_readerLayout->addWidget(m_readerScroll, 1);
        m_askHolder = new QWidget(m_reader);
        new QHBoxLayout(m_askHolder);
        m_askHolder->layout()->setContentsMargins(16, 12, 16, 12);
        m_readerLayout->addWidget(m_askHolder);
        // Has to follow the creation of m_askHolder, which it fills. Later changes of the question
        // reach the pill through askChanged.
        updateAsk();
        // Deferred for the same reason as in rebuildList: the scroll bar gets its range when the
        // content is laid out.
        QTimer::singleShot(0, m_readerScroll, [s = QPointer<QScrollArea>(m_readerScroll), scroll] {
            if (s) s->verticalScrollBar()->setValue(scroll);
        });
    } else if (!m_model->threadError().isEmpty()) {
        auto* banner = new PlazaErrorBanner(m_model->threadError(),
                                            [this] { Model::spawn(m_model->loadThread(m_model->selectedID())); }, m_reader);
        fitBanner(banner);
        m_readerLayout->addWidget(banner);
        m_readerLayout->addStretch(1);
    } else if (m_model->selectedID()) {
        m_readerLayout->addWidget(new PlazaLoadingState(QStringLiteral("Opening conversation…"), m_reader));
    } else {
        auto* empty = new QWidget(m_reader);
        auto* v = new QVBoxLayout(empty);
        v->setSpacing(6);
        v->addStretch(1);
        v->addWidget(new PlazaSymbolView(QStringLiteral("envelope.open"), 26, PlazaTokens::faint, empty), 0, Qt::AlignHCenter);
        for (auto* l : {label(QStringLiteral("No conversation selected"), mailboxFont(14, QFont::DemiBold), PlazaVisualStyle::ink, empty),
                        label(QStringLiteral("Pick one from the list to read it here."), mailboxFont(12), PlazaVisualStyle::muted, empty)}) {
            l->setAlignment(Qt::AlignCenter);
            v->addWidget(l);
        }
        v->addStretch(1);
        m_readerLayout->addWidget(empty);
    }
    // The keyboard stays on the control it was on (a message header that was pressed, a
    // toolbar button); when that is gone, on the reader's first control, else the list.
    showItems(m_readerLayout);
    // Runs after showItems, because the search for a control passes over those that aren't visible
    // in the pane yet.
    if (memo.had && !restoreFocus(m_reader, memo)) {
        if (QWidget* first = findControl(m_reader, [](QWidget*) { return true; })) first->setFocus(Qt::OtherFocusReason);
        else focusList();
    }
}

// Makes the bar for one thread, with the buttons chosen by what the model allows for it. The
// handlers hold copies of the id or the thread, since the reference passed in isn't theirs to
// keep.
QWidget* NativeMailView::buildToolbar(const PlazaMailThread& thread) {
    auto* bar = new Surface(PlazaTokens::card, m_reader);
    bar->setFixedHeight(44);
    bar->setAccessibleName(QStringLiteral("Conversation actions"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(10, 0, 10, 0);
    h->setSpacing(2);
    const QString id = thread.id;
    auto icon = [&](const QString& symbol, const QString& help, std::function<void()> action) {
        auto* b = new PlazaMailIconButton(symbol, help, QSize(30, 28), 13, bar);
        connect(b, &QToolButton::clicked, this, std::move(action));
        h->addWidget(b);
        return b;
    };
    // Actions that take the thread out of the list (or close it) hand the keyboard to the list,
    // which then follows the selection to the next thread.
    auto toList = [this](PlazaMailAction action, QString threadID) {
        // The focus moves before the action runs: updateSelection carries it to the next thread
        // just when it is already in the list. In the narrow layout the list is hidden while a
        // thread is open, so there is nothing to focus yet.
        if (isWide()) focusList();
        Model::spawn(m_model->perform(action, threadID));
    };
    icon(QStringLiteral("xmark"), QStringLiteral("Close"), [this] {
        // The thread is closed first because the narrow layout shows the list only without a
        // selection, and focusList needs it visible.
        m_model->closeThread();
        focusList();
    });
    const bool organise = m_model->mayOrganise(thread);
    const bool send = m_model->maySend(thread);
    if (organise) {
        icon(QStringLiteral("checkmark"), QStringLiteral("Mark done"),
             [toList, id] { toList(PlazaMailAction::make(PlazaMailAction::done), id); });
        icon(QStringLiteral("trash"), QStringLiteral("Move to trash"),
             [toList, id] { toList(PlazaMailAction::make(PlazaMailAction::trash), id); });
        // Read once, for the symbol, the wording and the action alike, so a click does what the
        // button said when it was made.
        const bool pinned = m_model->isPinned(id);
        icon(pinned ? QStringLiteral("pin.slash") : QStringLiteral("pin"), pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"),
             [this, id, pinned] { Model::spawn(m_model->perform(PlazaMailAction::makePin(!pinned), id)); });
        auto* snooze = new PlazaMailIconButton(QStringLiteral("clock"), QStringLiteral("Snooze"), QSize(30, 28), 13, bar);
        auto* menu = new QMenu(snooze);
        for (const auto& preset : m_model->snoozeTimes()) {
            // The moment is fixed here as milliseconds since the epoch, so the menu's entry and
            // the time that is sent come from the same calculation.
            const qint64 ms = preset.second.toMSecsSinceEpoch();
            connect(menu->addAction(preset.first), &QAction::triggered, this,
                    [toList, id, ms] { toList(PlazaMailAction::makeSnooze(ms), id); });
        }
        snooze->setPopupMenu(menu);
        h->addWidget(snooze);
    }
    auto* more = new PlazaMailIconButton(QStringLiteral("ellipsis"), QStringLiteral("More"), QSize(30, 28), 13, bar);
    auto* menu = new QMenu(more);
    if (organise) {
        connect(menu->addAction(QStringLiteral("Mark unread")), &QAction::triggered, this,
                [toList, id] { toList(PlazaMailAction::make(PlazaMailAction::unread), id); });
        const bool trash = m_model->folder() == QLatin1String("trash");
        connect(menu->addAction(trash ? QStringLiteral("Restore to inbox") : QStringLiteral("Move to inbox")), &QAction::triggered,
                this, [this, id] {
                    // Asked again at the moment of the click, since the folder may have changed
                    // after the menu was built.
                    const bool inTrash = m_model->folder() == QLatin1String("trash");
                    Model::spawn(m_model->perform(
                        PlazaMailAction::make(inTrash ? PlazaMailAction::untrash : PlazaMailAction::inbox), id));
                });
        // The submenu is left out when there are no labels. It appears once they arrive, because
        // labelsChanged builds the reader again.
        if (!m_model->labels().isEmpty()) {
            QMenu* labels = menu->addMenu(QStringLiteral("Label"));
            for (const PlazaMailLabel& l : m_model->labels()) {
                const QString name = l.name;
                // literalText serves the display of the menu entry; the action is sent with the
                // label's own name.
                connect(labels->addAction(plaza::ui::literalText(name)), &QAction::triggered, this,
                        [this, id, name] { Model::spawn(m_model->perform(PlazaMailAction::makeLabel(name), id)); });
            }
        }
    }
    connect(menu->addAction(QStringLiteral("Open in Gmail")), &QAction::triggered, this, [this, id] { m_model->openInGmail(id); });
    // Forwarding from this menu takes the last message, so the list must not be empty for back()
    // to be valid.
    if (send && !thread.messages.isEmpty()) {
        const PlazaMailThread copy = thread;
        connect(menu->addAction(QStringLiteral("Forward")), &QAction::triggered, this,
                [this, copy] { m_model->forward(copy.messages.back(), copy); });
    }
    more->setPopupMenu(menu);
    h->addWidget(more);
    h->addStretch(1);
    if (send) {
        auto* reply = new PlazaButton(QStringLiteral("Reply"), QStringLiteral("arrowshape.turn.up.left"),
                                      PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::small}, bar);
        reply->setToolTip(QStringLiteral("Reply to the latest message (Ctrl+R)"));
        const PlazaMailThread copy = thread;
        // A null message means a reply to the thread as a whole; the reply buttons on the message
        // cards name their message instead.
        connect(reply, &QAbstractButton::clicked, this, [this, copy] { m_model->reply(copy, nullptr, std::nullopt); });
        h->addWidget(reply);
    }
    return bar;
}

// Builds one message: always a header, and for an expanded message also the body with its notices,
// attachments and reply buttons. Expanding goes through the model, which keeps the state, so it
// survives each rebuild of the reader.
QWidget* NativeMailView::buildMessageCard(const PlazaMailMessage& message, const PlazaMailThread& thread) {
    auto* card = new Surface(PlazaTokens::card, m_readerContent, 12, PlazaTokens::border.opacity(0.6));
    card->setAccessibleName(QStringLiteral("Message from ") + (message.from.name.isEmpty() ? message.from.email : message.from.name));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(24, 20, 24, 20);
    v->setSpacing(0);
    const bool open = m_model->isExpanded(message.id);
    const bool canReply = m_model->maySend(thread);
    const QString id = message.id;

    // Header.
    auto* header = new QWidget(card);
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    // The button holds avatar and texts in a layout of its own, so a click anywhere on them
    // expands or collapses the message. The date and the menu stand outside it and keep their own
    // clicks and tooltips.
    auto* headerButton = new QPushButton(header);
    headerButton->setFlat(true);
    headerButton->setCursor(Qt::PointingHandCursor);
    headerButton->setToolTip(open ? QStringLiteral("Collapse message") : QStringLiteral("Expand message"));
    headerButton->setAccessibleName((open ? QStringLiteral("Collapse message from ") : QStringLiteral("Expand message from ")) +
                                    (message.from.name.isEmpty() ? message.from.email : message.from.name));
    headerButton->setStyleSheet(QStringLiteral("QPushButton{border:2px solid transparent;border-radius:6px;background:transparent;"
                                               "text-align:left}QPushButton:focus{border-color:%1}")
                                    .arg(PlazaTokens::primary.current().name()));
    auto* hb = new QHBoxLayout(headerButton);
    hb->setContentsMargins(0, 0, 0, 0);
    hb->setSpacing(10);
    auto* avatar = new PlazaMailAvatar(message.from, 28, headerButton);
    hb->addWidget(avatar, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* sender = label(message.from.name.isEmpty() ? message.from.email : message.from.name, mailboxFont(13, QFont::DemiBold),
                         PlazaVisualStyle::ink, headerButton);
    sender->setSingleLine();
    names->addWidget(sender);
    // The second line changes with the state: who the message went to when it is open, the start
    // of its text when it is collapsed.
    QString second;
    PlazaColor secondColor = PlazaVisualStyle::muted;
    if (open) {
        second = QStringLiteral("to ") + (message.to.isEmpty() ? QStringLiteral("undisclosed recipients") : MailFormat::people(message.to));
        // cc is optional and may also be present but empty; both cases add nothing to the line.
        if (message.cc && !message.cc->isEmpty()) second += QStringLiteral(", cc ") + MailFormat::people(*message.cc);
        secondColor = PlazaVisualStyle::blue;
    } else {
        second = PlazaMailPreview::clean(message.snippet);
    }
    auto* secondLine = label(second, mailboxFont(12), secondColor, headerButton);
    secondLine->setSingleLine();
    if (open) secondLine->setToolTip(plaza::ui::plainToolTip(message.from.email));
    names->addWidget(secondLine);
    hb->addLayout(names, 1);
    // The height is set here because a QPushButton takes its own size hint from its text and icon,
    // of which it has none.
    headerButton->setMinimumHeight(36);
    // restoreFocus builds this same key when another control of the message has gone, so the
    // prefix must not be changed in one place alone.
    headerButton->setProperty(kFocusKey, QStringLiteral("header:") + id);
    connect(headerButton, &QPushButton::clicked, this, [this, id] { m_model->toggleExpanded(id); });
    h->addWidget(headerButton, 1);
    if (message.unread) {
        auto* dot = new Surface(PlazaVisualStyle::blue, header, 3.5);
        dot->setFixedSize(7, 7);
        dot->setAccessibleName(QStringLiteral("Unread"));
        h->addWidget(dot);
    }
    // An open message lists its attachments below, so the paper clip is for the collapsed one.
    if (!open && !message.attachments.isEmpty()) {
        auto* clip = new PlazaSymbolView(QStringLiteral("paperclip"), 12, PlazaVisualStyle::muted, header);
        clip->setAccessibleName(QStringLiteral("Has attachments"));
        h->addWidget(clip);
    }
    auto* date = label(MailFormat::shortDate(message.date, m_model->now()), mailboxFont(11), PlazaVisualStyle::muted, header);
    date->setToolTip(plaza::ui::plainToolTip(MailFormat::longDate(message.date)));
    h->addWidget(date);
    auto* actions = new PlazaMailIconButton(QStringLiteral("ellipsis"), QStringLiteral("Message actions"), QSize(26, 26), 13, header);
    // The name "Message actions" is the same on each card. The message's id in the key brings the
    // focus back to the right one.
    actions->setProperty(kFocusKey, QStringLiteral("actions:") + id);
    auto* menu = new QMenu(actions);
    if (canReply) {
        const PlazaMailThread t = thread;
        const PlazaMailMessage m = message;
        // The pointer goes to the copy of the message held by the handler itself, so it stays
        // valid throughout the call even if the model's thread is replaced.
        connect(menu->addAction(QStringLiteral("Reply")), &QAction::triggered, this, [this, t, m] { m_model->reply(t, &m, std::nullopt); });
        connect(menu->addAction(QStringLiteral("Forward")), &QAction::triggered, this, [this, t, m] { m_model->forward(m, t); });
        menu->addSeparator();
    }
    {
        // Outside the condition above, so the address can be copied in a read-only conversation
        // too.
        const PlazaMailMessage m = message;
        connect(menu->addAction(QStringLiteral("Copy sender address")), &QAction::triggered, this,
                [this, m] { m_model->copySenderAddress(m); });
    }
    actions->setPopupMenu(menu);
    h->addWidget(actions);
    v->addWidget(header);
    // A collapsed message ends here; its document isn't asked for.
    if (!open) return card;

    // Body.
    auto* body = new QWidget(card);
    body->setMaximumWidth(600);
    auto* b = new QVBoxLayout(body);
    b->setContentsMargins(0, 22, 0, 0);
    b->setSpacing(14);
    const PlazaMailDocument* doc = m_model->document(message.id);
    // The formatted document may not be there yet. A fixed height for the placeholder keeps the
    // card from collapsing to nothing while it is prepared.
    if (!doc) {
        auto* loading = new PlazaLoadingState(QStringLiteral("Formatting message…"), body);
        loading->setFixedHeight(80);
        b->addWidget(loading);
    } else {
        // The notice has three forms: the explanation with an active button, the same with the
        // button off while loading, and the error text after a failure, with the button active
        // again for another try.
        if (m_model->showsImagesBar(message.id)) {
            const PlazaMailImageLoad load = m_model->imageLoad(message.id);
            auto* bar = new Surface(PlazaVisualStyle::subtle, body, 8);
            bar->setAccessibleName(QStringLiteral("Hidden images"));
            auto* ih = new QHBoxLayout(bar);
            ih->setContentsMargins(12, 8, 12, 8);
            ih->setSpacing(10);
            ih->addWidget(new PlazaSymbolView(QStringLiteral("eye.slash"), 14, PlazaVisualStyle::muted, bar));
            auto* text = label(load.state == PlazaMailImageLoad::State::failed ? load.message
                                                                             : QStringLiteral("Images are hidden to protect your privacy."),
                               mailboxFont(12), PlazaVisualStyle::muted, bar);
            text->setWordWrap(true);
            ih->addWidget(text, 1, Qt::AlignVCenter);
            const bool loading = load.state == PlazaMailImageLoad::State::loading;
            auto* show = button(loading ? QStringLiteral("Loading…") : QStringLiteral("Show images"),
                                PlazaButtonStyle::Variant::outline, bar);
            show->setEnabled(!loading);
            show->setToolTip(QStringLiteral("Loads this message's pictures through Quill Plaza's privacy proxy, so the sender "
                                            "never sees your computer."));
            const PlazaMailMessage m = message;
            const QString threadID = thread.id;
            // The button goes away with its notice once the pictures are shown. The id in its key
            // then leads restoreFocus to the message's header.
            show->setProperty(kFocusKey, QStringLiteral("images:") + id);
            connect(show, &QAbstractButton::clicked, this, [this, m, threadID] { Model::spawn(m_model->showImages(m, threadID)); });
            ih->addWidget(show);
            b->addWidget(bar);
        }
        // Shown while the document is cut short and the full length hasn't been asked for.
        if (doc->truncated && !m_model->isFullLength(message.id)) {
            auto* notice = new QWidget(body);
            auto* nh = new QHBoxLayout(notice);
            nh->setContentsMargins(0, 0, 0, 0);
            nh->setSpacing(8);
            nh->addWidget(new PlazaSymbolView(QStringLiteral("text.badge.plus"), 13, PlazaVisualStyle::muted, notice));
            nh->addWidget(label(QStringLiteral("This message is very long. Showing the first part."), mailboxFont(12),
                                PlazaVisualStyle::muted, notice),
                          1);
            auto* entire = button(QStringLiteral("Show entire message"), PlazaButtonStyle::Variant::outline, notice);
            const PlazaMailMessage m = message;
            entire->setProperty(kFocusKey, QStringLiteral("entire:") + id);
            connect(entire, &QAbstractButton::clicked, this, [this, m] { Model::spawn(m_model->showEntire(m)); });
            nh->addWidget(entire);
            b->addWidget(notice);
        }
        auto* view = new PlazaMailDocumentView(body);
        // Pictures and the history's state first, while the view is empty: the body is laid
        // out once, with the document (a long body costs a noticeable moment each time).
        view->setImages(m_model->loadedImages(message.id));
        view->setShowQuoted(m_model->isQuotedOpen(message.id));
        view->setDocument(*doc);
        // The view opens nothing itself. The model decides about the link, and when it wants an
        // answer first, pendingLinkChanged brings up the dialog in showPendingLink.
        view->setLinkHandler([this](const QUrl& url) { m_model->handleLink(url); });
        // As with expanding, the model keeps whether the quoted history is open, and the next
        // rebuild passes it back through setShowQuoted.
        connect(view, &PlazaMailDocumentView::toggleQuotedRequested, this, [this, id] { m_model->toggleQuoted(id); });
        b->addWidget(view);
        if (!message.attachments.isEmpty()) {
            auto* strip = new QWidget(body);
            auto* sv = new QVBoxLayout(strip);
            sv->setContentsMargins(0, 0, 0, 0);
            sv->setSpacing(8);
            const qsizetype n = message.attachments.size();
            sv->addWidget(label(n == 1 ? QStringLiteral("1 attachment") : QString::number(n) + QStringLiteral(" attachments"),
                                mailboxFont(12, QFont::DemiBold), PlazaVisualStyle::muted, strip));
            auto* chips = new QWidget(strip);
            auto* flow = new PlazaMailFlowLayout(chips, 8);
            for (const PlazaMailAttachment& a : message.attachments) {
                auto* chip = new QPushButton(chips);
                chip->setFlat(true);
                chip->setCursor(Qt::PointingHandCursor);
                chip->setToolTip(plaza::ui::plainToolTip(QStringLiteral("Save ") + a.name));
                chip->setAccessibleName(QStringLiteral("Save ") + a.name);
                // Message id and attachment id together, because two files of a message may have
                // the same name.
                chip->setProperty(kFocusKey, QStringLiteral("chip:") + id + u'/' + a.id);
                // While one attachment is being saved, the chips of all of them are off, so one
                // save runs at a time from here.
                chip->setEnabled(!m_model->savingAttachment());
                chip->setMaximumWidth(260);
                chip->setMinimumHeight(44);
                chip->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:8px;background:%2;text-align:left}"
                                                   "QPushButton:focus{border:2px solid %3}")
                                        .arg(PlazaVisualStyle::line.current().name(), PlazaVisualStyle::subtle.current().name(),
                                             PlazaTokens::primary.current().name()));
                auto* ch = new QHBoxLayout(chip);
                ch->setContentsMargins(10, 7, 10, 7);
                ch->setSpacing(8);
                auto* symbol = new PlazaSymbolView(MailFormat::attachmentSymbol(a), 16, PlazaVisualStyle::blue, chip);
                ch->addWidget(symbol);
                auto* texts = new QVBoxLayout;
                texts->setSpacing(1);
                auto* name = label(a.name, mailboxFont(12, QFont::Medium), PlazaVisualStyle::ink, chip);
                name->setSingleLine();
                texts->addWidget(name);
                texts->addWidget(label(byteCount(a.size), mailboxFont(11), PlazaVisualStyle::muted, chip));
                ch->addLayout(texts, 1);
                // The spinner stands on the attachment being saved; the others keep the download
                // symbol.
                if (m_model->savingAttachment() == a.id) ch->addWidget(new PlazaSpinner(14, chip));
                else ch->addWidget(new PlazaSymbolView(QStringLiteral("arrow.down.circle"), 14, PlazaVisualStyle::muted, chip));
                const QSize chipSize = ch->sizeHint();
                // A button's own size hint doesn't take account of a layout placed inside it, so
                // the size is taken from the layout. A hint of 300 is cut to 260, and the name,
                // kept to one line, has to make do with that.
                chip->setFixedSize(std::min(260, chipSize.width()), chipSize.height());
                // Copies again: the attachment, the message id and the thread id stay with the
                // chip, whatever the model loads in the meantime.
                const PlazaMailAttachment att = a;
                const QString threadID = thread.id;
                connect(chip, &QAbstractButton::clicked, this, [this, att, id, threadID] {
                    Model::spawn(m_model->saveAttachment(att, id, threadID, window()));
                });
                flow->addWidget(chip);
            }
            sv->addWidget(chips);
            b->addWidget(strip);
        }
    }
    v->addWidget(body);
    // Follows the body, so the buttons are at hand after reading. They do the same as the entries
    // in the message's menu.
    if (canReply) {
        auto* row = new QWidget(card);
        auto* rh = new QHBoxLayout(row);
        rh->setContentsMargins(0, 10, 0, 0);
        rh->setSpacing(4);
        auto* r = new PlazaMailIconButton(QStringLiteral("arrowshape.turn.up.left"), QStringLiteral("Reply"), QSize(30, 28), 13, row);
        auto* f = new PlazaMailIconButton(QStringLiteral("arrowshape.turn.up.right"), QStringLiteral("Forward"), QSize(30, 28), 13, row);
        // "Reply" and "Forward" occur on several cards, and "Reply" in the toolbar too, so these
        // need keys with the message's id to be told apart.
        r->setProperty(kFocusKey, QStringLiteral("reply:") + id);
        f->setProperty(kFocusKey, QStringLiteral("forward:") + id);
        const PlazaMailThread t = thread;
        const PlazaMailMessage m = message;
        connect(r, &QToolButton::clicked, this, [this, t, m] { m_model->reply(t, &m, std::nullopt); });
        connect(f, &QToolButton::clicked, this, [this, t, m] { m_model->forward(m, t); });
        rh->addWidget(r);
        rh->addWidget(f);
        rh->addStretch(1);
        v->addWidget(row);
    }
    return card;
}

// Shows a prepared reply in one of two states: finished, with its text, or still being written,
// with a spinner. draftsChanged builds the reader again, which is how the card passes from one to
// the other.
QWidget* NativeMailView::buildDraftCard(const PlazaMailReplyDraft& draft, const PlazaMailThread& thread) {
    auto* card = new Surface(PlazaTokens::card, m_readerContent, 14, PlazaVisualStyle::warn.opacity(0.35));
    card->setAccessibleName(QStringLiteral("Reply drafted by Quill"));
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(18, 18, 18, 18);
    v->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* pencil = new Surface(PlazaVisualStyle::warn.opacity(0.14), card, 17);
    pencil->setFixedSize(34, 34);
    auto* ph = new QHBoxLayout(pencil);
    ph->setContentsMargins(10, 10, 10, 10);
    ph->addWidget(new PlazaSymbolView(QStringLiteral("pencil"), 13, PlazaVisualStyle::warn, pencil));
    header->addWidget(pencil);
    auto* badge = new PlazaStatusPill(QStringLiteral("DRAFT"), PlazaStatusPill::Tone::warn, card);
    header->addWidget(badge);
    header->addWidget(label(QStringLiteral("to ") + (draft.from.name.isEmpty() ? draft.from.email : draft.from.name), mailboxFont(12),
                            PlazaVisualStyle::blue, card));
    header->addStretch(1);
    const bool ready = Model::isReady(draft);
    // The buttons need a finished draft and an account that may send. Otherwise the card is there
    // to be read.
    if (ready && m_model->status() && m_model->status()->sending) {
        auto* del = button(QStringLiteral("Delete"), PlazaButtonStyle::Variant::ghost, card);
        auto* edit = button(QStringLiteral("Edit"), PlazaButtonStyle::Variant::outline, card);
        auto* send = button(QStringLiteral("Send"), PlazaButtonStyle::Variant::primary, card);
        const PlazaMailThread t = thread;
        connect(del, &QAbstractButton::clicked, this, [this, draft] { Model::spawn(m_model->skipDraft(draft)); });
        // Editing takes the thread along because the draft opens in the composer as a reply to it.
        // The handlers hold the draft as it is shown, so what is sent or skipped is the text the
        // user saw.
        connect(edit, &QAbstractButton::clicked, this, [this, draft, t] { m_model->editDraft(draft, t); });
        connect(send, &QAbstractButton::clicked, this, [this, draft, t] { Model::spawn(m_model->sendDraft(draft, t)); });
        // Off while the draft goes out and once it went: the card never sends it twice.
        send->setEnabled(m_model->maySendDraft(draft));
        if (m_model->draftSent(draft)) send->setToolTip(plaza::ui::plainToolTip(QStringLiteral("This draft was sent.")));
        header->addWidget(del);
        header->addWidget(edit);
        header->addWidget(send);
    }
    v->addLayout(header);
    if (ready) {
        auto* text = label(draft.draft, mailboxFont(13), PlazaVisualStyle::ink, card);
        text->setWordWrap(true);
        text->setMaximumWidth(600);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        v->addWidget(text);
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new PlazaSpinner(14, card));
        row->addWidget(label(QStringLiteral("Quill is writing a reply…"), mailboxFont(12), PlazaVisualStyle::muted, card));
        row->addStretch(1);
        v->addLayout(row);
    }
    return card;
}

// The pill holds either the answer's note with a button to dismiss it, or the field for a
// question. The note takes precedence, so the field returns once clearAskNote has emptied it.
QWidget* NativeMailView::buildAskPill(const PlazaMailThread& thread) {
    auto* pill = new Surface(PlazaTokens::card, m_askHolder, 19, PlazaTokens::border);
    pill->setFixedSize(320, 38);
    pill->setAccessibleName(QStringLiteral("Ask Quill about this conversation"));
    auto* h = new QHBoxLayout(pill);
    h->setContentsMargins(14, 0, 14, 0);
    h->setSpacing(8);
    h->addWidget(new PlazaSymbolView(QStringLiteral("sparkles"), 14, PlazaTokens::primary, pill));
    if (!m_model->askNote().isEmpty()) {
        auto* note = label(m_model->askNote(), mailboxFont(12), PlazaVisualStyle::muted, pill);
        note->setSingleLine();
        h->addWidget(note, 1);
        auto* clear = new PlazaMailIconButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Ask something else"),
                                              QSize(22, 22), 13, pill);
        clear->setTint(PlazaTokens::faint);
        connect(clear, &QToolButton::clicked, this, [this] { m_model->clearAskNote(); });
        h->addWidget(clear);
    } else {
        auto* field = plainField(QStringLiteral("Ask Quill anything…"), mailboxFont(13), pill);
        field->setStyleSheet(QStringLiteral("background:transparent"));
        field->setText(m_model->askText());
        field->setEnabled(!m_model->asking());
        // Each keystroke goes to the model, and the field is filled from there. That is what
        // preserves a half-typed question when the reader, and the pill with it, is built again.
        connect(field, &QLineEdit::textEdited, this, [this](const QString& t) { m_model->setAskText(t); });
        const PlazaMailThread t = thread;
        connect(field, &QLineEdit::returnPressed, this, [this, t] { Model::spawn(m_model->ask(t)); });
        h->addWidget(field, 1);
    }
    if (m_model->asking()) h->addWidget(new PlazaSpinner(14, pill));
    return pill;
}

void NativeMailView::updateAsk() {
    if (!m_askHolder) return;
    // A question starts: its field is disabled while it runs, and the keyboard comes back to the
    // pill (the field, or the answer's note) once it has ended, unless the user went elsewhere.
    if (m_model->asking() && !m_askKeeping) {
        // The flag makes hold() run once per question, although this method runs many times while
        // the question is out, for example on each rebuild of the reader.
        m_askKeeping = true;
        m_askKeeper->hold();
    }
    const FocusMemo memo = rememberFocus(m_askHolder);
    clearLayout(m_askHolder->layout());
    const auto& thread = m_model->thread();
    // The pill gives way to the composer, and without a thread there is nothing to ask about; the
    // holder then stays empty. A hold that is still open is kept for a later call.
    if (!thread || m_model->showingCompose()) return;
    auto* h = static_cast<QHBoxLayout*>(m_askHolder->layout());
    // Pushes the pill to the right end of the holder.
    h->addStretch(1);
    h->addWidget(buildAskPill(*thread));
    showItems(h);
    if (memo.had && !restoreFocus(m_askHolder, memo))
        if (QWidget* first = findControl(m_askHolder, [](QWidget*) { return true; })) first->setFocus(Qt::OtherFocusReason);
    // Ends the hold after the new pill is in place, as the control to return to has to exist by
    // then.
    if (!m_model->asking() && m_askKeeping) {
        m_askKeeping = false;
        m_askKeeper->restore(findControl(m_askHolder, [](QWidget*) { return true; }));
    }
}

void NativeMailView::showPendingLink() {
    const auto& pending = m_model->pendingLink();
    // The signal may also come when the link has been dealt with, and then there is nothing to
    // ask.
    if (!pending) return;
    // Window-modal over the screen, without a nested event loop: the dialog goes with the
    // screen, and it opens only the address it names. Return never opens a link whose text
    // names another site.
    const QUrl url = *pending;
    // The answer may come after the model is gone, so the callbacks test a guarded pointer. The
    // link is copied as well, so the one that was shown is the one confirmed.
    QPointer<PlazaMailboxModel> model = m_model;
    // The address is shown fully encoded, so an international host name appears in its "xn--" form
    // instead of in letters that may resemble others. Both answers go to confirmPendingLink, with
    // true to open and false to drop the link.
    PlazaDialog::confirm(this,
                         PlazaConfirmation{QStringLiteral("Open this link?"),
                                           QStringLiteral("The link text names a different site than where it really goes:\n") +
                                               url.toString(QUrl::FullyEncoded),
                                           QStringLiteral("Open Link"), PlazaConfirmation::Kind::irreversible},
                         [model, url] {
                             if (model) model->confirmPendingLink(url, true);
                         },
                         [model, url] {
                             if (model) model->confirmPendingLink(url, false);
                         });
}

// ---------------------------------------------------------------------------------------
// Composer

QWidget* NativeMailView::buildComposerForm(bool sheet) {
    // Makes the inside of the composer for both its homes, the floating card and the larger
    // dialog. The result has no parent until the caller adds it to a layout. A message waiting to
    // be sent yields the undo panel instead, and then no fields or send buttons are registered.
    auto* form = new QWidget;
    auto* v = new QVBoxLayout(form);
    v->setContentsMargins(sheet ? 0 : 0, 0, 0, 0);
    v->setSpacing(sheet ? 14 : 0);
    const QString placeholder = QStringLiteral("name@example.com, …");

    if (m_model->queued()) {
        auto* panel = sheet ? static_cast<QWidget*>(new PlazaCardSurface(14, form)) : new QWidget(form);
        auto* pv = new QVBoxLayout(panel);
        pv->setContentsMargins(16, 16, 16, 16);
        pv->setSpacing(10);
        auto* title = new QHBoxLayout;
        title->addWidget(new PlazaSymbolView(QStringLiteral("checkmark.circle.fill"), 16, PlazaVisualStyle::good, panel));
        title->addWidget(label(QStringLiteral("Queued for sending"), mailboxFont(14, QFont::DemiBold), PlazaVisualStyle::good, panel), 1);
        pv->addLayout(title);
        auto* to = label(QStringLiteral("To ") + m_model->queuedRecipients().join(QStringLiteral(", ")), mailboxFont(12),
                         PlazaVisualStyle::ink, panel);
        to->setWordWrap(true);
        pv->addWidget(to);
        pv->addWidget(label(QStringLiteral("You can undo for ten seconds after sending."), mailboxFont(13), PlazaVisualStyle::muted, panel));
        // The dialog shows the error in a banner above the form, so here it is for the card alone.
        // The same test comes again further down.
        if (!m_model->composeError().isEmpty() && !sheet) {
            auto* err = label(m_model->composeError(), mailboxFont(12), PlazaVisualStyle::warn, panel);
            err->setWordWrap(true);
            pv->addWidget(err);
        }
        auto* row = new QHBoxLayout;
        auto* undo = button(m_model->undoing() ? QStringLiteral("Undoing…") : QStringLiteral("Undo send"),
                            PlazaButtonStyle::Variant::outline, panel, PlazaButtonStyle::Size::standard);
        undo->setEnabled(!m_model->undoing());
        // The queued message is copied, so Undo refers to the one this panel describes.
        const PlazaMailQueued q = *m_model->queued();
        connect(undo, &QAbstractButton::clicked, this, [this, q] { Model::spawn(m_model->undoSend(q)); });
        auto* done = button(QStringLiteral("Done"), PlazaButtonStyle::Variant::primary, panel, PlazaButtonStyle::Size::standard);
        connect(done, &QAbstractButton::clicked, this, [this] { m_model->closeComposer(); });
        row->addWidget(undo);
        row->addStretch(1);
        row->addWidget(done);
        pv->addLayout(row);
        v->addWidget(panel);
        if (sheet) v->addStretch(1);
        return form;
    }

    auto* recipient = new QLineEdit(form);
    recipient->setPlaceholderText(placeholder);
    recipient->setAccessibleName(QStringLiteral("To"));
    recipient->setText(m_model->recipient());
    plazaMailTintField(recipient);
    // textEdited again, so text that updateComposerFields writes into the field doesn't return to
    // the model as an edit.
    connect(recipient, &QLineEdit::textEdited, this, [this](const QString& t) { m_model->setRecipient(t); });
    // The lists of fields, titles and send buttons are how updateComposerFields reaches the
    // current form. rebuildComposer empties them before a new one is made.
    m_recipientFields.append(recipient);
    auto* subject = new QLineEdit(form);
    subject->setPlaceholderText(QStringLiteral("Subject"));
    subject->setAccessibleName(QStringLiteral("Subject"));
    subject->setText(m_model->subject());
    plazaMailTintField(subject);
    connect(subject, &QLineEdit::textEdited, this, [this](const QString& t) { m_model->setSubject(t); });
    m_subjectFields.append(subject);
    auto* body = new QPlainTextEdit(form);
    body->setAccessibleName(QStringLiteral("Message"));
    body->setPlainText(m_model->draft());
    plazaMailTintField(body);
    // Tab moves on to the next control instead of typing a tab into the message, so the form can
    // be left by keyboard.
    body->setTabChangesFocus(true);
    // QPlainTextEdit has no signal for typing alone, and textChanged also follows setPlainText.
    // m_syncing tells the two apart. Connecting after the first setPlainText keeps the initial
    // text from being reported as an edit.
    connect(body, &QPlainTextEdit::textChanged, this, [this, body] {
        if (!m_syncing) m_model->setDraft(body->toPlainText());
    });
    m_bodyFields.append(body);

    if (sheet) {
        auto* grid = new QGridLayout;
        grid->setSpacing(10);
        grid->addWidget(label(QStringLiteral("To"), mailboxFont(13), PlazaVisualStyle::muted, form), 0, 0);
        grid->addWidget(recipient, 0, 1);
        grid->addWidget(label(QStringLiteral("Subject"), mailboxFont(13), PlazaVisualStyle::muted, form), 1, 0);
        grid->addWidget(subject, 1, 1);
        v->addLayout(grid);
        body->setMinimumHeight(260);
        v->addWidget(body, 1);
    } else {
        recipient->setFrame(false);
        subject->setFrame(false);
        body->setFrameShape(QFrame::NoFrame);
        body->setMinimumHeight(170);
        body->setMaximumHeight(260);
        auto* toRow = new QHBoxLayout;
        toRow->setContentsMargins(16, 8, 16, 8);
        toRow->addWidget(label(QStringLiteral("To:"), mailboxFont(13), PlazaVisualStyle::muted, form));
        toRow->addWidget(recipient, 1);
        v->addLayout(toRow);
        // A reply in the card keeps its subject out of sight. The field still exists and stays
        // registered, so it goes on following the model.
        if (!m_model->replyThreadID()) {
            v->addWidget(line(false, form));
            subject->setFont(mailboxFont(13, QFont::DemiBold));
            auto* sRow = new QHBoxLayout;
            sRow->setContentsMargins(16, 8, 16, 8);
            sRow->addWidget(subject);
            v->addLayout(sRow);
        } else {
            // The field is in no layout here; without hide() it would appear at the form's top
            // left corner. Being hidden also makes findControl skip it when a new composition
            // looks for its first empty field.
            subject->hide();
        }
        v->addWidget(line(false, form));
        auto* bRow = new QHBoxLayout;
        bRow->setContentsMargins(12, 6, 12, 6);
        bRow->addWidget(body);
        v->addLayout(bRow);
    }

    if (!m_model->attachedFiles().isEmpty()) {
        auto* chips = new QWidget(form);
        auto* flow = new PlazaMailFlowLayout(chips, 6);
        for (const PlazaMailDraftFile& f : m_model->attachedFiles()) {
            auto* chip = new Surface(PlazaVisualStyle::subtle, chips, 11);
            chip->setMaximumWidth(sheet ? 240 : 200);
            auto* ch = new QHBoxLayout(chip);
            ch->setContentsMargins(8, 5, 8, 5);
            ch->setSpacing(6);
            ch->addWidget(new PlazaSymbolView(QStringLiteral("doc"), 12, PlazaVisualStyle::blue, chip));
            auto* name = label(f.name, mailboxFont(12), PlazaVisualStyle::ink, chip);
            name->setSingleLine();
            ch->addWidget(name, 1);
            auto* remove = new PlazaMailIconButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("Remove ") + f.name,
                                                   QSize(20, 20), 12, chip);
            // Files are removed by id and not by name, so two attachments with the same name can
            // be told apart.
            const QUuid id = f.id;
            connect(remove, &QToolButton::clicked, this, [this, id] { m_model->removeFile(id); });
            ch->addWidget(remove);
            flow->addWidget(chip);
        }
        auto* holder = new QVBoxLayout;
        holder->setContentsMargins(sheet ? 0 : 16, 4, sheet ? 0 : 16, 4);
        holder->addWidget(chips);
        v->addLayout(holder);
    }

    // Only a reply can be generated, as it needs a conversation to answer. rebuildComposer stores
    // this same condition in m_composerDrafts, and the two must stay alike for a change to be
    // noticed.
    if (m_model->replyThreadID() && m_model->draftsEnabled()) {
        auto* generate = new PlazaButton(m_model->generating() ? QStringLiteral("Quill is writing…") : QStringLiteral("Generate a reply"),
                                         QStringLiteral("sparkles"),
                                         PlazaButtonStyle{PlazaButtonStyle::Variant::secondary, PlazaButtonStyle::Size::small}, form);
        generate->setToolTip(QStringLiteral("Ask Quill to draft this reply"));
        generate->setEnabled(!m_model->generating());
        connect(generate, &QAbstractButton::clicked, this, [this] { Model::spawn(m_model->generateReply()); });
        auto* g = new QHBoxLayout;
        g->setContentsMargins(sheet ? 0 : 16, 4, 16, 4);
        g->addWidget(generate);
        g->addStretch(1);
        v->addLayout(g);
    }
    if (!m_model->composeError().isEmpty() && !sheet) {
        auto* err = label(m_model->composeError(), mailboxFont(12), PlazaVisualStyle::warn, form);
        err->setWordWrap(true);
        err->setContentsMargins(16, 2, 16, 4);
        v->addWidget(err);
    }

    // At the limit, or above it, no more files can be attached until one is removed.
    const bool full = m_model->attachedFiles().size() >= kPlazaMailComposerMaxFiles;
    if (sheet) {
        auto* files = new QHBoxLayout;
        files->setSpacing(10);
        auto* attach = new PlazaButton(QStringLiteral("Attach files…"), QStringLiteral("paperclip"),
                                       PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small}, form);
        attach->setEnabled(!m_model->sending() && !full);
        connect(attach, &QAbstractButton::clicked, this, [this] { m_model->pickFiles(m_sheet); });
        files->addWidget(attach);
        // The sizes are added up from the data held in memory, so the figure is that of the files
        // themselves.
        qint64 total = 0;
        for (const PlazaMailDraftFile& f : m_model->attachedFiles()) total += f.data.size();
        files->addWidget(label(QString::number(m_model->attachedFiles().size()) + QStringLiteral(" files · ") + byteCount(total),
                               mailboxFont(12), PlazaVisualStyle::muted, form));
        files->addStretch(1);
        v->addLayout(files);
        auto* note = label(QStringLiteral("The message queues for ten seconds so you can undo. If a request times out, check Sent "
                                          "or Outbox before trying again."),
                           mailboxFont(12), PlazaVisualStyle::muted, form);
        note->setWordWrap(true);
        v->addWidget(note);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        auto* cancel = button(QStringLiteral("Cancel"), PlazaButtonStyle::Variant::outline, form, PlazaButtonStyle::Size::standard);
        connect(cancel, &QAbstractButton::clicked, this, [this] { m_model->closeComposer(); });
        auto* send = button(m_model->sending() ? QStringLiteral("Sending…") : QStringLiteral("Send"), PlazaButtonStyle::Variant::primary,
                            form, PlazaButtonStyle::Size::standard);
        send->setEnabled(m_model->canSend(false));
        connect(send, &QAbstractButton::clicked, this, [this] { Model::spawn(m_model->send(false)); });
        m_sendButtons.append(send);
        // Tells updateComposerFields which argument to pass to canSend for this button. It has to
        // match the one used here and in the click handler: false in the dialog, true in the card.
        send->setProperty("trimBody", false);
        row->addWidget(cancel);
        row->addWidget(send);
        v->addLayout(row);
        return form;
    }

    v->addWidget(line(false, form));
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(12, 6, 12, 8);
    auto* attach = new PlazaMailIconButton(QStringLiteral("paperclip"), QStringLiteral("Attach files"), QSize(30, 28), 14, form);
    attach->setEnabled(!m_model->sending() && !full);
    connect(attach, &QToolButton::clicked, this, [this] { m_model->pickFiles(window()); });
    tools->addWidget(attach);
    tools->addStretch(1);
    if (m_model->status() && !m_model->status()->email.isEmpty()) {
        auto* from = label(m_model->status()->email, mailboxFont(11), PlazaVisualStyle::muted, form);
        from->setToolTip(plaza::ui::plainToolTip(QStringLiteral("Sending from ") + m_model->status()->email));
        tools->addWidget(from, 0, Qt::AlignVCenter);
    }
    auto* send = new PlazaMailIconButton(m_model->sending() ? QStringLiteral("ellipsis") : QStringLiteral("paperplane.fill"),
                                         QStringLiteral("Send"), QSize(32, 28), 13, form);
    send->setToolTip(QStringLiteral("Send (Ctrl+Return). It queues for ten seconds so you can undo."));
    // Uses the selected look as an emphasis, giving Send a coloured ground that the other tools in
    // the row don't have.
    send->setSelectedLook(true);
    send->setEnabled(m_model->canSend(true));
    send->setProperty("trimBody", true);
    connect(send, &QToolButton::clicked, this, [this] { Model::spawn(m_model->send(true)); });
    // The shortcut belongs to the form, so it disappears with it, and it works while the keyboard
    // is inside the form.
    auto* sendKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), form);
    sendKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(sendKey, &QShortcut::activated, this, [this] { Model::spawn(m_model->send(true)); });
    m_sendButtons.append(send);
    tools->addWidget(send);
    v->addLayout(tools);
    return form;
}

// Runs on each composerChanged and settles where the composition is shown: nowhere, in the dialog
// or in the card. The old card is dropped every time. The dialog is kept open while it is still
// wanted and just gets new contents.
void NativeMailView::rebuildComposer() {
    m_sendButtons.clear();
    m_titleLabels.clear();
    m_recipientFields.clear();
    m_subjectFields.clear();
    m_bodyFields.clear();
    // Taken before the card is marked stale, after which its controls would no longer count.
    // Without a card the memo is empty.
    const FocusMemo memo = rememberFocus(m_card);
    // Tells a new composition from another rebuild of the same one. A new one takes the keyboard
    // to the field to be written in; an old one gives it back to where it was.
    const bool fresh = m_model->composition() != m_builtComposition;
    m_builtComposition = m_model->composition();
    m_composerDrafts = m_model->replyThreadID() && m_model->draftsEnabled();
    // The card may be rebuilt from inside one of its own buttons' handlers: it goes later.
    if (m_card) {
        m_card->setProperty(kStale, true);
        m_card->deleteLater();
    }
    m_card = nullptr;
    // The pill and the composer exclude each other, so the pill is looked at again whenever the
    // composer comes or goes.
    updateAsk();
    if (!m_model->showingCompose()) {
        if (m_sheet) m_sheet->close();
        // The keyboard goes back to the conversation it came from, else the list.
        if (memo.had) {
            // In the narrow layout the reader may be hidden, and then the focus can't go there.
            if (QWidget* first = m_reader->isVisible() ? findControl(m_reader, [](QWidget*) { return true; }) : nullptr)
                first->setFocus(Qt::OtherFocusReason);
            else focusList();
        }
        return;
    }
    // Expanded, the composition lives in the dialog, and no card is made.
    if (m_model->composerExpanded()) {
        openSheet();
        return;
    }
    if (m_sheet) {
        // Back from the dialog to the card. The model already says it isn't expanded, so the
        // dialog's finished handler changes nothing.
        m_sheet->close();
    }
    m_card = new Surface(PlazaTokens::card, this, 14, PlazaTokens::border);
    m_card->setAccessibleName(QStringLiteral("Composer"));
    m_card->setProperty("plazaOverlay", true);  // floats over the panes' bottom trailing corner
    auto* v = new QVBoxLayout(m_card);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 8, 10, 8);
    auto* title = label(m_model->composerTitle(), mailboxFont(14, QFont::Bold), PlazaVisualStyle::ink, m_card);
    title->setSingleLine();
    m_titleLabels.append(title);
    bar->addWidget(title, 1);
    const bool minimized = m_model->composerMinimized();
    auto* minimize = new PlazaMailIconButton(minimized ? QStringLiteral("chevron.up") : QStringLiteral("minus"),
                                             minimized ? QStringLiteral("Restore") : QStringLiteral("Minimize"), QSize(26, 26), 13, m_card);
    // Reads the state when clicked and turns it round, so the one button serves to minimize and to
    // restore.
    connect(minimize, &QToolButton::clicked, this, [this] { m_model->setComposerMinimized(!m_model->composerMinimized()); });
    auto* expand = new PlazaMailIconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), QStringLiteral("Open in a larger window"),
                                           QSize(26, 26), 13, m_card);
    connect(expand, &QToolButton::clicked, this, [this] { m_model->setComposerExpanded(true); });
    auto* close = new PlazaMailIconButton(QStringLiteral("xmark"), QStringLiteral("Close"), QSize(26, 26), 13, m_card);
    connect(close, &QToolButton::clicked, this, [this] { m_model->closeComposer(); });
    bar->addWidget(minimize);
    bar->addWidget(expand);
    bar->addWidget(close);
    v->addLayout(bar);
    // Minimized, the card is its title bar and nothing more. The text isn't lost: it lives in the
    // model, and the form is filled from there when it comes back.
    if (!minimized) {
        v->addWidget(line(false, m_card));
        v->addWidget(buildComposerForm(false));
    }
    m_card->show();
    // The card is a plain child above the panes and not part of the row's layout, so it is shown,
    // raised and placed by hand.
    m_card->raise();
    placeCard();
    // A new composition that isn't minimized takes the keyboard. Otherwise the focus is moved just
    // when it was in the old card: to the same control, else to the next step, else to the list.
    if (fresh && !minimized) focusNewComposition(m_card);
    else if (memo.had && !restoreFocus(m_card, memo) && !focusComposerStep(m_card)) focusList();
}

bool NativeMailView::focusComposerStep(QWidget* root) {
    // The control the keyboard left went with the form it was on (a send became the queued
    // panel, an undo brought the form back): the keyboard stays in the composer, on the step
    // that comes next.
    const QString next = m_model->queued() ? QStringLiteral("Done") : QStringLiteral("Message");
    // Fields are known by their accessible name and buttons also by their text, so both "Message"
    // and "Done" are found by one search.
    QWidget* target = findControl(root, [&](QWidget* w) {
        const auto* b = qobject_cast<QAbstractButton*>(w);
        return w->accessibleName() == next || (b && b->text() == next);
    });
    if (!target) return false;
    target->setFocus(Qt::OtherFocusReason);
    return true;
}

// Used for the card and the dialog alike. It goes by the accessible names given in
// buildComposerForm, so a field renamed there would no longer be found here.
void NativeMailView::focusNewComposition(QWidget* root) {
    // A new composition takes the keyboard where the user writes next: the first empty address
    // line, else the body before the signature.
    auto field = [root](const QString& name) {
        return findControl(root, [&](QWidget* w) { return w->accessibleName() == name; });
    };
    QWidget* target = nullptr;
    if (m_model->recipient().trimmed().isEmpty()) target = field(QStringLiteral("To"));
    // In the card a reply hides its subject field, so the search comes back empty even when the
    // subject is, and the body below takes over.
    if (!target && m_model->subject().trimmed().isEmpty()) target = field(QStringLiteral("Subject"));
    if (!target) target = field(QStringLiteral("Message"));
    if (!target) return;
    target->setFocus(Qt::OtherFocusReason);
    if (qobject_cast<QPlainTextEdit*>(target)) placeCaret(target, 0, 0);
}

// Opens the dialog if there is none and fills it anew in any case. A rebuild while it is open,
// after a failed send for instance, therefore keeps the same window in its place.
void NativeMailView::openSheet() {
    if (!m_sheet) {
        m_sheet = new QDialog(window());
        m_sheet->setWindowTitle(m_model->replyThreadID() ? QStringLiteral("Reply") : QStringLiteral("New message"));
        m_sheet->setWindowModality(Qt::WindowModal);
        m_sheet->setMinimumWidth(640);
        // Closing deletes the dialog, and the guarded pointer m_sheet becomes null with it. That
        // is what the test at the top goes by when the composer is expanded again.
        m_sheet->setAttribute(Qt::WA_DeleteOnClose);
        m_sheet->setAccessibleName(QStringLiteral("Composer"));
        new QVBoxLayout(m_sheet);
        m_sheet->layout()->setContentsMargins(24, 24, 24, 24);
        // Escape is the sheet's Cancel: it closes the composition; any other dismissal only
        // returns it to the card.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_sheet);
        connect(escape, &QShortcut::activated, this, [this] { m_model->closeComposer(); });
        // finished also arrives when rebuildComposer closes the dialog. In that case the model is
        // no longer expanded, and the test keeps the signal from setting the state, and so
        // rebuilding, once more.
        connect(m_sheet, &QDialog::finished, this, [this] {
            if (m_model->composerExpanded()) m_model->setComposerExpanded(false);
        });
        m_sheet->show();
    }
    // Read before the contents are cleared. In a dialog that was just made there is no focus to
    // remember, and the last line then treats the composition like a new one.
    const FocusMemo memo = rememberFocus(m_sheet);
    clearLayout(m_sheet->layout());
    auto* v = static_cast<QVBoxLayout*>(m_sheet->layout());
    v->setSpacing(14);
    auto* title = label(m_model->replyThreadID() ? QStringLiteral("Reply") : QStringLiteral("New message"), mailboxFont(20, QFont::Bold),
                        PlazaVisualStyle::ink, m_sheet);
    title->setHeading(true);
    v->addWidget(title);
    if (!m_model->composeError().isEmpty()) v->addWidget(new PlazaErrorBanner(m_model->composeError(), {}, m_sheet));
    v->addWidget(buildComposerForm(true), 1);
    showItems(v);
    // Tries three places in turn: the same control as before, the next step if the old control has
    // gone, and the first field to be filled in.
    if (!restoreFocus(m_sheet, memo) && !(memo.had && focusComposerStep(m_sheet))) focusNewComposition(m_sheet);
}

void NativeMailView::updateComposerFields() {
    // While this is set, the body's textChanged isn't passed to the model, which would otherwise
    // receive its own text back as an edit by the user.
    m_syncing = true;
    // Text the model changed itself (a generated reply) reaches the fields in place.
    for (const auto& f : m_recipientFields)
        if (f && f->text() != m_model->recipient()) f->setText(m_model->recipient());
    // Here and in the other fields the text is compared first, because setting it moves the caret.
    // The field the user is typing in already matches the model and is left alone.
    for (const auto& f : m_subjectFields)
        if (f && f->text() != m_model->subject()) f->setText(m_model->subject());
    for (const auto& f : m_bodyFields)
        if (f && f->toPlainText() != m_model->draft()) f->setPlainText(m_model->draft());
    for (const auto& l : m_titleLabels)
        if (l) l->setText(m_model->composerTitle());
    // Whether sending is possible can change with each keystroke, so the buttons are updated here
    // without building the form again.
    for (const auto& b : m_sendButtons)
        if (b) b->setEnabled(m_model->canSend(b->property("trimBody").toBool()));
    m_syncing = false;
}

// Puts the card 16 from the right and bottom edges, at most 460 wide. A screen of 1200 gives 460
// with its left edge at 724; one of 400 gives 368 at 16, the same margin on both sides.
void NativeMailView::placeCard() {
    if (!m_card) return;
    const int w = std::min(460, width() - 32);
    // The height comes from the contents, so the card shrinks to its title bar when minimized. It
    // keeps its distance from the bottom edge and grows upwards.
    const int h = m_card->sizeHint().height();
    m_card->setGeometry(width() - w - 16, height() - h - 16, w, h);
}
