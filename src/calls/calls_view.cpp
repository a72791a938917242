#include "calls/calls_view.h"

#include "design/painted_parts.h"

#include "agent/quill_time.h"
#include "crm/crm_edit.h"
#include "crm/dialer.h"
#include "design/avatars.h"
#include "design/components.h"
#include "design/pane_parts.h"
#include "design/plain_text.h"
#include "design/time_text.h"

#include <QAbstractListModel>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QColor alpha(QColor c, double a) {
    c.setAlphaF(c.alphaF() * a);
    return c;
}

PlazaLabel* label(const QString& text, const QFont& font, const PlazaColor& color, QWidget* parent) {
    auto* l = new PlazaLabel(text, font, color, parent);
    return l;
}

QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal) { return PlazaTokens::Typeface::system(size, weight); }

// A filled area in a token (dividers, panes).
class Fill : public QWidget {
public:
    Fill(const PlazaColor& color, QWidget* parent, double opacity = 1) : QWidget(parent), m_color(color), m_opacity(opacity) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), alpha(m_color.current(), m_opacity));
    }

private:
    PlazaColor m_color;
    double m_opacity;
};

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

// A capsule segment of the mode switch.
class ModeSegment : public QAbstractButton {
public:
    ModeSegment(const QString& title, const QString& symbol, QWidget* parent) : QAbstractButton(parent), m_symbol(symbol) {
        setText(title);
        setAccessibleName(title);
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(26);
        setCheckable(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setCurrent(bool on) {
        m_current = on;
        plaza::ui::setAccessibleSelected(this, on);
        update();
    }
    QSize sizeHint() const override { return {110, 26}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_current) {
            plaza::ui::paintShadow(&p, r, r.height() / 2, QColor(0, 0, 0, 20), 2, 1);
            p.setPen(Qt::NoPen);
            p.setBrush(PlazaTokens::card.current());
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        }
        const QColor color = (m_current ? PlazaTokens::foreground : PlazaTokens::mutedForeground).current();
        const QFont font = systemFont(12, m_current ? QFont::DemiBold : QFont::Medium);
        const int textW = plaza::ui::textWidth(font, text());
        const int total = 12 + 5 + textW;
        const qreal x = (width() - total) / 2.0;
        PlazaIcons::paint(&p, QRectF(x, (height() - 12) / 2.0, 12, 12), m_symbol, color);
        p.setPen(color);
        p.setFont(font);
        p.drawText(QRectF(x + 17, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (hasFocus()) plaza::ui::paintFocusRing(&p, r, r.height() / 2);
    }

private:
    QString m_symbol;
    bool m_current = false;
};

// A card section: padded column on the card colour, rounded, outlined.
class Section : public QWidget {
public:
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
        plaza::ui::paintRoundedBox(&p, QRectF(rect()), 14, PlazaTokens::card.current(), PlazaTokens::border.current(), 1);
    }
};

// A scroll area on a clear ground with the client's scroll bars.
QScrollArea* scrollArea(QWidget* parent) { return plaza::ui::clearScrollArea(parent); }

QWidget* transparentContent(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setAttribute(Qt::WA_TranslucentBackground);
    w->setAutoFillBackground(false);
    return w;
}

QString firstWord(const QString& name) {
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    return words.isEmpty() ? name : words.first();
}

}  // namespace

// ---- round button ------------------------------------------------------------------------

NativeRoundButton::NativeRoundButton(const QString& symbol, const PlazaColor& tint, const QString& help, int diameter,
                                     int symbolSize, bool solid, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_tint(tint), m_diameter(diameter), m_symbolSize(symbolSize), m_solid(solid) {
    setToolTip(plaza::ui::plainToolTip(help));
    setAccessibleName(help);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(diameter, diameter);
    setCursor(Qt::PointingHandCursor);
}

void NativeRoundButton::setTint(const QColor& tint) {
    m_fixedTint = tint;
    update();
}

void NativeRoundButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = m_fixedTint ? *m_fixedTint : m_tint.current();
    const QRectF circle(0.5, 0.5, m_diameter - 1, m_diameter - 1);
    QColor fill, symbol;
    if (!isEnabled()) {
        fill = alpha(PlazaTokens::muted.current(), 0.6);
        symbol = alpha(PlazaTokens::faint.current(), 0.6);
    } else if (m_solid) {
        fill = isDown() ? tint.darker(115) : tint;
        symbol = Qt::white;
    } else {
        fill = alpha(tint, isDown() ? 0.22 : underMouse() ? 0.18 : 0.12);
        symbol = tint;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(circle);
    const qreal s = m_symbolSize;
    PlazaIcons::paint(&p, QRectF((m_diameter - s) / 2.0, (m_diameter - s) / 2.0, s, s), m_symbol, symbol);
    if (hasFocus()) plaza::ui::paintFocusRing(&p, circle, m_diameter / 2.0);
}

// ---- recording player --------------------------------------------------------------------

NativeRecordingPlayer::NativeRecordingPlayer(PlazaAPI& api, const PlazaCallRecording& recording, const QString& label,
                                             std::function<void()> signedOut, QWidget* parent)
    : QWidget(parent), m_controller(new NativeRecordingController(api, recording, std::move(signedOut), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_button = new PlazaButton(m_controller->buttonTitle(), m_controller->buttonSymbol(),
                               PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::xsmall}, this);
    m_button->setAccessibleName(QStringLiteral("Recording for ") + label);
    m_error = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::destructive, this);
    m_error->setWordWrap(true);
    m_error->setMaximumWidth(220);
    m_error->hide();
    row->addWidget(m_button);
    row->addWidget(m_error);
    connect(m_button, &QPushButton::clicked, m_controller, &NativeRecordingController::toggle);
    connect(&m_controller->playback(), &NativeAudioPlayback::changed, this, &NativeRecordingPlayer::redraw);
}

void NativeRecordingPlayer::redraw() {
    const NativeAudioPlayback& playback = m_controller->playback();
    m_button->setText(m_controller->buttonTitle());
    m_button->setSymbol(m_controller->buttonSymbol());
    m_button->setEnabled(!playback.loading());
    m_error->setText(playback.error());
    m_error->setVisible(!playback.error().isEmpty());
}

// ---- contact card ------------------------------------------------------------------------

NativeContactCard::NativeContactCard(PlazaAPI& api, const PlazaCustomerCall& call, const QList<PlazaCustomerCall>& history,
                                     std::function<void()> signedOut, NativeCallsLinks links, QWidget* parent)
    : QWidget(parent), m_call(call), m_tint(NativeContactAvatar::tint(call.displayName())) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea* area = scrollArea(this);
    area->setAccessibleName(QStringLiteral("Contact card"));
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    outer->addWidget(area);
    QWidget* content = transparentContent(area);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(24, 24, 24, 24);
    m_centre = centre;
    auto* column = new QWidget(content);
    column->setMaximumWidth(520);
    centre->addStretch(1);
    centre->addWidget(column, 100);
    centre->addStretch(1);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    const std::optional<QString> name = call.genuineName();
    const QString title = call.displayName();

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
    auto addAction = [&](const QString& symbol, const QString& text, std::function<void()> perform) {
        auto* box = new QVBoxLayout;
        box->setSpacing(6);
        auto* button = new NativeRoundButton(symbol, PlazaTokens::primary, text, 52, 18, true, column);
        button->setTint(m_tint);
        button->setEnabled(dialable);
        connect(button, &QAbstractButton::clicked, button, perform);
        box->addWidget(button, 0, Qt::AlignHCenter);
        PlazaLabel* caption = label(text, systemFont(11, QFont::Medium), PlazaTokens::mutedForeground, column);
        plaza::ui::setAccessibleHidden(caption);
        box->addWidget(caption, 0, Qt::AlignHCenter);
        actions->addLayout(box);
    };
    const QString number = call.customer_number;
    addAction(QStringLiteral("message.fill"), QStringLiteral("Message"), [links, number] { links.text(number); });
    addAction(QStringLiteral("phone.fill"), QStringLiteral("Call"), [links, number] { links.call(number); });
    addAction(QStringLiteral("video.fill"), QStringLiteral("Meet"), [links] { links.newMeeting(); });
    actions->addStretch(1);
    col->addLayout(actions);

