// The phone pane's contact card: the selected call's caller, quick actions, history with its
// recordings, the missed-call details and the number.
#include "calls/calls_view.h"

#include "agent/quill_time.h"
#include "calls/calls_view_parts.h"
#include "crm/dialer.h"
#include "design/avatars.h"
#include "design/time_text.h"
#include "design/widgets.h"

#include <QAccessible>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

using namespace PlazaCallsUI;

namespace {

// A card section: padded column on the card colour, rounded, outlined.
class Section : public QWidget {
public:
    // The public member hides QWidget::layout(), so the card's code writes
    // section->layout->addWidget without parentheses.
    explicit Section(QWidget* parent) : QWidget(parent) {
        layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(8);
    }
    QVBoxLayout* layout;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The colours are asked for at each paint and not stored, so a repaint is enough to show a
        // changed palette.
        plaza::ui::paintRoundedBox(&p, QRectF(rect()), 14, PlazaTokens::card.current(), PlazaTokens::border.current(), 1);
    }
};

}  // namespace

// Builds the whole card in one pass, from avatar to number section. It keeps the margins' layout,
// the action row and the history rows in members because resizeEvent rearranges them later; the
// other layouts are left to their parents.
NativeContactCard::NativeContactCard(PlazaAPI& api, const PlazaCustomerCall& call, const QList<PlazaCustomerCall>& history,
                                     std::function<void()> signedOut, NativeCallsLinks links, QWidget* parent)
    : QWidget(parent), m_call(call), m_tint(NativeContactAvatar::tint(call.displayName())) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* area = scrollArea(this);
    area->setAccessibleName(QStringLiteral("Contact card"));
    // With the bar always there, the width left for the content does not depend on whether the
    // card is tall enough to scroll.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(area);
    QWidget* content = transparentContent(area);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(24, 24, 24, 24);
    m_centre = centre;
    auto* column = new QWidget(content);
    column->setMaximumWidth(520);
    // The weights 1, 100 and 1 give the column nearly all the width until it meets its maximum of
    // 520; the two side stretches then share the rest and centre it. With 752 to divide, 232 are
    // left over, 116 on each side.
    centre->addStretch(1);
    centre->addWidget(column, 100);
    centre->addStretch(1);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    const std::optional<QString> name = call.genuineName();
    const QString title = call.displayName();

    // The avatar gets a genuine name or an empty one, while the heading below shows displayName in
    // either case.
    auto* avatar = new NativeContactAvatar(name.value_or(QString()), 120, column);
    auto* shadow = new QGraphicsDropShadowEffect(avatar);
    shadow->setColor(QColor(0, 0, 0, 38));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 6);
    avatar->setGraphicsEffect(shadow);
    col->addWidget(avatar, 0, Qt::AlignHCenter);

    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    PlazaLabel* titleLabel = label(title, systemFont(24, QFont::Bold), PlazaTokens::foreground, column);
    titleLabel->setAlignment(Qt::AlignHCenter);
    titleLabel->setWordWrap(true);
    titleLabel->setHeading(true);
    names->addWidget(titleLabel);
    // The number has a line here only under a genuine name. The number section at the foot of the
    // card shows it for every call.
    if (name) {
        PlazaLabel* number = label(plaza::ui::phoneText(call.customer_number), systemFont(13, QFont::Medium), PlazaTokens::mutedForeground, column);
        number->setAlignment(Qt::AlignHCenter);
        names->addWidget(number);
    }
    col->addLayout(names);

    // Quick actions.
    const bool dialable = NativeDialer::hasNumber(call.customer_number);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(16);
    m_actions = actions;
    actions->addStretch(1);
    // The capture by reference holds because this lambda runs only inside the constructor. The
    // perform functions live on in the connections, so they must capture by value; the button as
    // context ends each connection with the button.
    auto addAction = [&](const QString& symbol, const QString& text, std::function<void()> perform) {
        auto* box = new QVBoxLayout;
        box->setSpacing(6);
        auto* button = new NativeRoundButton(symbol, PlazaTokens::primary, text, 52, 18, true, column);
        button->setTint(m_tint);
        button->setEnabled(dialable);
        connect(button, &QAbstractButton::clicked, button, perform);
        box->addWidget(button, 0, Qt::AlignHCenter);
        PlazaLabel* caption = label(text, systemFont(11, QFont::Medium), PlazaTokens::mutedForeground, column);
        // The button is given the same text, so a screen reader would otherwise meet each action's
        // words twice.
        plaza::ui::setAccessibleHidden(caption);
        box->addWidget(caption, 0, Qt::AlignHCenter);
        actions->addLayout(box);
    };
    // A copy for the click handlers, which run long after the constructor's reference to the call
    // may have ended.
    const QString number = call.customer_number;
    // Made before the actions because their handlers capture its pointer, but added to the column
    // after them, so it appears under the buttons.
    m_linkProblem = label(QStringLiteral("No application on this computer sends text messages."), systemFont(12),
                          PlazaTokens::destructive, column);
    m_linkProblem->setObjectName(QStringLiteral("linkProblem"));
    m_linkProblem->setAlignment(Qt::AlignHCenter);
    m_linkProblem->setWordWrap(true);
    m_linkProblem->setAccessibleName(m_linkProblem->text());
    plaza::ui::setAccessibleRole(m_linkProblem, QAccessible::AlertMessage);
    m_linkProblem->hide();
    PlazaLabel* problem = m_linkProblem;
    addAction(QStringLiteral("message.fill"), QStringLiteral("Message"), [links, number, problem] {
        // The desktop hands the link to its text message application; without one, say so.
        const bool taken = links.text(number);
        problem->setVisible(!taken);
        if (!taken) {
            // Sent after setVisible, so the label is already showing when assistive technology is
            // told of the alert. A press that succeeds hides the label and sends nothing.
            QAccessibleEvent event(problem, QAccessible::Alert);
            QAccessible::updateAccessibility(&event);
        }
    });
    addAction(QStringLiteral("phone.fill"), QStringLiteral("Call"), [links, number, problem] {
        // Clears what an earlier press of Message may have left showing; the Meet action does the
        // same.
        problem->hide();
        links.call(number);
    });
    addAction(QStringLiteral("video.fill"), QStringLiteral("Meet"), [links, problem] {
        problem->hide();
        links.newMeeting();
    });
    actions->addStretch(1);
    col->addLayout(actions);
    col->addWidget(m_linkProblem);

    // History.
    auto* historySection = new Section(column);
    PlazaLabel* heading = label(QStringLiteral("Call History"), systemFont(14, QFont::DemiBold), PlazaTokens::foreground, historySection);
    heading->setHeading(true);
    historySection->layout->addWidget(heading);
    // Takes the first six calls in the order given, so the caller's order decides which ones
    // appear. The line above each row also parts the first row from the heading.
    for (qsizetype i = 0; i < history.size() && i < 6; ++i) {
        const PlazaCustomerCall& c = history[i];
        historySection->layout->addWidget(new Fill(PlazaTokens::border, historySection));
        // The fill just added is the layout's last item; a height of 1 makes it a thin line.
        historySection->layout->itemAt(historySection->layout->count() - 1)->widget()->setFixedHeight(1);
        auto* row = new QBoxLayout(QBoxLayout::LeftToRight);
        row->setSpacing(8);
        m_historyRows.append(row);
        auto* left = new QVBoxLayout;
        left->setSpacing(2);
        // Missed is tested before inbound, so a missed incoming call reads "Missed Call" and not
        // "Incoming Call". The same flag picks the colour.
        const bool missed = c.isMissed();
        const QString kind = missed ? QStringLiteral("Missed Call")
                             : c.isInbound() ? QStringLiteral("Incoming Call")
                                             : QStringLiteral("Outgoing Call");
        left->addWidget(label(kind, systemFont(13, QFont::Medium), missed ? PlazaTokens::destructive : PlazaTokens::foreground,
                              historySection));
        left->addWidget(label(c.durationLabel() + QStringLiteral(" \u00B7 ") + c.employee.value_or(QStringLiteral("Unassigned")),
                              systemFont(12), PlazaTokens::mutedForeground, historySection));
        left->addStretch(1);
        row->addLayout(left, 1);
        auto* right = new QVBoxLayout;
        right->setSpacing(4);
        const QString when = NativeQuillTime::label(c.created_at);
        PlazaLabel* time = label(when, systemFont(12), PlazaTokens::mutedForeground, historySection);
        time->setAlignment(Qt::AlignRight);
        right->addWidget(time);
        // Each player names its own call (a contact's calls differ by kind and time) and, in a
        // call with several recordings, which one it plays.
        QString named = c.displayName() + QStringLiteral(", ") + kind;
        if (!when.isEmpty()) named += QStringLiteral(", ") + when;
        // Counted before the loop because the first player's name already needs the total.
        const auto available = std::count_if(c.recordings.cbegin(), c.recordings.cend(),
                                             [](const PlazaCallRecording& r) { return r.isAvailable(); });
        int ordinal = 0;
        for (const PlazaCallRecording& r : c.recordings) {
            if (!r.isAvailable()) continue;
            ++ordinal;
            // Unavailable recordings count neither in the ordinal nor in the total: with three
            // recordings and the second unavailable, the players are named "(1 of 2)" and "(2 of
            // 2)". A single available one gets no suffix.
            const QString which =
                available > 1 ? QStringLiteral(" (%1 of %2)").arg(ordinal).arg(available) : QString();
            right->addWidget(new NativeRecordingPlayer(api, r, named + which, signedOut, historySection));
        }
        right->addStretch(1);
        // Must stay the row's second item: resizeEvent finds the time and the players through
        // itemAt(1).
        row->addLayout(right);
        historySection->layout->addLayout(row);
    }
    col->addWidget(historySection);

    if (call.intake) {
        auto* intake = new Section(column);
        PlazaLabel* h = label(QStringLiteral("Missed-call details"), systemFont(14, QFont::DemiBold), PlazaTokens::foreground, intake);
        h->setHeading(true);
        intake->layout->addWidget(h);
        QStringList lines;
        // Parts that are absent or empty are skipped, so the text has no blank lines: a name and a
        // purpose without a callback give two lines.
        for (const std::optional<QString>& part : {call.intake->name, call.intake->callback, call.intake->purpose})
            if (part && !part->isEmpty()) lines << *part;
        PlazaLabel* text = label(lines.join(u'\n'), systemFont(13), PlazaTokens::mutedForeground, intake);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        intake->layout->addWidget(text);
        col->addWidget(intake);
    }

    auto* numberSection = new Section(column);
    auto* numberRow = new QHBoxLayout;
    auto* numberText = new QVBoxLayout;
    numberText->setSpacing(2);
    // An incoming call gets the bare word; an outgoing one also names the business number it was
    // made from.
    numberText->addWidget(label(call.isInbound() ? QStringLiteral("called")
                                                 : QStringLiteral("called from ") + plaza::ui::phoneText(call.business_number),
                                systemFont(12), PlazaTokens::mutedForeground, numberSection));
    PlazaLabel* raw = label(plaza::ui::phoneText(call.customer_number), systemFont(15), PlazaTokens::foreground, numberSection);
    raw->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    numberText->addWidget(raw);
    numberRow->addLayout(numberText, 1);
    auto* callBack = new NativeRoundButton(QStringLiteral("phone.fill"), PlazaTokens::success, QStringLiteral("Call"), 32, 14, true,
                                           numberSection);
    connect(callBack, &QAbstractButton::clicked, callBack, [links, number] { links.call(number); });
    numberRow->addWidget(callBack, 0, Qt::AlignVCenter);
    numberSection->layout->addLayout(numberRow);
    col->addWidget(numberSection);
    col->addStretch(1);
    // Done last, since QScrollArea expects the widget's layout to be in place when it takes the
    // widget over.
    area->setWidget(content);
}

