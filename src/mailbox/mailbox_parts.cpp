/*
 * Draws the small reusable pieces of the mail screen by hand: an icon button, a round avatar and a
 * thread row, along with helpers that tint text fields and attach popup menus. The widgets hold
 * plain state; their setters store it and call update(), and paintEvent reads the colour tokens
 * afresh, so a change of appearance needs just a repaint. The thread row measures itself in
 * heightForWidth and subjectHeight with the same distances that its paintEvent draws by, so a
 * change to one has to be made in the other. Its date and draft state are worked out once in the
 * constructor, and new mail data therefore needs a new row.
 */
#include "mailbox/mailbox_parts.h"

#include "design/icons.h"
#include "design/plain_text.h"
#include "design/tones.h"
#include "design/widgets.h"
#include "mail/mail_text.h"
#include "mail/reader/mail_preview.h"
#include "mailbox/mailbox_model.h"

#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QTextLayout>

namespace {

// Scales the alpha the colour already has instead of replacing it: a token at 0.5 with a factor of
// 0.8 comes out at 0.4, so a translucent token stays translucent in proportion.
QColor withAlpha(QColor c, double a) {
    c.setAlphaF(c.alphaF() * a);
    return c;
}

QFont mailFont(qreal px, QFont::Weight w = QFont::Normal) { return PlazaTokens::Typeface::system(px, w); }

}  // namespace

// ---------------------------------------------------------------------------------------

void plazaMailTintField(QWidget* field) {
    // The palette is read from the field inside the callback, so roles that are not set here keep
    // whatever value the field has at that moment.
    plaza::ui::onThemeChange(field, [field] {
        QPalette p = field->palette();
        // Active and Inactive get the same colours, so a field looks the same when its window
        // loses activation. Disabled is set apart below, with the faint colour for its text.
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::Text, PlazaTokens::foreground.current());
            p.setColor(group, QPalette::WindowText, PlazaTokens::foreground.current());
            p.setColor(group, QPalette::PlaceholderText, PlazaTokens::faint.current());
            p.setColor(group, QPalette::Base, PlazaTokens::card.current());
            p.setColor(group, QPalette::Highlight, PlazaTokens::primary.current());
        }
        p.setColor(QPalette::Disabled, QPalette::Text, PlazaTokens::faint.current());
        p.setColor(QPalette::Disabled, QPalette::WindowText, PlazaTokens::faint.current());
        field->setPalette(p);
    });
}

// ---------------------------------------------------------------------------------------

PlazaMailIconButton::PlazaMailIconButton(const QString& symbol, const QString& help, QSize size, int iconSize,
                                         QWidget* parent)
    : QToolButton(parent), m_symbol(symbol), m_iconSize(iconSize) {
    setFixedSize(size);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    // A QToolButton takes the keyboard from Tab alone by default; StrongFocus lets a click give it
    // focus too, which the focus handling of the rebuilt panes relies on to see where the user
    // was.
    setFocusPolicy(Qt::StrongFocus);
    setHelp(help);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaMailIconButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    update();
}

// Sets tooltip and accessible name together so they can't drift apart. A caller that wants more in
// the tooltip than in the name, such as an unread count, sets the tooltip itself afterwards.
void PlazaMailIconButton::setHelp(const QString& help) {
    setToolTip(plaza::ui::plainToolTip(help));
    setAccessibleName(help);
}

// The selected look is a flag of its own and not the button's checked state, so a click doesn't
// change it; the owner has to set it.
void PlazaMailIconButton::setSelectedLook(bool selected) {
    m_selected = selected;
    plaza::ui::setAccessibleSelected(this, selected);
    update();
}

// Zero or a negative count hides the badge, because paintEvent draws it from 1 upwards.
void PlazaMailIconButton::setBadge(int count) {
    m_badge = count;
    update();
}

// The tint colours the symbol while the button isn't selected; the selected look uses the primary
// colour instead.
void PlazaMailIconButton::setTint(const PlazaColor& tint) {
    m_tint = tint;
    update();
}

void PlazaMailIconButton::setPopupMenu(QMenu* menu) { plazaMailAttachMenu(this, menu); }