    // History.
    auto* historySection = new Section(column);
    PlazaLabel* heading = label(QStringLiteral("Call History"), systemFont(14, QFont::DemiBold), PlazaTokens::foreground, historySection);
    heading->setHeading(true);
    historySection->layout->addWidget(heading);
    for (qsizetype i = 0; i < history.size() && i < 6; ++i) {
        const PlazaCustomerCall& c = history[i];
        historySection->layout->addWidget(new Fill(PlazaTokens::border, historySection));
        historySection->layout->itemAt(historySection->layout->count() - 1)->widget()->setFixedHeight(1);
        auto* row = new QBoxLayout(QBoxLayout::LeftToRight);
        row->setSpacing(8);
        m_historyRows.append(row);
        auto* left = new QVBoxLayout;
        left->setSpacing(2);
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
        const auto available = std::count_if(c.recordings.cbegin(), c.recordings.cend(),
                                             [](const PlazaCallRecording& r) { return r.isAvailable(); });
        int ordinal = 0;
        for (const PlazaCallRecording& r : c.recordings) {
            if (!r.isAvailable()) continue;
            ++ordinal;
            const QString which =
                available > 1 ? QStringLiteral(" (%1 of %2)").arg(ordinal).arg(available) : QString();
            right->addWidget(new NativeRecordingPlayer(api, r, named + which, signedOut, historySection));
        }
        right->addStretch(1);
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
    area->setWidget(content);
}

// A narrow card (the phone pane's card region in a small window): smaller margins and action
// spacing, and each history row's time and recordings go under its kind instead of beside it.
void NativeContactCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool narrow = width() < 400;
    m_centre->setContentsMargins(narrow ? 12 : 24, 24, narrow ? 12 : 24, 24);
    m_actions->setSpacing(narrow ? 8 : 16);
    for (QBoxLayout* row : std::as_const(m_historyRows)) {
        row->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        if (auto* right = qobject_cast<QBoxLayout*>(row->itemAt(1)->layout()))
            for (int i = 0; i < right->count(); ++i)
                if (QWidget* w = right->itemAt(i)->widget()) {
                    right->setAlignment(w, narrow ? Qt::AlignLeft : Qt::AlignRight);
                    if (auto* l = qobject_cast<QLabel*>(w)) l->setAlignment(narrow ? Qt::AlignLeft : Qt::AlignRight);
                }
    }
}

void NativeContactCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height() / 2.0);
    g.setColorAt(0, alpha(m_tint, 0.16));
    g.setColorAt(1, PlazaTokens::background.current());
    p.fillRect(rect(), PlazaTokens::background.current());
    p.fillRect(QRect(0, 0, width(), height() / 2 + 1), g);
}

// ---- start pane --------------------------------------------------------------------------

namespace {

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
    badge->setFocusPolicy(Qt::NoFocus);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    plaza::ui::setAccessibleHidden(badge);
    h->addWidget(badge, 0, Qt::AlignTop);
    auto* v = new QVBoxLayout;
    v->setSpacing(1);
    v->addWidget(label(title, systemFont(13, QFont::DemiBold), PlazaTokens::foreground, row));
    PlazaLabel* body = label(text, systemFont(12), PlazaTokens::mutedForeground, row);
    body->setWordWrap(true);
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
    outer->addWidget(column, 100);
    outer->addStretch(1);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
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
    m_number->setMinimumWidth(90);
    m_number->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    dial->addWidget(m_number, 1);
    m_call = new PlazaButton(QStringLiteral("Call"), QStringLiteral("phone.fill"),
                             PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::small}, m_dialRow);
    m_call->setToolTip(QStringLiteral("Call this number"));
    m_call->setEnabled(false);
    dial->addWidget(m_call);
    if (team) {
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
    int needed = 12 + 14 + 8 + 90 + 8 + 6 + 8;
    PlazaButton probe(QStringLiteral("Call"), QStringLiteral("phone.fill"), PlazaButtonStyle{PlazaButtonStyle::Variant::primary, size});
    needed += probe.sizeHint().width();
    if (m_meet) {
        PlazaButton meet(QStringLiteral("New Meet"), QStringLiteral("video.fill"), PlazaButtonStyle{PlazaButtonStyle::Variant::outline, size});
        needed += meet.sizeHint().width() + 8;
    }
    const bool labels = m_dialRow->width() >= needed;
    const PlazaButtonStyle::Size shown = labels ? size : PlazaButtonStyle::Size::iconSmall;
    m_call->setButtonStyle(PlazaButtonStyle{PlazaButtonStyle::Variant::primary, shown});
    if (m_meet) m_meet->setButtonStyle(PlazaButtonStyle{PlazaButtonStyle::Variant::outline, shown});
}

// ---- calling line ------------------------------------------------------------------------

QString NativeCallingLine::title(const PlazaCallEmployee& mine, bool active) {
    return QStringLiteral("My calling line \u00B7 ") + (mine.number ? plaza::ui::phoneText(*mine.number) : QStringLiteral("Not assigned")) +
           QStringLiteral(" \u00B7 ") + (active && mine.enabled ? QStringLiteral("Ready") : QStringLiteral("Paused"));
}