// A narrow card (the phone pane's card region in a small window): smaller margins and action
// spacing, and each history row's time and recordings go under its kind instead of beside it.
void NativeContactCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Measured on the card itself, not on the scrolled column: 399 is narrow, 400 is not. The top
    // and bottom margins stay 24 in both.
    const bool narrow = width() < 400;
    m_centre->setContentsMargins(narrow ? 12 : 24, 24, narrow ? 12 : 24, 24);
    m_actions->setSpacing(narrow ? 8 : 16);
    for (QBoxLayout* row : std::as_const(m_historyRows)) {
        row->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        // Item 1 is the column with the time and the players. Its closing stretch is an item
        // without a widget, which the inner test passes over.
        if (auto* right = qobject_cast<QBoxLayout*>(row->itemAt(1)->layout()))
            for (int i = 0; i < right->count(); ++i)
                if (QWidget* w = right->itemAt(i)->widget()) {
                    // Places the widget within the column. The label's own text alignment is set
                    // as well, because a label wider than its text would otherwise keep the text
                    // on the old side.
                    right->setAlignment(w, narrow ? Qt::AlignLeft : Qt::AlignRight);
                    if (auto* l = qobject_cast<QLabel*>(w)) l->setAlignment(narrow ? Qt::AlignLeft : Qt::AlignRight);
                }
    }
}

// Paints the plain background first, then a wash over the top half that runs from the tint at 16%
// to the background colour, so it ends without a visible edge. The extra pixel covers odd heights:
// 401 has its middle at 200.5 and the rectangle is 201 high.
void NativeContactCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height() / 2.0);
    g.setColorAt(0, alpha(m_tint, 0.16));
    g.setColorAt(1, PlazaTokens::background.current());
    p.fillRect(rect(), PlazaTokens::background.current());
    p.fillRect(QRect(0, 0, width(), height() / 2 + 1), g);
}
