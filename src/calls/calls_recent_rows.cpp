// The phone pane's rows: a recent call or group of calls, a favourite's tile, and the empty state.
#include "calls/calls_recent_rows.h"

#include "agent/quill_time.h"
#include "calls/calls_models.h"
#include "calls/calls_view.h"
#include "calls/calls_view_parts.h"
#include "design/avatars.h"
#include "design/plain_text.h"
#include "design/time_text.h"
#include "design/widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Builds the widgets that fill the recents column, each from data handed in once, so new data
// means new widgets. A recent row lets the first call of its group speak for the rest and reports
// presses through the select callback and the links. A favourite's tile is one big button that
// paints its own tinted background and leaves the dialling to whoever connects to its click. The
// empty state is a plain picture with text and takes no action.
QString firstWord(const QString& name) {
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    // "Ann Lee" gives "Ann". An empty name, or one made only of spaces, has no words and comes
    // back unchanged.
    return words.isEmpty() ? name : words.first();
}

}  // namespace

namespace PlazaCallsUI {

RecentRow::RecentRow(const PlazaRecentGroup& group, bool selected, std::function<void()> select, NativeCallsLinks links,
                     QWidget* parent)
    : PlazaActionRow(std::move(select), 0, false, parent) {
    // The group must hold at least one call, as first() on an empty list is undefined. This call
    // decides the title's colour, the arrow, the time and the number dialled; a missed call
    // further down the group does not turn the title red.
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
    // Voicemail wins over any number. Otherwise a caller with a genuine name shows the customer's
    // number, and one without shows the business number that the call used.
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
    // Copied because first refers into the caller's group, which may be gone by the time the
    // button is clicked.
    const QString number = first.customer_number;
    QObject::connect(call, &QAbstractButton::clicked, call, [links, number] { links.call(number); });
    h->addWidget(call);
    setAccessibleName(group.title());
    setSelected(selected);
}

FavouriteTile::FavouriteTile(const PlazaPhoneContact& contact, QWidget* parent) : QAbstractButton(parent), m_name(contact.name) {
    // A name equal to the number marks a contact without a name. Tooltip and accessible name carry
    // the full name, while the caption has room for the first word.
    const QString who = contact.name == contact.number ? plaza::ui::phoneText(contact.number) : contact.name;
    setToolTip(plaza::ui::plainToolTip(QStringLiteral("Call ") + who));
    setAccessibleName(QStringLiteral("Call ") + who);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    // Holds the avatar and marks the area that paintEvent tints: 16 pixels above and below the 56
    // pixel avatar make 88.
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
    // Hover and presses must reach the button itself, not the avatar or labels on top of it. The
    // search is recursive but covers just the children that exist now, so it has to stay after the
    // last one is added.
    for (QWidget* w : findChildren<QWidget*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FavouriteTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile = QRectF(m_tile->geometry());
    p.setPen(Qt::NoPen);
    // Pressed is tested before hovered, since a tile held down by the mouse is usually under it
    // too. The children paint after this, so the avatar lands on top of the tint.
    p.setBrush(alpha(NativeContactAvatar::tint(m_name), isDown() ? 0.24 : underMouse() ? 0.2 : 0.14));
    p.drawPath(plaza::ui::roundedRect(tile, 16));
    if (hasFocus()) plaza::ui::paintFocusRing(&p, tile, 16);
}

QWidget* emptyState(const PlazaCallsEmptyText& text, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* outer = new QHBoxLayout(box);
    outer->setContentsMargins(24, 16, 24, 16);
    auto* inner = new QWidget(box);
    inner->setMaximumWidth(300);
    auto* v = new QVBoxLayout(inner);
    v->setSpacing(8);
    auto* symbol = new NativeRoundButton(text.symbol, PlazaTokens::faint, QString(), 52, 22, false, inner);
    // The round button serves as a picture here: without focus, mouse or accessible presence it
    // cannot be mistaken for a control.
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

}  // namespace PlazaCallsUI