NativeCallingLine::NativeCallingLine(PlazaPhonePaneModel& model, QWidget* parent) : QWidget(parent), m_model(model) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(8);
    m_disclosure = new QToolButton(this);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_disclosure->setArrowType(Qt::RightArrow);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setCheckable(true);
    m_disclosure->setFont(PlazaTokens::Typeface::bodyStrong());
    m_disclosure->setFocusPolicy(Qt::StrongFocus);
    col->addWidget(m_disclosure);
    m_content = new QWidget(this);
    auto* inner = new QVBoxLayout(m_content);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    auto* row = new QHBoxLayout;
    m_cell = new QLineEdit(m_content);
    m_cell->setPlaceholderText(QStringLiteral("+15551234567"));
    m_cell->setAccessibleName(QStringLiteral("Phone to ring first"));
    m_cell->setMaximumWidth(240);
    row->addWidget(m_cell, 1);
    m_save = new PlazaButton(QStringLiteral("Save number"), PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::small},
                             m_content);
    row->addWidget(m_save);
    inner->addLayout(row);
    PlazaLabel* note = label(QStringLiteral("Calls from the CRM ring your phone, then connect to the prospect."),
                             PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, m_content);
    note->setWordWrap(true);
    inner->addWidget(note);
    m_content->hide();
    col->addWidget(m_content);
    connect(m_disclosure, &QToolButton::toggled, this, [this](bool open) {
        m_disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_content->setVisible(open);
        adjustSize();
        if (QWidget* w = window(); w != this && w->windowFlags().testFlag(Qt::Popup)) w->adjustSize();
    });
    connect(m_cell, &QLineEdit::textEdited, &m_model, &PlazaPhonePaneModel::setCell);
    connect(m_save, &QPushButton::clicked, &m_model, &PlazaPhonePaneModel::saveCell);
    connect(&m_model, &PlazaPhonePaneModel::changed, this, &NativeCallingLine::redraw);
    redraw();
}

void NativeCallingLine::redraw() {
    const std::optional<PlazaCallEmployee> mine = m_model.mine();
    if (mine) {
        const QString t = title(*mine, m_model.settings() && m_model.settings()->active);
        m_disclosure->setText(plaza::ui::literalText(t));  // the number is service text
        m_disclosure->setAccessibleName(t);
    }
    if (m_cell->text() != m_model.cell()) m_cell->setText(m_model.cell());
    m_save->setEnabled(!m_model.busy() && !PlazaCRMEdit::trimSpaces(m_model.cell()).isEmpty());
}

// ---- phone pane --------------------------------------------------------------------------

namespace {

class RecentRow : public PlazaActionRow {
public:
    RecentRow(const PlazaRecentGroup& group, bool selected, std::function<void()> select, NativeCallsLinks links, QWidget* parent)
        : PlazaActionRow(std::move(select), 0, false, parent) {
        const PlazaCustomerCall& first = group.calls.first();
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(16, 7, 16, 7);
        h->setSpacing(10);
        h->addWidget(new NativeContactAvatar(first.genuineName().value_or(QString()), 28, this));
        auto* v = new QVBoxLayout;
        v->setSpacing(1);
        PlazaLabel* title = label(group.title(), systemFont(13, QFont::DemiBold),
                                  first.isMissed() ? PlazaTokens::destructive : PlazaTokens::foreground, this);
        title->setSingleLine();
        v->addWidget(title);
        auto* detail = new QHBoxLayout;
        detail->setSpacing(4);
        auto* arrow = new PlazaSymbolView(first.isInbound() ? QStringLiteral("arrow.down.left") : QStringLiteral("arrow.up.right"), 11,
                                          PlazaTokens::mutedForeground, this);
        arrow->setAccessibleName(first.isInbound() ? QStringLiteral("Incoming") : QStringLiteral("Outgoing"));
        detail->addWidget(arrow);
        const QString detailText = first.hasVoicemail() ? QStringLiteral("voicemail")
                                   : first.genuineName() ? plaza::ui::phoneText(first.customer_number)
                                                         : plaza::ui::phoneText(first.business_number);
        PlazaLabel* d = label(detailText, systemFont(12), PlazaTokens::mutedForeground, this);
        d->setSingleLine();
        detail->addWidget(d, 1);
        v->addLayout(detail);
        h->addLayout(v, 1);
        h->addWidget(label(NativeQuillTime::label(first.created_at), systemFont(11), PlazaTokens::mutedForeground, this));
        auto* call = new NativeRoundButton(QStringLiteral("phone.fill"), PlazaTokens::success,
                                           QStringLiteral("Call ") + first.displayName(), 28, 11, false, this);
        const QString number = first.customer_number;
        QObject::connect(call, &QAbstractButton::clicked, call, [links, number] { links.call(number); });
        h->addWidget(call);
        setAccessibleName(group.title());
        setSelected(selected);
    }
};

class FavouriteTile : public QAbstractButton {
public:
    FavouriteTile(const PlazaPhoneContact& contact, QWidget* parent) : QAbstractButton(parent), m_name(contact.name) {
        const QString who = contact.name == contact.number ? plaza::ui::phoneText(contact.number) : contact.name;
        setToolTip(plaza::ui::plainToolTip(QStringLiteral("Call ") + who));
        setAccessibleName(QStringLiteral("Call ") + who);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        m_tile = new QWidget(this);
        m_tile->setFixedHeight(56 + 32);
        m_tile->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* tv = new QVBoxLayout(m_tile);
        tv->setContentsMargins(0, 16, 0, 16);
        tv->addWidget(new NativeContactAvatar(contact.name, 56, m_tile), 0, Qt::AlignHCenter);
        v->addWidget(m_tile);
        auto* caption = new QHBoxLayout;
        caption->setSpacing(4);
        caption->addStretch(1);
        auto* phone = new PlazaSymbolView(QStringLiteral("phone.fill"), 10, PlazaTokens::mutedForeground, this);
        caption->addWidget(phone);
        // A caller without a name goes by the number, written whole.
        const QString shownName = contact.name == contact.number ? plaza::ui::phoneText(contact.number) : firstWord(contact.name);
        PlazaLabel* name = label(shownName, systemFont(12, QFont::Medium), PlazaTokens::mutedForeground, this);
        name->setSingleLine();
        caption->addWidget(name);
        caption->addStretch(1);
        v->addLayout(caption);
        for (QWidget* w : findChildren<QWidget*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return {80, 56 + 32 + 6 + 18}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF tile = QRectF(m_tile->geometry());
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(NativeContactAvatar::tint(m_name), isDown() ? 0.24 : underMouse() ? 0.2 : 0.14));
        p.drawPath(plaza::ui::roundedRect(tile, 16));
        if (hasFocus()) plaza::ui::paintFocusRing(&p, tile, 16);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QString m_name;
    QWidget* m_tile;
};

QWidget* emptyState(const PlazaCallsEmptyText& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* outer = new QHBoxLayout(box);
    outer->setContentsMargins(24, 16, 24, 16);
    auto* inner = new QWidget(box);
    inner->setMaximumWidth(300);
    auto* v = new QVBoxLayout(inner);
    v->setSpacing(8);
    auto* symbol = new NativeRoundButton(text.symbol, PlazaTokens::faint, QString(), 52, 22, false, inner);
    symbol->setFocusPolicy(Qt::NoFocus);
    symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    plaza::ui::setAccessibleHidden(symbol);
    v->addWidget(symbol, 0, Qt::AlignHCenter);
    PlazaLabel* title = label(text.title, systemFont(13, QFont::DemiBold), PlazaTokens::foreground, inner);
    title->setAlignment(Qt::AlignHCenter);
    v->addWidget(title);
    PlazaLabel* message = label(text.message, systemFont(12), PlazaTokens::mutedForeground, inner);
    message->setAlignment(Qt::AlignHCenter);
    message->setWordWrap(true);
    v->addWidget(message);
    outer->addStretch(1);
    outer->addWidget(inner);
    outer->addStretch(1);
    return box;
}

}  // namespace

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
    redraw();
}