// `menu` must not be null. setParent is given the menu's current window flags because the call
// without flags would clear them and turn the popup into an ordinary child widget. The menu is
// also the context of the connection, so the handler ends with it.
void plazaMailAttachMenu(QAbstractButton* button, QMenu* menu) {
    // A popup, never a nested event loop: a menu open while its screen goes away (a sign-out,
    // another page) goes with its button, and nothing runs inside a deleted screen.
    if (menu->parent() != button) menu->setParent(button, menu->windowFlags());
    QObject::connect(button, &QAbstractButton::clicked, menu, [button, menu] {
        // The point is the button's lower left corner: for a button 26 high it is local (0, 26),
        // mapped to the screen. popup() returns at once, unlike exec().
        if (!menu->isVisible()) menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
}

void PlazaMailIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // One pixel is kept free on each side so the smoothed edges of the ground and the focus ring
    // aren't cut off at the widget's border.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(PlazaTokens::accent.current());
        p.drawRoundedRect(r, 9, 9);
    } else if (underMouse() && isEnabled()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(PlazaTokens::muted.current(), 0.8));
        p.drawRoundedRect(r, 7, 7);
    }
    // Selection decides the colour first, then a disabled button fades whichever colour was chosen
    // to 0.45 of its alpha.
    QColor c = m_selected ? PlazaTokens::primary.current() : m_tint.current();
    if (!isEnabled()) c = withAlpha(c, 0.45);
    const QRectF ir(width() / 2.0 - m_iconSize / 2.0, height() / 2.0 - m_iconSize / 2.0, m_iconSize, m_iconSize);
    PlazaIcons::paint(&p, ir, m_symbol, c);
    if (m_badge > 0) {
        // 99 is still written out; 100 and above become "99+", which bounds the width of the
        // badge.
        const QString text = m_badge < 100 ? QString::number(m_badge) : QStringLiteral("99+");
        const QFont f = mailFont(9, QFont::Bold);
        // With a height of 16 and a corner radius of 8, the minimum width of 16 makes a single
        // digit a circle; longer text widens it into a capsule.
        const int w = std::max(16, QFontMetrics(f).horizontalAdvance(text) + 8);
        // The badge overlaps the symbol's right edge by two pixels unless that would run past the
        // button. In a button 40 wide with a symbol of 15, the symbol ends at 27.5 and the badge
        // would start at 25.5, but a badge of 16 is held at 24.
        const QRectF badge(std::min<qreal>(width() - w, ir.right() - 2), 1, w, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(PlazaVisualStyle::blue.current());
        p.drawRoundedRect(badge, 8, 8);
        p.setPen(Qt::white);
        p.setFont(f);
        p.drawText(badge, Qt::AlignCenter, text);
    }
    if (hasFocus()) plaza::ui::paintFocusRing(&p, r, 7);
}

// ---------------------------------------------------------------------------------------

PlazaMailAvatar::PlazaMailAvatar(const PlazaMailPerson& person, int size, QWidget* parent)
    : QWidget(parent), m_person(person) {
    setFixedSize(size, size);
    plaza::ui::setAccessibleHidden(this);
}

// Static so that a thread row can draw an avatar without a child widget. It leaves the painter's
// pen, brush and font changed, so the caller must set its own before drawing on. The initials are
// 11 pixels high whatever the size of `rect`.
void PlazaMailAvatar::paint(QPainter* p, const QRectF& rect, const PlazaMailPerson& person) {
    const QColor base = MailFormat::avatarColor(person).current();
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, base.lighter(115));
    g.setColorAt(1, base);
    p->setPen(Qt::NoPen);
    p->setBrush(g);
    p->drawEllipse(rect);
    p->setPen(Qt::white);
    p->setFont(mailFont(11, QFont::DemiBold));
    p->drawText(rect, Qt::AlignCenter, MailFormat::initials(person));
}

void PlazaMailAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paint(&p, QRectF(rect()), m_person);
}

// ---------------------------------------------------------------------------------------

