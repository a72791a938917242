/*
 * Lets the user write a message, pick the run mode and ask for it to be sent, while the sending
 * itself is left to whoever receives sendRequested. An edit resizes the field, goes out as
 * draftEdited and then refreshes the controls; setDraft brings the host's text back in along the
 * same path. The controls are derived afresh from the conversation, the field and the stored mode,
 * so any change signal can simply call refreshState. The mode lives in the settings and a
 * process-wide signal announces it to the other composers. An application-wide event filter notes
 * typing outside text fields, and offerFocus consults it before taking the keyboard.
 */
#include "agent/quill_composer.h"

#include "agent/menu_button.h"
#include "agent/quill_conversation.h"
#include "agent/quill_messages.h"
#include "api/quill_run.h"
#include "design/icons.h"
#include "design/theme.h"
#include "design/widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The round send button: primary while there is something to send, faint otherwise.
class SendButton : public QAbstractButton {
public:
    explicit SendButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(28, 28);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(QStringLiteral("Send (Return)"));
        setAccessibleName(QStringLiteral("Send"));
        plaza::ui::onThemeChange(this, [this] { QWidget::update(); });
    }
    // Sets the colour alone; whether the button can be clicked is set separately in refreshState.
    void setFaint(bool faint) {
        if (m_faint == faint) return;
        m_faint = faint;
        QWidget::update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        p.setBrush((m_faint ? PlazaTokens::faint : PlazaTokens::primary).current());
        p.drawEllipse(r);
        PlazaIcons::paint(&p, QRectF(r.center() - QPointF(7, 7), QSizeF(14, 14)), QStringLiteral("arrow.up"), Qt::white);
        if (hasFocus()) plaza::ui::paintFocusRing(&p, r.adjusted(-1, -1, 1, 1), r.height() / 2 + 1);
    }

private:
    bool m_faint = true;
};

}  // namespace

// ---- typing watch ------------------------------------------------------------------------

namespace {
// The watch is a child of the application and goes with it. QPointer then reads as null, so
// typingAway answers false instead of following a dangling pointer.
QPointer<PlazaTypingWatch> typingWatch;  // the application's, once installed
}  // namespace

void PlazaTypingWatch::install() {
    // Each composer calls this on construction, so later calls must do nothing: a second filter
    // would see every key again. Without an application there is nothing to watch yet.
    if (typingWatch || !qApp) return;
    typingWatch = new PlazaTypingWatch;
    typingWatch->setParent(qApp);
    qApp->installEventFilter(typingWatch);
}

bool PlazaTypingWatch::typingAway() { return typingWatch && typingWatch->m_typingAway; }

bool PlazaTypingWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Once per key: where it lands first (it travels on to the parents when ignored).
        QWidget* focus = QApplication::focusWidget();
        // The filter sees a key at the window object and again at each parent it travels to.
        // Counting it only at the focus widget keeps one press from being judged several times.
        if (!watched->isWidgetType() || (focus && watched != focus)) break;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // Shift and the keypad flag still allow a plain character; Ctrl, Alt or Meta makes the
        // press a command, which clears the flag.
        const Qt::KeyboardModifiers chord = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        const QString text = key->text();
        const bool character = chord == Qt::NoModifier && !text.isEmpty() &&
                               std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
        const bool takesText = focus && focus->testAttribute(Qt::WA_InputMethodEnabled);
        // On a button, "a" sets the flag and a following space leaves it set, while a space
        // pressed first leaves it unset. Return and Tab carry no printable text, so they clear it.
        if (!character || takesText) m_typingAway = false;
        // A space alone presses a button; after other characters it goes on with the sentence.
        else if (!(text.size() == 1 && text.front().isSpace())) m_typingAway = true;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin: m_typingAway = false; break;
    default: break;
    }
    // The watch only observes: returning true here would swallow the event for the whole
    // application.
    return false;
}

// ---- field -------------------------------------------------------------------------------

NativeQuillField::NativeQuillField(QWidget* parent) : QPlainTextEdit(parent) {
    setFrameShape(QFrame::NoFrame);
    setFont(PlazaTokens::Typeface::body());
    // Tab moves on to the next control instead of putting a tab character in the message.
    setTabChangesFocus(true);
    setAccessibleName(QStringLiteral("Message Quill"));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    // The text area's viewport passes the focus on to the field, and so reads as focused
    // itself: an unnamed filler inside the field to a screen reader. The field alone has it.
    viewport()->setFocusProxy(nullptr);
}

int NativeQuillField::lineHeight() const { return QFontMetrics(font()).lineSpacing(); }