void NativePhonePane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started) return;
    m_started = true;
    m_model->load();
}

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
    popup->move(m_gear->mapToGlobal(QPoint(m_gear->width() - popup->width(), m_gear->height() + 4)));
    m_linePopup = popup;
    popup->show();
    line->setFocus();
}

NativeContactCard* NativePhonePane::card() const { return qobject_cast<NativeContactCard*>(m_cardWidget); }
NativeCallsStart* NativePhonePane::start() const { return qobject_cast<NativeCallsStart*>(m_cardWidget); }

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
    if (shown.isEmpty() && !favourites) {
        m_listLayout->addStretch(1);
        m_listLayout->addWidget(emptyState(m_model->emptyText(), m_listHolder));
        m_listLayout->addStretch(1);
        return;
    }
    QScrollArea* area = scrollArea(m_listHolder);
    area->setAccessibleName(QStringLiteral("Recent calls"));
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
            if (model) model->select(id);
            // A pane too narrow for both shows the picked call's card in their place.
            if (self && self->width() < kSideBySide) self->showCardAlone(true);
        }, m_links, content);
        row->setObjectName(QStringLiteral("recent-") + id);
        if (selected) selectedRow = row;
        col->addWidget(row);
    }
    col->addStretch(1);
    area->setWidget(content);
    m_listLayout->addWidget(area);
    area->verticalScrollBar()->setValue(scroll);
    if (listHadFocus && selectedRow) selectedRow->setFocus();
    fitFavourites();
}

// A narrow recents column shows as many favourites as fit whole (the first, most called ones).
void NativePhonePane::fitFavourites() {
    if (m_favouriteTiles.isEmpty()) return;
    const int tile = m_favouriteTiles.first() ? m_favouriteTiles.first()->minimumSizeHint().width() : 56;
    const int room = m_left->width() - 24 - 12;  // the strip's margins and the scroll bar
    const int fit = std::max(1, (room + 8) / (tile + 8));
    for (qsizetype i = 0; i < m_favouriteTiles.size(); ++i)
        if (m_favouriteTiles[i]) m_favouriteTiles[i]->setVisible(i < fit);
}

void NativePhonePane::rebuildCard() {
    const std::optional<PlazaCustomerCall> current = m_model->current();
    if (current) {
        const QList<PlazaCustomerCall> history = m_model->history(*current);
        // The card and its players stay while the same call shows with the same data.
        if (!m_cardIsStart && m_cardWidget && m_cardCall == current && m_cardHistory == history) return;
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
    if (w >= kSideBySide) m_cardAlone = false;
    const bool cardAlone = !sideBySide && m_cardAlone && hasCurrent;
    if (sideBySide) {
        m_left->setFixedWidth(w >= 700 ? 340 : w >= 620 ? w - 360 : 260);
    } else {
        m_left->setMinimumWidth(0);
        m_left->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    m_left->setVisible(!cardAlone);
    m_divider->setVisible(sideBySide);
    m_cardRegion->setVisible(sideBySide || cardAlone);
    m_back->setVisible(cardAlone);
    fitFavourites();
}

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
        for (QWidget* w : m_listHolder->findChildren<QWidget*>())
            if (w->objectName() == QStringLiteral("recent-") + current->id) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
    }
}

// ---- call book ---------------------------------------------------------------------------

namespace {

// The call book's rows: one painted list over a model (a section header per group, then its
// entries), so thousands of CRM rows cost what the visible ones draw, and the keyboard walks
// the rows with the arrows (one Tab stop) instead of Tab visiting every row's buttons.
struct BookItem {
    bool header = false;
    QString group;
    int count = 0;
    PlazaCallBookEntry entry;
    bool dialable = false;
};

enum class BookAction { video, call, addNumber };

class BookListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_items.size()) return {};
        const BookItem& item = m_items[index.row()];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return item.header ? item.group + QStringLiteral(", ") + QString::number(item.count) : item.entry.name;
        case Qt::AccessibleDescriptionRole:
            return item.header ? QString() : detailText(item);
        default:
            return {};
        }
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid() || m_items[index.row()].header) return Qt::NoItemFlags;  // the arrows pass over headers
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
    void setItems(QList<BookItem> items, PlazaCallMode mode, std::optional<QString> joining) {
        beginResetModel();
        m_items = std::move(items);
        m_mode = mode;
        m_joining = std::move(joining);
        endResetModel();
    }
    const BookItem& item(int row) const { return m_items[row]; }
    int rowOf(const QString& id) const {
        for (qsizetype i = 0; i < m_items.size(); ++i)
            if (!m_items[i].header && m_items[i].entry.id == id) return int(i);
        return -1;
    }
    PlazaCallMode mode() const { return m_mode; }
    const std::optional<QString>& joining() const { return m_joining; }

    static QString detailText(const BookItem& item) {
        if (!item.entry.detail.isEmpty()) return item.entry.detail;
        return item.dialable ? plaza::ui::phoneText(item.entry.phone) : QStringLiteral("No number on file");
    }
    // The row's buttons, left to right.
    QList<BookAction> actions(const BookItem& item) const {
        QList<BookAction> out;
        if (m_mode == PlazaCallMode::team) out << BookAction::video;
        out << (m_mode == PlazaCallMode::team || item.dialable ? BookAction::call : BookAction::addNumber);
        return out;
    }
    bool enabled(const BookItem& item, BookAction action) const {
        if (action == BookAction::video) return !m_joining;
        if (action == BookAction::call) return item.dialable;
        return true;
    }
    static QString help(const BookItem& item, BookAction action) {
        const QString& name = item.entry.name;
        switch (action) {
        case BookAction::video: return QStringLiteral("Google Meet with ") + name;
        case BookAction::call:
            return item.dialable ? QStringLiteral("Call ") + name : QStringLiteral("No number on file for ") + name;
        case BookAction::addNumber:
            return QStringLiteral("Add number: no phone on ") + name + QStringLiteral("'s record or contacts. Opens the profile.");
        }
        return {};
    }