PlazaMailThreadRow::PlazaMailThreadRow(const PlazaMailCard& card, bool selected,
                                       std::optional<PlazaMailReplyDraft> draft, const QDateTime& now, QWidget* parent)
    : QAbstractButton(parent), m_card(card), m_date(MailFormat::shortDate(card.lastMs, now)), m_selected(selected),
      m_readyDraft(draft && PlazaMailboxModel::isReady(*draft)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The height comes from heightForWidth, so the row must not be stretched vertically by the
    // list's layout.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(accessibleLabel(card, m_readyDraft));
    plaza::ui::setAccessibleRole(this, QAccessible::ListItem);
    plaza::ui::setAccessibleSelected(this, selected);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

QStringList PlazaMailThreadRow::markerSymbols(const PlazaMailCard& card) {
    QStringList symbols;
    if (card.pinned) symbols << QStringLiteral("pin.fill");
    if (card.starred) symbols << QStringLiteral("star.fill");
    if (card.hasAttachments) symbols << QStringLiteral("paperclip");
    return symbols;
}

QString PlazaMailThreadRow::senderText(const PlazaMailCard& card, bool readyDraft) {
    const QString sender = card.from.name.isEmpty() ? card.from.email : card.from.name;
    return readyDraft ? QStringLiteral("Draft, ") + sender : sender;
}

QString PlazaMailThreadRow::accessibleLabel(const PlazaMailCard& card, bool readyDraft) {
    const QString sender = card.from.name.isEmpty() ? card.from.email : card.from.name;
    return (card.unread ? QStringLiteral("Unread, ") : QString()) + (readyDraft ? QStringLiteral("Draft, ") : QString()) +
           sender + QStringLiteral(", ") + card.subject;
}

void PlazaMailThreadRow::setSelected(bool selected) {
    // The list calls this for all its rows on each change of selection; the early return spares
    // the unchanged ones a repaint and an accessibility update.
    if (selected == m_selected) return;
    m_selected = selected;
    plaza::ui::setAccessibleSelected(this, selected);
    update();
}

int PlazaMailThreadRow::subjectHeight(int width) const {
    const QString subject = m_card.subject.isEmpty() ? QStringLiteral("(No subject)") : m_card.subject;
    const QFontMetrics fm(mailFont(13, m_card.unread ? QFont::DemiBold : QFont::Normal));
    // These are the distances of paintEvent: margin 6, dot 7, gap 8, avatar 28, gap 8 and right
    // margin 14, or 71 in all. A row 320 wide leaves 249 for the text. The floor of 40 keeps the
    // wrapping sensible while the row is still very narrow.
    const int textWidth = std::max(40, width - 6 - 7 - 8 - 28 - 8 - 14);
    // The box is 1000 high so that the wrapped text can show its full height; the cut to two lines
    // comes afterwards.
    const QRect r = fm.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, subject);
    return std::min(r.height(), fm.lineSpacing() * 2);
}

int PlazaMailThreadRow::heightForWidth(int width) const {
    const bool preview = !PlazaMailPreview::clean(m_card.snippet).isEmpty();
    return 7 + 18 + 2 + subjectHeight(width) + (preview ? 2 + 16 : 0) + 7;
}

// 320 is a nominal width; the layout asks heightForWidth again with the real one.
QSize PlazaMailThreadRow::sizeHint() const { return {320, heightForWidth(320)}; }