void NativeQuillField::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    // Only a width change can rewrap the text. Height changes come from growField itself, and
    // announcing them would call it again for nothing.
    if (event->oldSize().width() != event->size().width()) emit widthChanged();
}

// Adds up the laid-out height of the text blocks until eight visual lines are reached. The width
// of 200 is only a hint, since the field expands horizontally.
QSize NativeQuillField::sizeHint() const {
    // Visual lines of the wrapped text, from 1 to 8, wrapped at the field's current width.
    const QAbstractTextDocumentLayout* layout = document()->documentLayout();
    const qreal margin = document()->documentMargin();
    const int frame = contentsMargins().top() + contentsMargins().bottom();
    int lines = 0;
    qreal height = 0;  // what the layout takes for those lines, its margins included
    for (QTextBlock b = document()->begin(); b.isValid() && lines < 8; b = b.next()) {
        // A block that has no layout or no lines yet still counts as one line, which also keeps
        // the division below from dividing by zero.
        const int n = std::max(1, b.layout() ? b.layout()->lineCount() : 1);
        const qreal h = layout->blockBoundingRect(b).height();
        // A block that crosses the limit gives only its share: after 6 lines, a block of 3 adds
        // two thirds of its height and the count stops at 8.
        if (lines + n > 8) {
            height += h * (8 - lines) / n;
            lines = 8;
            break;
        }
        height += h;
        lines += n;
    }
    // One line keeps the composer's resting height; more are as tall as the layout makes them
    // (a fraction of a pixel more per line than the rounded line spacing), so that none
    // scrolls out of sight until there are more than eight.
    if (lines <= 1) return {200, lineHeight() + int(margin * 2) + frame + 2};
    return {200, int(std::ceil(height)) + int(margin) + frame + 2};
}

void NativeQuillField::keyPressEvent(QKeyEvent* event) {
    // The keypad's Enter counts as well, and the key is not passed on, so no line break enters the
    // text. The signal goes out even when the send button is disabled, so the receiver must check
    // for itself; PlazaQuillConversation::send refuses empty text and a second send.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::ShiftModifier)) {
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

NativeQuillComposer::NativeQuillComposer(PlazaQuillConversation& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    PlazaTypingWatch::install();
    setObjectName(QStringLiteral("NativeQuillComposer"));
    setAccessibleName(QStringLiteral("Composer"));
    auto* outer = new QVBoxLayout(this);
    // 16 around the card, 12 inside it.
    outer->setContentsMargins(16 + 12, 16 + 12, 16 + 12, 16 + 12);
    outer->setSpacing(8);

    m_field = new NativeQuillField(this);
    plaza::ui::styleScrollBars(m_field);
    outer->addWidget(m_field);
    // This also runs when setDraft changes the text, so the host hears its own text back through
    // draftEdited. The equality test in setDraft ends that exchange.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        growField();
        emit draftEdited(m_field->toPlainText());
        refreshState();
    });
    connect(m_field, &NativeQuillField::submitted, this, &NativeQuillComposer::sendRequested);
    // Wrapped lines come and go as the text or the field's width changes.
    connect(m_field->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { growField(); });
    // After the new width's layout is done (growing within a resize would resize again).
    connect(m_field, &NativeQuillField::widthChanged, this, [this] { growField(); }, Qt::QueuedConnection);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_mode = new NativeMenuButton(this);
    m_mode->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_mode->setToolTip(QStringLiteral("Speed"));
    m_mode->setFont(PlazaTokens::Typeface::small());
    m_mode->setCursor(Qt::PointingHandCursor);
    auto* menu = new QMenu(m_mode);
    menu->setTitle(QStringLiteral("Speed"));
    menu->addSection(QStringLiteral("Speed"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const PlazaQuillRun& run : PlazaQuillRun::allCases()) {
        const QString raw = run.rawValue();
        QAction* a = menu->addAction(raw);
        a->setData(raw);
        a->setCheckable(true);
        group->addAction(a);
        // The raw value is captured by copy because the action outlives this turn of the loop.
        connect(a, &QAction::triggered, this, [raw] { storeMode(raw); });
    }
    // The check marks are set each time the menu opens, since another composer may have stored a
    // different mode in the meantime. A stored value equal to none of the actions' texts leaves
    // them all unchecked. The section heading is not checkable and is passed over.
    connect(menu, &QMenu::aboutToShow, this, [menu] {
        const QString stored = QSettings().value(QString::fromLatin1(modeKey)).toString();
        for (QAction* a : menu->actions())
            if (a->isCheckable()) {
                a->setChecked(a->data().toString() == stored);
                a->setIcon(PlazaIcons::icon(a->data().toString() == QLatin1String("Process") ? QStringLiteral("brain")
                                                                                             : QStringLiteral("bolt"),
                                            PlazaTokens::foreground));
            }
    });
    // The signal object outlives the composer; giving this as the context drops the connection
    // when the composer is destroyed.
    connect(&PlazaQuillModeSignal::instance(), &PlazaQuillModeSignal::changed, this, [this] { refreshState(); });
    m_mode->setMenu(menu);
    row->addWidget(m_mode);
    row->addStretch(1);
    m_send = new SendButton(this);
    connect(m_send, &QAbstractButton::clicked, this, &NativeQuillComposer::sendRequested);
    row->addWidget(m_send);
    outer->addLayout(row);

    connect(&model, &PlazaQuillConversation::changed, this, &NativeQuillComposer::refreshState);
    plaza::ui::onThemeChange(this, [this] {
        QPalette pal = m_field->palette();
        pal.setColor(QPalette::Text, PlazaTokens::foreground.current());
        pal.setColor(QPalette::PlaceholderText, PlazaTokens::mutedForeground.current());
        m_field->setPalette(pal);
        refreshState();
        QWidget::update();
    });
    growField();
    refreshState();
}