private:
    QList<BookItem> m_items;
    PlazaCallMode m_mode = PlazaCallMode::work;
    std::optional<QString> m_joining;
};

namespace book {

constexpr int kPadX = 14;
constexpr int kPadY = 7;
constexpr int kAvatar = 28;
constexpr int kButton = 28;
constexpr int kGap = 10;

QFont nameFont() { return PlazaTokens::Typeface::system(13, QFont::DemiBold); }
QFont detailFont() { return PlazaTokens::Typeface::system(12); }
QFont headerFont() { return PlazaTokens::Typeface::system(11, QFont::DemiBold); }

QRect buttonRect(const QRect& row, int indexFromRight) {
    const int x = row.right() - kPadX - kButton + 1 - indexFromRight * (kButton + kGap);
    return QRect(x, row.center().y() - kButton / 2, kButton, kButton);
}

int nameWidth(int rowWidth, int buttons) { return rowWidth - 2 * kPadX - kAvatar - kGap - buttons * (kButton + kGap); }

// The name in at most two lines, broken between words, the second shortened with "…".
QStringList nameLines(const QString& name, const QFontMetrics& fm, int width) {
    if (fm.horizontalAdvance(name) <= width) return {name};
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    QString first;
    qsizetype used = 0;
    for (const QString& w : words) {
        const QString next = first.isEmpty() ? w : first + u' ' + w;
        if (fm.horizontalAdvance(next) > width) break;
        first = next;
        ++used;
    }
    if (used == 0) return {fm.elidedText(name, Qt::ElideRight, width)};
    const QString rest = words.mid(used).join(u' ');
    return {first, fm.elidedText(rest, Qt::ElideRight, width)};
}

}  // namespace book