void PlazaMailThreadRow::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PlazaMailThreadRow::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PlazaMailThreadRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_selected) p.fillRect(rect(), PlazaTokens::selectedRow.current());
    else if (m_hover) p.fillRect(rect(), withAlpha(PlazaTokens::muted.current(), 0.5));

    const int left = 6, top = 7, right = width() - 14;
    // Unread dot.
    if (m_card.unread) {
        p.setPen(Qt::NoPen);
        p.setBrush(PlazaVisualStyle::blue.current());
        p.drawEllipse(QRectF(left, top + 11, 7, 7));
    }
    // Avatar.
    const QRectF avatar(left + 7 + 8, top, 28, 28);
    // The avatar starts at 6 + 7 + 8 = 21 whether or not there is an unread dot, so the text of
    // read and unread rows lines up.
    if (m_readyDraft) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(PlazaVisualStyle::warn.current(), 0.14));
        p.drawEllipse(avatar);
        PlazaIcons::paint(&p, avatar.adjusted(7, 7, -7, -7), QStringLiteral("pencil"), PlazaVisualStyle::warn.current());
    } else {
        PlazaMailAvatar::paint(&p, avatar, m_card.from);
    }
    // First line: sender, count, markers, date.
    const int x = int(avatar.right()) + 8;
    const QFont dateFont = mailFont(11);
    const QString& date = m_date;
    const int dateWidth = QFontMetrics(dateFont).horizontalAdvance(date) + 1;
    // From here the first line is filled from right to left. In a row 320 wide with a date of 50,
    // this starts at 256; two markers of 10 with gaps of 6 land at 240 and 224, and the sender may
    // reach to 218.
    int markerX = right - dateWidth;
    p.setFont(dateFont);
    p.setPen(m_card.unread ? PlazaVisualStyle::blue.current() : PlazaVisualStyle::muted.current());
    p.drawText(QRect(markerX, top, dateWidth, 18), Qt::AlignRight | Qt::AlignVCenter, date);
    // Right to left from the date: the last marker stands next to it.
    const QStringList markers = markerSymbols(m_card);
    for (qsizetype i = markers.size() - 1; i >= 0; --i) {
        markerX -= 6 + 10;
        const QColor c = markers[i] == QLatin1String("paperclip") ? PlazaVisualStyle::muted.current() : PlazaVisualStyle::warn.current();
        PlazaIcons::paint(&p, QRectF(markerX, top + 4, 10, 10), markers[i], c);
    }
    int senderRight = markerX - 6;
    if (m_card.count >= 2) {
        const QFont cf = mailFont(10, QFont::DemiBold);
        const QString count = QString::number(m_card.count);
        const int cw = QFontMetrics(cf).horizontalAdvance(count) + 10;
        const QFont sf = mailFont(13, m_card.unread || m_readyDraft ? QFont::Bold : QFont::DemiBold);
        const QString sender = senderText(m_card, m_readyDraft);
        // The count capsule follows the sender's name directly, so its room is set aside before
        // the name is measured. With x at 57, senderRight at 218 and a capsule of 16, 139 is left:
        // a name of 100 puts the capsule at 163, while a name of 200 is held to 139 and the
        // capsule ends exactly at 218.
        const int available = senderRight - x - cw - 6;
        const int sw = std::min(QFontMetrics(sf).horizontalAdvance(sender), std::max(0, available));
        const QRectF capsule(x + sw + 6, top + 2, cw, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(PlazaTokens::muted.current());
        p.drawRoundedRect(capsule, 7, 7);
        p.setPen(PlazaVisualStyle::muted.current());
        p.setFont(cf);
        p.drawText(capsule, Qt::AlignCenter, count);
        // The name drawn below is elided at this edge, so it can't run under the capsule. Its font
        // must be the one measured above.
        senderRight = x + sw;
    }
    {
        const QFont sf = mailFont(13, m_card.unread || m_readyDraft ? QFont::Bold : QFont::DemiBold);
        p.setFont(sf);
        p.setPen(m_readyDraft ? PlazaVisualStyle::warn.current() : PlazaVisualStyle::ink.current());
        const QString sender = QFontMetrics(sf).elidedText(senderText(m_card, m_readyDraft), Qt::ElideRight,
                                                           std::max(0, senderRight - x));
        p.drawText(QRect(x, top, std::max(0, senderRight - x), 18), Qt::AlignLeft | Qt::AlignVCenter, sender);
    }
    // Subject, up to two lines.
    const int textWidth = right - x;
    int y = top + 18 + 2;
    const QString subject = m_card.subject.isEmpty() ? QStringLiteral("(No subject)") : m_card.subject;
    const QFont subjectFont = mailFont(13, m_card.unread ? QFont::DemiBold : QFont::Normal);
    const int sh = subjectHeight(width());
    p.setFont(subjectFont);
    p.setPen(PlazaVisualStyle::ink.current());
    {
        const QFontMetrics fm(subjectFont);
        QTextLayout layout(subject, subjectFont);
        layout.beginLayout();
        QStringList lines;
        int lineY = 0;
        // Two lines at most, as in subjectHeight. A line must get its width before its start and
        // length mean anything.
        while (lines.size() < 2) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(textWidth);
            QString text = subject.mid(line.textStart(), line.textLength());
            // When text remains after the second line, the line is made again from everything left
            // and elided, so the ellipsis shows that the subject goes on. Trimming then removes
            // the space at which a line was broken.
            if (lines.size() == 1 && line.textStart() + line.textLength() < subject.size())
                text = fm.elidedText(subject.mid(line.textStart()), Qt::ElideRight, textWidth);
            lines.append(text.trimmed());
            lineY += fm.lineSpacing();
        }
        layout.endLayout();
        for (qsizetype i = 0; i < lines.size(); ++i)
            p.drawText(QRect(x, y + int(i) * fm.lineSpacing(), textWidth, fm.lineSpacing()),
                       Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    }
    // Moves on by the measured height and not by the number of lines drawn, so the preview sits
    // where heightForWidth reserved its room.
    y += sh;
    const QString preview = PlazaMailPreview::clean(m_card.snippet);
    if (!preview.isEmpty()) {
        y += 2;
        const QFont pf = mailFont(12);
        p.setFont(pf);
        p.setPen(PlazaVisualStyle::muted.current());
        p.drawText(QRect(x, y, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(pf).elidedText(preview, Qt::ElideRight, textWidth));
    }
    if (hasFocus()) plaza::ui::paintFocusRing(&p, QRectF(rect()).adjusted(2, 1, -2, -1), 6);
}
