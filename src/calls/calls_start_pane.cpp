// The phone pane's detail column without a selected call: the greeting, the tips and the dial
// field.
#include "calls/calls_view.h"

#include "calls/calls_view_parts.h"
#include "crm/dialer.h"
#include "design/buttons.h"
#include "design/widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

using namespace PlazaCallsUI;

namespace {

// Greets the user, lists a few tips and offers a field to dial from. The call mode and line are
// fixed at construction, so a change of either needs a new pane. Typing in the field enables the
// Call button and repaints the rounded row around it. Enter and the Call button both end in dial,
// which hands the text to the links. On each resize fitButtons decides whether the row's buttons
// keep their titles.
class DialRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(PlazaTokens::muted.current(), 0.6));
        p.drawPath(plaza::ui::roundedRect(QRectF(rect()), 10));
        // The ring goes round the whole row, inset by 1 pixel. A button as the row's focus child
        // gives none, because the cast to QLineEdit yields null.
        if (QWidget* f = focusWidget(); f && isAncestorOf(f) && qobject_cast<QLineEdit*>(f))
            plaza::ui::paintFocusRing(&p, QRectF(rect()).adjusted(1, 1, -1, -1), 10);
    }
};

QWidget* tipRow(const QString& symbol, const PlazaColor& tint, const QString& title, const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(12);
    auto* badge = new NativeRoundButton(symbol, tint, title, 28, 12, false, row);
    // The badge is a round button used as a picture, so it is taken out of focus, mouse and
    // accessibility handling; the title beside it says the same in text.
    badge->setFocusPolicy(Qt::NoFocus);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    plaza::ui::setAccessibleHidden(badge);
    h->addWidget(badge, 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    v->setSpacing(1);
    v->addWidget(label(title, systemFont(13, QFont::DemiBold), PlazaTokens::foreground, row));
    PlazaLabel* body = label(text, systemFont(12), PlazaTokens::mutedForeground, row);
    body->setWordWrap(true);
    // Lets the user copy the text, which for the "Your line" tip is the number itself.
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(body);
    h->addLayout(v, 1);
    return row;
}

}  // namespace