class BookDelegate : public QStyledItemDelegate {
public:
    BookDelegate(BookListModel* model, QAbstractItemView* view) : QStyledItemDelegate(view), m_model(model), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const BookItem& item = m_model->item(index.row());
        if (item.header) return {0, (index.row() == 0 ? 4 : 12) + QFontMetrics(book::headerFont()).height() + 4};
        const int width = m_view->viewport()->width();
        const QFontMetrics nameFm(book::nameFont());
        const int lines = book::nameLines(item.entry.name, nameFm, book::nameWidth(width, int(m_model->actions(item).size()))).size();
        const int text = lines * nameFm.lineSpacing() + 1 + QFontMetrics(book::detailFont()).height();
        return {width, 2 * book::kPadY + std::max(book::kAvatar, text)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const BookItem& item = m_model->item(index.row());
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (item.header) {
            p->setFont(book::headerFont());
            p->setPen(PlazaTokens::faint.current());
            const QRect text = r.adjusted(16, index.row() == 0 ? 4 : 12, -16, -4);
            const QString title = item.group.toUpper();
            p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, title);
            p->drawText(text.adjusted(QFontMetrics(book::headerFont()).horizontalAdvance(title) + 4, 0, 0, 0),
                        Qt::AlignLeft | Qt::AlignVCenter, QString::number(item.count));
            p->restore();
            return;
        }
        const bool hovered = option.state & QStyle::State_MouseOver;
        const bool current = (option.state & QStyle::State_HasFocus) && m_view->hasFocus();
        if (hovered || current) p->fillRect(r, alpha(PlazaTokens::muted.current(), 0.5));
        if (current) plaza::ui::paintFocusRing(p, QRectF(r).adjusted(2, 1, -2, -1), 6);
        const QRectF avatar(r.left() + book::kPadX, r.center().y() - book::kAvatar / 2.0, book::kAvatar, book::kAvatar);
        NativeContactAvatar::paint(*p, avatar, item.entry.name);
        if (item.entry.online) {
            p->setPen(QPen(PlazaTokens::card.current(), 2));
            p->setBrush(PlazaTokens::success.current());
            p->drawEllipse(QRectF(avatar.right() - 10, avatar.bottom() - 10, 9, 9));
        }
        const QList<BookAction> actions = m_model->actions(item);
        const int textX = r.left() + book::kPadX + book::kAvatar + book::kGap;
        const int textW = book::nameWidth(r.width(), int(actions.size()));
        const QFontMetrics nameFm(book::nameFont());
        const QFontMetrics detailFm(book::detailFont());
        const QStringList lines = book::nameLines(item.entry.name, nameFm, textW);
        const int blockH = int(lines.size()) * nameFm.lineSpacing() + 1 + detailFm.height();
        int y = r.center().y() - blockH / 2;
        p->setFont(book::nameFont());
        p->setPen(PlazaTokens::foreground.current());
        for (const QString& line : lines) {
            p->drawText(QRect(textX, y, textW, nameFm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += nameFm.lineSpacing();
        }
        p->setFont(book::detailFont());
        p->setPen(PlazaTokens::mutedForeground.current());
        p->drawText(QRect(textX, y + 1, textW, detailFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    detailFm.elidedText(BookListModel::detailText(item), Qt::ElideRight, textW));
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const BookAction action = actions[i];
            const QRect b = book::buttonRect(r, int(actions.size() - 1 - i));
            if (action == BookAction::video && m_model->joining() == item.entry.id) {
                // The meeting being started: a ring in place of the button.
                p->setPen(QPen(PlazaTokens::primary.current(), 2));
                p->setBrush(Qt::NoBrush);
                p->drawArc(QRectF(b).adjusted(7, 7, -7, -7), 90 * 16, -270 * 16);
                continue;
            }
            const bool on = m_model->enabled(item, action);
            const QColor tint = (action == BookAction::call ? PlazaTokens::success : PlazaTokens::primary).current();
            const bool over = hovered && b.contains(m_hover);
            p->setPen(Qt::NoPen);
            p->setBrush(on ? alpha(tint, over ? 0.2 : 0.12) : alpha(PlazaTokens::muted.current(), 0.6));
            p->drawEllipse(QRectF(b).adjusted(0.5, 0.5, -0.5, -0.5));
            const QString symbol = action == BookAction::video  ? QStringLiteral("video.fill")
                                   : action == BookAction::call ? QStringLiteral("phone.fill")
                                                                : QStringLiteral("phone.badge.plus");
            PlazaIcons::paint(p, QRectF(b).adjusted(8.5, 8.5, -8.5, -8.5), symbol, on ? tint : alpha(PlazaTokens::faint.current(), 0.6));
        }
        p->restore();
    }

    // The row's button under `pos`, if any.
    std::optional<BookAction> actionAt(const QRect& row, int itemRow, const QPoint& pos) const {
        const BookItem& item = m_model->item(itemRow);
        if (item.header) return std::nullopt;
        const QList<BookAction> actions = m_model->actions(item);
        for (qsizetype i = 0; i < actions.size(); ++i)
            if (book::buttonRect(row, int(actions.size() - 1 - i)).contains(pos)) return actions[i];
        return std::nullopt;
    }
    void setHover(const QPoint& pos) { m_hover = pos; }

private:
    BookListModel* m_model;
    QAbstractItemView* m_view;
    QPoint m_hover{-1, -1};
};

class BookListView : public QListView {
public:
    BookListView(PlazaCallBookModel* book, QWidget* parent) : QListView(parent), m_book(book), m_model(new BookListModel(this)) {
        setModel(m_model);
        m_delegate = new BookDelegate(m_model, this);
        setItemDelegate(m_delegate);
        setObjectName(QStringLiteral("call-book"));
        setAccessibleName(QStringLiteral("Contact book"));
        setAccessibleDescription(QStringLiteral("Return calls the selected contact; the menu key offers every action."));
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setResizeMode(QListView::Adjust);
        setLayoutMode(QListView::Batched);  // the first screen shows before the rest is measured
        setBatchSize(60);
        setMouseTracking(true);
        viewport()->setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        QPalette clear = palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        clear.setColor(QPalette::Window, Qt::transparent);
        setPalette(clear);
        viewport()->setAutoFillBackground(false);
        plaza::ui::styleScrollBars(this);
        // The place wanted after new rows holds until the list is moved while the place is in
        // reach: a range cut short while the rows are measured (again) clamps the list, and the
        // place is taken back when the range reaches it.
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
            if (m_wantedScroll >= 0 && max >= m_wantedScroll) verticalScrollBar()->setValue(m_wantedScroll);
        });
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            if (m_wantedScroll >= 0 && value != m_wantedScroll && verticalScrollBar()->maximum() >= m_wantedScroll)
                m_wantedScroll = -1;
        });
        connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { m_wantedScroll = -1; });
    }
    BookListModel* bookModel() const { return m_model; }

    void showItems(QList<BookItem> items, PlazaCallMode mode, std::optional<QString> joining) {
        const QString currentID = currentEntryID();
        // A place not yet taken back (the rows of an earlier update still being measured) is
        // the place, not the clamped position the list shows meanwhile.
        const int scroll = m_wantedScroll >= 0 ? m_wantedScroll : verticalScrollBar()->value();
        m_model->setItems(std::move(items), mode, std::move(joining));
        const int row = currentID.isEmpty() ? -1 : m_model->rowOf(currentID);
        if (row >= 0) setCurrentIndex(m_model->index(row));
        // The rows are measured in batches after a reset: the place is taken back once the
        // scroll range reaches it.
        m_wantedScroll = scroll;
        verticalScrollBar()->setValue(scroll);
    }
    QString currentEntryID() const {
        const QModelIndex i = currentIndex();
        return i.isValid() && !m_model->item(i.row()).header ? m_model->item(i.row()).entry.id : QString();
    }
    QRect buttonRect(const QString& id, BookAction action) const {
        const int row = m_model->rowOf(id);
        if (row < 0) return {};
        const QList<BookAction> actions = m_model->actions(m_model->item(row));
        const qsizetype i = actions.indexOf(action);
        if (i < 0) return {};
        return book::buttonRect(visualRect(m_model->index(row)), int(actions.size() - 1 - i));
    }
    void perform(int row, BookAction action) {
        const BookItem& item = m_model->item(row);
        if (item.header || !m_model->enabled(item, action)) return;
        const PlazaCallBookEntry entry = item.entry;
        switch (action) {
        case BookAction::video: m_book->video(entry); break;
        case BookAction::call: m_book->call(entry); break;
        case BookAction::addNumber: m_book->addNumber(entry); break;
        }
    }
    // The menu of a row's actions (the menu key, Shift+F10 or a right click).
    QMenu* openMenu(int row, const QPoint& at) {
        const BookItem& item = m_model->item(row);
        if (item.header) return nullptr;
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setAccessibleName(item.entry.name);
        for (BookAction action : m_model->actions(item)) {
            QAction* a = menu->addAction(plaza::ui::literalText(BookListModel::help(item, action)));
            a->setEnabled(m_model->enabled(item, action));
            QObject::connect(a, &QAction::triggered, this, [this, id = item.entry.id, action] {
                const int r = m_model->rowOf(id);
                if (r >= 0) perform(r, action);
            });
        }
        menu->popup(at);
        return menu;
    }

protected:
    void focusInEvent(QFocusEvent* event) override {
        QListView::focusInEvent(event);
        if (!currentIndex().isValid())
            for (int r = 0; r < m_model->rowCount(); ++r)
                if (!m_model->item(r).header) {
                    setCurrentIndex(m_model->index(r));
                    break;
                }
    }
    void keyPressEvent(QKeyEvent* event) override {
        const QModelIndex i = currentIndex();
        if (i.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            const QList<BookAction> actions = m_model->actions(m_model->item(i.row()));
            perform(i.row(), actions.last());  // call, or add a number
            return;
        }
        if (i.isValid() && (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && (event->modifiers() & Qt::ShiftModifier)))) {
            openMenu(i.row(), viewport()->mapToGlobal(visualRect(i).center()));
            return;
        }
        QListView::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        const QModelIndex i = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        if (i.isValid()) openMenu(i.row(), event->globalPos());
    }
    void wheelEvent(QWheelEvent* event) override {
        m_wantedScroll = -1;  // the user moves on
        QListView::wheelEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        m_delegate->setHover(event->position().toPoint());
        viewport()->update();
        QListView::mouseMoveEvent(event);
    }
    void leaveEvent(QEvent* event) override {
        m_delegate->setHover({-1, -1});
        viewport()->update();
        QListView::leaveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const QPoint pos = event->position().toPoint();
        const QModelIndex i = indexAt(pos);
        QListView::mouseReleaseEvent(event);
        if (!i.isValid() || event->button() != Qt::LeftButton) return;
        if (const auto action = m_delegate->actionAt(visualRect(i), i.row(), pos)) perform(i.row(), *action);
    }
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex i = indexAt(help->pos());
            if (i.isValid())
                if (const auto action = m_delegate->actionAt(visualRect(i), i.row(), help->pos())) {
                    QToolTip::showText(help->globalPos(), plaza::ui::plainToolTip(BookListModel::help(m_model->item(i.row()), *action)),
                                       viewport(), visualRect(i));
                    return true;
                }
            QToolTip::hideText();
            return true;
        }
        return QListView::viewportEvent(event);
    }