QString NativeQuillComposer::modeLabel() {
    return PlazaQuillRun::stored().mode() == PlazaQuillRun::process ? QStringLiteral("Process") : QStringLiteral("Fast");
}

void NativeQuillComposer::storeMode(const QString& raw) {
    // The value must be stored before the signal goes out, because the listeners read the mode
    // back from the settings to build their label.
    QSettings().setValue(QString::fromLatin1(modeKey), raw);
    emit PlazaQuillModeSignal::instance().changed();
}

PlazaQuillModeSignal& PlazaQuillModeSignal::instance() {
    static PlazaQuillModeSignal* signal = new PlazaQuillModeSignal;  // lives as long as the process
    return *signal;
}

void NativeQuillComposer::setDraft(const QString& text) {
    // Setting the same text again would reset the cursor and the undo history, and would send
    // another draftEdited to the host.
    if (m_field->toPlainText() == text) return;
    m_field->setPlainText(text);
    m_field->moveCursor(QTextCursor::End);
}

QString NativeQuillComposer::draft() const { return m_field->toPlainText(); }

void NativeQuillComposer::setPlaceholder(const QString& text) { m_field->setPlaceholderText(text); }

void NativeQuillComposer::focusField() { m_field->setFocus(Qt::OtherFocusReason); }

void NativeQuillComposer::offerFocus() {
    if (!PlazaTypingWatch::typingAway()) focusField();
}

void NativeQuillComposer::growField() {
    const int h = m_field->sizeHint().height();
    // Setting the height can lay the field out again and lead back here; the comparison stops that
    // once the height fits.
    if (m_field->height() != h) m_field->setFixedHeight(h);
}

void NativeQuillComposer::refreshState() {
    const bool blocked = m_model.blocked();
    const bool empty = m_field->toPlainText().trimmed().isEmpty();
    // Blocking closes the field as well as the button. A request merely under way leaves the field
    // open, so the user can type on while it goes.
    m_field->setReadOnly(blocked);
    m_field->setEnabled(!blocked);
    // The cast holds because the constructor always puts a SendButton in m_send; the member has
    // the base type since that class is local to this file.
    auto* send = static_cast<SendButton*>(m_send);
    // While a request is being sent the button is disabled but keeps its primary colour, as long
    // as the field holds text; faint means empty or blocked.
    send->setFaint(empty || blocked);
    send->setEnabled(!m_model.sending() && !blocked && !empty);
    const QString label = modeLabel();
    m_mode->setText(label);
    m_mode->setIcon(PlazaIcons::icon(label == QLatin1String("Process") ? QStringLiteral("brain") : QStringLiteral("bolt"),
                                     PlazaTokens::mutedForeground));
    m_mode->setAccessibleName(QStringLiteral("Speed: ") + label);
    QPalette pal = m_mode->palette();
    pal.setColor(QPalette::ButtonText, PlazaTokens::mutedForeground.current());
    m_mode->setPalette(pal);
}

void NativeQuillComposer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // This inset must match the outer 16 of the layout margins: the field and buttons start at 28,
    // which leaves 12 inside the card. The outer 16 also gives the shadow room within the widget.
    const QRectF card = QRectF(rect()).adjusted(16, 16, -16, -16);
    plaza::ui::paintShadowUnderOpaqueBox(&p, card, 18, PlazaTokens::shadowCard.current(), 6, 2);
    plaza::ui::paintRoundedBox(&p, card, 18, PlazaTokens::card.current(), PlazaTokens::border.current(), 1);
}