NativeCallsStart::NativeCallsStart(PlazaCallMode mode, const std::optional<QString>& line, NativeCallsLinks links, QWidget* parent)
    : QWidget(parent), m_links(links) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(this);
    column->setMaximumWidth(420);
    outer->addStretch(1);
    // A stretch of 100 against 1 on either side gives the column nearly all the width until it
    // reaches its maximum of 420. In a pane 700 wide, 652 remain inside the margins and about 116
    // stay free on each side.
    outer->addWidget(column, 100);
    outer->addStretch(1);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    // With the stretch of 2 at the end this puts a third of the spare height above the content: of
    // 300 spare pixels, 100 go above and 200 below.
    col->addStretch(1);
    const bool team = mode == PlazaCallMode::team;
    auto* badge = new NativeRoundButton(team ? QStringLiteral("person.2.fill") : QStringLiteral("phone.fill"), PlazaTokens::primary,
                                        QString(), 64, 26, false, column);
    badge->setFocusPolicy(Qt::NoFocus);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    plaza::ui::setAccessibleHidden(badge);
    col->addWidget(badge, 0, Qt::AlignHCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    PlazaLabel* title = label(team ? QStringLiteral("Call a teammate") : QStringLiteral("Call a client or prospect"),
                              systemFont(18, QFont::Bold), PlazaTokens::foreground, column);
    title->setAlignment(Qt::AlignHCenter);
    title->setHeading(true);
    titles->addWidget(title);
    PlazaLabel* subtitle =
        label(team ? QStringLiteral("Pick someone in the contact book. Video starts a Google Meet and sends them the link.")
                   : QStringLiteral("Pick a client in the contact book, or dial any number below."),
              systemFont(13), PlazaTokens::mutedForeground, column);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    col->addLayout(titles);

    auto* tips = new QVBoxLayout;
    tips->setContentsMargins(0, 4, 0, 4);
    tips->setSpacing(0);
    // The tips are gathered first because their number varies with the line; the separators then
    // go before every row but the first.
    QList<QWidget*> rows;
    if (team) {
        rows << tipRow(QStringLiteral("video.fill"), PlazaTokens::primary, QStringLiteral("Video"),
                       QStringLiteral("Google Meet opens in your browser; the link goes to their DM."), column);
        rows << tipRow(QStringLiteral("phone.fill"), PlazaTokens::success, QStringLiteral("Phone"),
                       QStringLiteral("Rings their cell through JustCall."), column);
    } else {
        rows << tipRow(QStringLiteral("phone.fill"), PlazaTokens::success, QStringLiteral("Phone"),
                       QStringLiteral("Calls go out through JustCall and are recorded."), column);
        rows << tipRow(QStringLiteral("message.fill"), PlazaTokens::info, QStringLiteral("Texts"),
                       QStringLiteral("Client texts are under the Show menu."), column);
    }
    // A missing line and an empty one are treated alike: no tip.
    if (line && !line->isEmpty())
        rows << tipRow(QStringLiteral("number"), PlazaTokens::purple, QStringLiteral("Your line"), *line, column);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            auto* sep = new QHBoxLayout;
            sep->setContentsMargins(44, 0, 0, 0);
            auto* lineFill = new Fill(PlazaTokens::border, column, 0.6);
            lineFill->setFixedHeight(1);
            sep->addWidget(lineFill);
            tips->addLayout(sep);
        }
        tips->addWidget(rows[i]);
    }
    col->addLayout(tips);

    m_dialRow = new DialRow(column);
    m_dialRow->setFixedHeight(40);
    auto* dial = new QHBoxLayout(m_dialRow);
    dial->setContentsMargins(12, 0, 6, 0);
    dial->setSpacing(8);
    auto* pad = new PlazaSymbolView(QStringLiteral("circle.grid.3x3.fill"), 14, PlazaTokens::faint, m_dialRow);
    plaza::ui::setAccessibleHidden(pad);
    dial->addWidget(pad);
    m_number = new QLineEdit(m_dialRow);
    m_number->setFrame(false);
    m_number->setPlaceholderText(QStringLiteral("Dial a number"));
    m_number->setAccessibleName(QStringLiteral("Dial a number"));
    m_number->setFont(systemFont(13));
    // fitButtons counts this same 90 in its sum, so the two have to change together.
    m_number->setMinimumWidth(90);
    // Without frame and background the field lets the row's painted shape show through.
    m_number->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    dial->addWidget(m_number, 1);
    m_call = new PlazaButton(QStringLiteral("Call"), QStringLiteral("phone.fill"),
                             PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::small}, m_dialRow);
    m_call->setToolTip(QStringLiteral("Call this number"));
    // The field starts empty and textChanged has not fired yet, so the button must begin disabled.
    m_call->setEnabled(false);
    dial->addWidget(m_call);
    if (team) {
        // Built in team mode alone, which is why fitButtons tests m_meet before using it.
        m_meet = new PlazaButton(QStringLiteral("New Meet"), QStringLiteral("video.fill"),
                                 PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small}, m_dialRow);
        m_meet->setToolTip(QStringLiteral("Start a Google Meet in your browser"));
        dial->addWidget(m_meet);
        connect(m_meet, &QPushButton::clicked, this, [this] { m_links.newMeeting(); });
    }
    col->addWidget(m_dialRow);
    col->addStretch(2);
    connect(m_number, &QLineEdit::textChanged, this, [this](const QString& t) { m_call->setEnabled(NativeDialer::hasNumber(t)); });
    connect(m_number, &QLineEdit::returnPressed, this, &NativeCallsStart::dial);
    connect(m_call, &QPushButton::clicked, this, &NativeCallsStart::dial);
    connect(m_number, &QLineEdit::textChanged, m_dialRow, qOverload<>(&QWidget::update));
}

// Enter reaches this even while the Call button is disabled, so the number is tested again here
// with the same check that enables the button. The text is passed on as typed.
void NativeCallsStart::dial() {
    // A lone "+" is no number to call.
    if (!NativeDialer::hasNumber(m_number->text())) return;
    m_links.call(m_number->text());
}

void NativeCallsStart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitButtons();
}

void NativeCallsStart::fitButtons() {
    // Titles while the row has room for them, else the symbols alone (the title stays the
    // button's accessible name).
    const PlazaButtonStyle::Size size = PlazaButtonStyle::Size::small;
    // Left margin 12, pad symbol 14, gap 8, field 90, gap 8, right margin 6, and 8 to spare: 146
    // before any button. With a Call button of 70 and a New Meet button of 110 plus its gap of 8,
    // titles need a row of 334.
    int needed = 12 + 14 + 8 + 90 + 8 + 6 + 8;
    // Measured on throwaway buttons in the titled style. The real ones may be showing symbols
    // alone and would report that smaller width, so the titles would come back before there was
    // room for them.
    PlazaButton probe(QStringLiteral("Call"), QStringLiteral("phone.fill"), PlazaButtonStyle{PlazaButtonStyle::Variant::primary, size});
    needed += probe.sizeHint().width();
    if (m_meet) {
        PlazaButton meet(QStringLiteral("New Meet"), QStringLiteral("video.fill"), PlazaButtonStyle{PlazaButtonStyle::Variant::outline, size});
        needed += meet.sizeHint().width() + 8;
    }
    const bool labels = m_dialRow->width() >= needed;
    const PlazaButtonStyle::Size shown = labels ? size : PlazaButtonStyle::Size::iconSmall;
    // Both buttons take the same size, so a title never stands beside a bare symbol.
    m_call->setButtonStyle(PlazaButtonStyle{PlazaButtonStyle::Variant::primary, shown});
    if (m_meet) m_meet->setButtonStyle(PlazaButtonStyle{PlazaButtonStyle::Variant::outline, shown});
}