private:
    PlazaCallBookModel* m_book;
    BookListModel* m_model;
    BookDelegate* m_delegate;
    int m_wantedScroll = -1;
};

}  // namespace

NativeCallBookView::NativeCallBookView(PlazaAPI& api, std::function<void()> signedOut, PlazaCallBookModel::OpenRecord openRecord,
                                       NativeCallsLinks links, QWidget* parent)
    : QWidget(parent), m_model(new PlazaCallBookModel(api, std::move(signedOut), std::move(openRecord), links, this)) {
    setAutoFillBackground(false);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(8);
    auto* capsule = new PlazaCapsule({.ground = PlazaTokens::muted.opacity(0.6)}, this);
    auto* seg = new QHBoxLayout(capsule);
    seg->setContentsMargins(2, 2, 2, 2);
    seg->setSpacing(2);
    auto* team = new ModeSegment(QStringLiteral("Team call"), QStringLiteral("person.2.fill"), capsule);
    auto* work = new ModeSegment(QStringLiteral("Work call"), QStringLiteral("briefcase.fill"), capsule);
    m_teamButton = team;
    m_workButton = work;
    seg->addWidget(team);
    seg->addWidget(work);
    auto* capRow = new QHBoxLayout;
    capRow->setContentsMargins(12, 0, 12, 0);
    capRow->addWidget(capsule);
    col->addLayout(capRow);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 0, 12, 0);
    auto* search = new PlazaSearchFrame(m_model->searchPlaceholder(),
                                       {.ground = PlazaTokens::muted.opacity(0.6), .radius = 8, .height = 30}, this);
    m_search = search->field();
    searchRow->addWidget(search);
    col->addLayout(searchRow);
    m_bannerHolder = new QWidget(this);
    m_bannerLayout = new QVBoxLayout(m_bannerHolder);
    m_bannerLayout->setContentsMargins(12, 0, 12, 0);
    m_bannerLayout->setSpacing(8);
    col->addWidget(m_bannerHolder);
    m_state = new QWidget(this);
    auto* state = new QHBoxLayout(m_state);
    state->setContentsMargins(16, 8, 16, 0);
    state->setSpacing(8);
    m_spinner = new PlazaSpinner(14, m_state);
    state->addWidget(m_spinner, 0, Qt::AlignTop);
    m_stateText = label(QString(), PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, m_state);
    m_stateText->setWordWrap(true);
    state->addWidget(m_stateText, 1, Qt::AlignTop);
    col->addWidget(m_state);
    m_list = new BookListView(m_model, this);
    col->addWidget(m_list, 1);
    col->addStretch(0);

    connect(team, &QAbstractButton::clicked, this, [this] { emit modeChosen(PlazaCallMode::team); });
    connect(work, &QAbstractButton::clicked, this, [this] { emit modeChosen(PlazaCallMode::work); });
    connect(m_search, &QLineEdit::textChanged, m_model, &PlazaCallBookModel::setQuery);
    connect(m_model, &PlazaCallBookModel::changed, this, &NativeCallBookView::redraw);
    redraw();
}

void NativeCallBookView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started) return;
    m_started = true;
    m_model->load(false);
}

void NativeCallBookView::redraw() {
    const PlazaCallMode mode = m_model->mode();
    static_cast<ModeSegment*>(m_teamButton)->setCurrent(mode == PlazaCallMode::team);
    static_cast<ModeSegment*>(m_workButton)->setCurrent(mode == PlazaCallMode::work);
    m_search->setPlaceholderText(m_model->searchPlaceholder());
    m_search->setAccessibleName(m_model->searchPlaceholder());
    if (m_search->text() != m_model->query()) m_search->setText(m_model->query());
    plaza::ui::clearLayout(m_bannerLayout);
    QPointer<PlazaCallBookModel> model = m_model;
    if (!m_model->error().isEmpty())
        m_bannerLayout->addWidget(new PlazaBanner(PlazaTone::destructive, QString(), m_model->error(), QString(), [model] {
            if (model) model->load(true);
        }));
    if (!m_model->notice().isEmpty())
        m_bannerLayout->addWidget(new PlazaBanner(PlazaTone::success, QString(), m_model->notice(), QStringLiteral("video.fill")));
    m_bannerHolder->setVisible(m_bannerLayout->count() > 0);

    // The list stays one widget: a new model state updates it in place (focus, current row and
    // scroll stay); the loading and empty states show in its place.
    const bool loaded = m_model->hasLoaded(mode);
    const auto sections = loaded ? m_model->sections() : QList<QPair<QString, QList<PlazaCallBookEntry>>>();
    m_state->setVisible(!loaded || sections.isEmpty());
    m_list->setVisible(loaded && !sections.isEmpty());
    m_spinner->setVisible(!loaded);
    if (!loaded) {
        m_stateText->setText(m_model->loadingTitle());
        return;
    }
    if (sections.isEmpty()) {
        m_stateText->setText(m_model->emptyText());
        return;
    }
    QList<BookItem> items;
    for (const auto& [group, entries] : sections) {
        items.append(BookItem{true, group, int(entries.size()), {}, false});
        for (const PlazaCallBookEntry& e : entries) items.append(BookItem{false, group, 0, e, NativeDialer::hasNumber(e.phone)});
    }
    static_cast<BookListView*>(m_list)->showItems(std::move(items), mode, m_model->joining());
}

QListView* NativeCallBookView::list() const { return m_list; }

QRect NativeCallBookView::actionRect(const QString& id, const QString& action) const {
    const BookAction a = action == QLatin1String("video")  ? BookAction::video
                         : action == QLatin1String("call") ? BookAction::call
                                                           : BookAction::addNumber;
    return static_cast<BookListView*>(m_list)->buttonRect(id, a);
}

QMenu* NativeCallBookView::openMenu(const QString& id) {
    auto* view = static_cast<BookListView*>(m_list);
    const int row = view->bookModel()->rowOf(id);
    if (row < 0) return nullptr;
    return view->openMenu(row, m_list->viewport()->mapToGlobal(m_list->visualRect(view->bookModel()->index(row)).center()));
}

// ---- page --------------------------------------------------------------------------------

NativeCallsView::NativeCallsView(PlazaAPI& api, const QString& section, std::function<void()> signedOut,
                                 PlazaCallBookModel::OpenRecord openRecord, NativeCallsLinks links, NativeTextsPaneBuilder textsPane,
                                 QWidget* parent)
    : QWidget(parent),
      m_api(api),
      m_signedOut(signedOut),
      m_links(links),
      m_textsBuilder(std::move(textsPane)),
      m_model(new PlazaCallsPageModel(section, this)) {
    setAccessibleName(QStringLiteral("Calls"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    auto* bookGround = new Fill(PlazaTokens::card, this);
    bookGround->setFixedWidth(290);
    m_bookGround = bookGround;
    auto* bookLayout = new QVBoxLayout(bookGround);
    bookLayout->setContentsMargins(0, 0, 0, 0);
    m_book = new NativeCallBookView(api, signedOut, std::move(openRecord), links, bookGround);
    bookLayout->addWidget(m_book);
    m_row->addWidget(bookGround);
    auto* divider = new Fill(PlazaTokens::border, this);
    divider->setFixedWidth(1);
    m_row->addWidget(divider);
    m_book->model().setMode(m_model->mode());
    connect(m_book, &NativeCallBookView::modeChosen, m_model, &PlazaCallsPageModel::setMode);
    connect(m_model, &PlazaCallsPageModel::modeChanged, this, [this] {
        m_book->model().setMode(m_model->mode());
        if (m_phone) m_phone->model().setMode(m_model->mode());
        showRight();
    });
    connect(m_model, &PlazaCallsPageModel::tabChanged, this, [this](const QString& tab) {
        showRight();
        emit tabChanged(tab);
    });
    connect(m_model, &PlazaCallsPageModel::callsViewChanged, this, [this] {
        if (m_phone) m_phone->model().setView(m_model->callsView());
        showRight();
    });
    showRight();
}

int NativeCallsView::bookWidth(int width) {
    if (width - 1 - NativePhonePane::kSideBySide >= 290) return 290;
    return std::max(200, width - 1 - NativePhonePane::kSideBySide);
}

void NativeCallsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int book = bookWidth(width());
    if (m_bookGround->width() != book || m_bookGround->minimumWidth() != book) m_bookGround->setFixedWidth(book);
}

// Tab reads the page from left to right and top to bottom: the call book with its rows, then the
// phone pane (or the conversations) with theirs, though the rows are rebuilt after the headers.
bool NativeCallsView::focusNextPrevChild(bool next) {
    if (plaza::ui::moveFocusInReadingOrder(this, {m_book, m_right}, next)) return true;
    return QWidget::focusNextPrevChild(next);
}

QToolButton* NativeCallsView::filterButton() const {
    return m_right ? m_right->findChild<QToolButton*>(QStringLiteral("calls-show-menu")) : nullptr;
}

QWidget* NativeCallsView::makeFilterMenu(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("calls-show-menu"));
    button->setToolTip(QStringLiteral("Show"));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFont(PlazaTokens::Typeface::bodyStrong());
    plaza::ui::onThemeChange(button, [button] {
        button->setIcon(PlazaIcons::icon(QStringLiteral("line.3.horizontal.decrease"), PlazaTokens::mutedForeground));
        // The title in the appearance's text colour (the style sheet's own default is dark on dark).
        button->setStyleSheet(QStringLiteral("QToolButton { color: %1; } QToolButton::menu-indicator { image: none; width: 0; }")
                                  .arg(PlazaTokens::foreground.current().name(QColor::HexArgb)));
    });
    auto* menu = new QMenu(button);
    menu->setTitle(QStringLiteral("Show"));
    menu->setAccessibleName(QStringLiteral("Show"));
    auto refresh = [this, button, menu] {
        button->setText(m_model->filterTitle());
        button->setAccessibleName(QStringLiteral("Show: ") + m_model->filterTitle());
        menu->clear();
        auto* group = new QActionGroup(menu);
        menu->addSection(QStringLiteral("Show"));
        for (const PlazaCallsPageModel::FilterItem& item : m_model->filterItems()) {
            QAction* a = menu->addAction(PlazaIcons::icon(item.symbol, PlazaTokens::foreground), item.title);
            a->setCheckable(true);
            a->setChecked(item.tag == m_model->selectedFilter());
            a->setData(item.tag);
            group->addAction(a);
            const QString tag = item.tag;
            connect(a, &QAction::triggered, this, [this, tag] {
                // Rebuilding the pane deletes this menu: choose after the menu has closed.
                QMetaObject::invokeMethod(m_model, [model = QPointer<PlazaCallsPageModel>(m_model), tag] {
                    if (model) model->choose(tag);
                }, Qt::QueuedConnection);
            });
        }
    };
    refresh();
    connect(m_model, &PlazaCallsPageModel::callsViewChanged, button, refresh);
    connect(m_model, &PlazaCallsPageModel::tabChanged, button, refresh);
    connect(m_model, &PlazaCallsPageModel::modeChanged, button, refresh);
    button->setMenu(menu);
    return button;
}

void NativeCallsView::showRight() {
    const bool texts = m_model->showsTexts();
    const QString identity = texts ? QStringLiteral("texts") : QStringLiteral("phone:") + m_model->tab();
    if (m_right && identity == m_rightTab) return;
    if (m_right) {
        m_row->removeWidget(m_right);
        m_right->hide();
        m_right->deleteLater();
    }
    m_rightTab = identity;
    m_phone = nullptr;
    m_texts = nullptr;
    if (texts) {
        auto* column = new Fill(PlazaTokens::background, this);
        auto* v = new QVBoxLayout(column);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto* menuRow = new QHBoxLayout;
        menuRow->setContentsMargins(12, 12, 12, 12);
        menuRow->addWidget(makeFilterMenu(column));
        menuRow->addStretch(1);
        v->addLayout(menuRow);
        QWidget* pane = m_textsBuilder ? m_textsBuilder(column) : nullptr;
        if (!pane) pane = new PlazaEmptyState(QStringLiteral("Texts"), QStringLiteral("message"), QString(), std::nullopt, {}, column);
        v->addWidget(pane, 1);
        m_texts = pane;
        m_right = column;
    } else {
        auto* pane = new NativePhonePane(m_api, m_signedOut, m_links, [this](QWidget* parent) { return makeFilterMenu(parent); }, this);
        pane->model().setMode(m_model->mode());
        pane->model().setVoicemailOnly(m_model->tab() == QLatin1String("Voicemail"));
        pane->model().setView(m_model->callsView());
        m_phone = pane;
        m_right = pane;
    }
    // Its width is what the call book leaves: the pane lays itself out for it (its columns are
    // no minimum of the page).
    m_right->setSizePolicy(QSizePolicy::Ignored, m_right->sizePolicy().verticalPolicy());
    m_row->addWidget(m_right, 1);
    m_right->show();
}
