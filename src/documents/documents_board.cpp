/*
 * Shows documents as cards in one column per stage; a column is a list view over its own model,
 * and the columns share one delegate. The board hands the columns the same document list plus the
 * positions that belong to their stage, and a model reaches its cards through those positions. The
 * delegate's sizeHint() and paint() go through the same wrapping and footer helpers, which keeps a
 * card's reserved height in step with its drawing. Opening a card sends its id from the column up
 * to the board. The current day is set before the cards, because date labels are cached for it.
 */
#include "documents/documents_board.h"

#include "design/avatars.h"
#include "design/cards.h"
#include "design/icons.h"
#include "design/theme.h"
#include "design/tones.h"
#include "design/metrics.h"
#include "design/widgets.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QHash>
#include <QBoxLayout>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

#include <limits>

using namespace plaza::ui;

namespace {

constexpr int kPad = 10;     // inside the card
constexpr int kAvatar = 28;
constexpr int kGap = 6;      // between the card's rows
constexpr int kMetaHeight = 16;  // a line of the type, date and value
constexpr int kMetaLineGap = 2;  // between those lines
// Both footerIn() and paint() use this: the first reserves it before a piece's text, the second
// moves the text right by it after drawing the 12-point symbol, which leaves 3 points between
// them.
constexpr qreal kSymbolRoom = 15;  // a 12-point symbol and the room before its text
constexpr qreal kMetaGap = 8;    // between the pieces of a line

QFont clientFont() { return PlazaTokens::Typeface::system(13, QFont::DemiBold); }
QFont titleFont() { return PlazaTokens::Typeface::system(12); }
QFont metaFont() { return PlazaTokens::Typeface::system(11); }
QFont valueFont() {
    QFont f = PlazaTokens::Typeface::system(11, QFont::DemiBold);
    return f;
}

// `text` broken into lines at a width, at most `most` of them (the last elided).
QStringList wrappedLines(const QString& text, const QFont& font, qreal width, int most) {
    QStringList lines;
    // No lines at all for empty text or no width; callers that need a height count this as one
    // line.
    if (text.isEmpty() || width <= 0) return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks inside a word when the word alone is wider than the line, so a long name or number
    // cannot run past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width has to be set before the line's length is read: it decides how much text the
        // line takes.
        line.setLineWidth(width);
        // The last permitted line takes all the text that is left, not just what the layout would
        // put on it, so the ellipsis stands for the whole remainder. With `most` 3 this happens at
        // the third line; a remainder that fits comes back uncut.
        if (lines.size() == most - 1) {
            lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// The title's lines at a width, at most three.
QStringList titleLines(const QString& title, qreal width) { return wrappedLines(title, titleFont(), width, 3); }

// The width of a status badge, 0 when the card shows none.
qreal badgeWidth(const PlazaDocumentSummary& s) {
    // The 16 added to the text are the room at the pill's two ends; paint() draws the pill at
    // exactly this width with the status centred in it.
    if (!PlazaDocumentRules::showsStatusBadge(s)) return 0;
    return QFontMetricsF(PlazaTokens::Typeface::badge()).horizontalAdvance(s.status) + 16;
}

// The card's first row: the client's name beside the avatar and the status badge, on one line,
// or up to three when a narrow column would cut it; where the badge would leave the name too
// little room, the badge goes under the name.
struct ClientRow {
    // Already wrapped for the width left by the badge, so paint() draws them as they are; empty
    // when there is no name or no room.
    QStringList lines;
    qreal badge = 0;  // the badge's width, 0 for none
    // When set, the row's height includes 24 for the badge: a gap of 4 and the pill's 20.
    bool badgeBelow = false;
    qreal height = kAvatar;
};

ClientRow clientRow(const PlazaDocumentSummary& s, qreal innerWidth) {
    ClientRow row;
    row.badge = badgeWidth(s);
    // The 8 is the space between avatar and name; paint() starts the name at the same offset.
    const qreal room = innerWidth - kAvatar - 8;
    qreal width = room;
    if (row.badge > 0) {
        // The badge stays beside the name while at least 72 is left for the name. With an inner
        // width of 200 the room is 164: a badge of 60 leaves 96 and stays, a badge of 90 leaves 66
        // and goes below, and the name then wraps over the full 164.
        row.badgeBelow = room - row.badge - 8 < 72;
        if (!row.badgeBelow) width -= row.badge + 8;
    }
    row.lines = wrappedLines(PlazaDocumentRules::cardClient(s), clientFont(), width, 3);
    // An empty name still counts as one line, and the row is at least as high as the avatar. Three
    // lines of 16 with the badge below need 48 + 24 = 72.
    const qreal text = QFontMetricsF(clientFont()).lineSpacing() * qreal(std::max<qsizetype>(1, row.lines.size())) +
                       (row.badgeBelow ? 24 : 0);
    row.height = std::max<qreal>(kAvatar, text);
    return row;
}

// A column's list of cards. A card's height follows the width (its texts wrap over more
// lines in a narrower column): the cards are laid out again whenever the width changes.
class CardList : public QListView {
public:
    using QListView::QListView;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QListView::resizeEvent(event);
        // A change of height alone leaves the wrapping as it was, so the cards are not measured
        // again for it. The delayed layout joins several resizes in a row into one pass.
        if (event->size().width() != event->oldSize().width()) scheduleDelayedItemsLayout();
    }
};

QString accessibleText(const PlazaDocumentSummary& s) {
    return s.title + QStringLiteral(", ") + PlazaDocumentRules::cardClient(s) + QStringLiteral(", ") +
           PlazaMoneyHome::typeLabel(s);
}

}  // namespace

// ---- model

int PlazaDocumentCardModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a card, and a card has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PlazaDocumentCardModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const PlazaDocumentSummary s = card(index.row());
    switch (role) {
    case Qt::DisplayRole: return s.title;
    case Qt::AccessibleTextRole: return accessibleText(s);
    case Qt::AccessibleDescriptionRole: return QStringLiteral("Opens the document");
    case Qt::ToolTipRole: return QStringLiteral("Open the document");
    case IdRole: return s.id;
    default: return {};
    }
}

// `row` is a row of the view; m_rows turns it into a position in the full list, and m_compact
// tells which of the two lists holds the cards. The row is not checked here, so callers compare it
// with rowCount() first.
PlazaDocumentSummary PlazaDocumentCardModel::card(int row) const {
    return m_compact ? m_cards.at(m_rows.at(row)).summary() : m_summaries.at(m_rows.at(row));
}

// Refers into the model's own list, without building a summary; don't keep the reference across a
// setCards().
const QString& PlazaDocumentCardModel::title(int row) const {
    return m_compact ? m_cards.at(m_rows.at(row)).title : m_summaries.at(m_rows.at(row)).title;
}

QList<PlazaDocumentSummary> PlazaDocumentCardModel::cards() const {
    QList<PlazaDocumentSummary> out;
    for (int i = 0; i < m_rows.size(); ++i) out.push_back(card(i));
    return out;
}

// Compares the cards in the order shown, not their positions: rows {0, 2} of [A, B, C] equal rows
// {0, 1} of [A, C]. A change in a field that is not compared here does not reset the view, so a
// field newly shown on the card has to be added to the comparison.
template <class T>
static bool sameCards(const QList<T>& a, const QList<qsizetype>& ar, const QList<T>& b, const QList<qsizetype>& br) {
    if (ar.size() != br.size()) return false;
    for (qsizetype i = 0; i < ar.size(); ++i) {
        const T& x = a.at(ar.at(i));
        const T& y = b.at(br.at(i));
        if (x.id != y.id || x.title != y.title || x.status != y.status || x.client_name != y.client_name ||
            x.signer_name != y.signer_name || x.kind != y.kind || x.template_ != y.template_ || x.value != y.value ||
            x.updated_at != y.updated_at)
            return false;
    }
    return true;
}

void PlazaDocumentCardModel::setCards(QList<PlazaDocumentSummary> items, QList<qsizetype> rows) {
    // Changing from the compact form empties the model in a reset of its own. The flag changes
    // inside that reset, together with the rows, so card() cannot look up old rows in the other
    // list; show() then compares the new cards with an empty model.
    if (m_compact) {
        beginResetModel();
        m_cards.clear();
        m_rows.clear();
        m_compact = false;
        endResetModel();
    }
    show(m_summaries, std::move(items), std::move(rows));
}

void PlazaDocumentCardModel::setCards(QList<PlazaDocumentCard> items, QList<qsizetype> rows) {
    // The mirror of the other overload: the summaries go and the flag turns before the compact
    // cards come in.
    if (!m_compact) {
        beginResetModel();
        m_summaries.clear();
        m_rows.clear();
        m_compact = true;
        endResetModel();
    }
    show(m_cards, std::move(items), std::move(rows));
}

template <class List> void PlazaDocumentCardModel::show(List& mine, List items, QList<qsizetype> rows) {
    // The comparison reads both lists, so it has to come before the moves.
    if (sameCards(items, rows, mine, m_rows)) {
        // The same cards: keep the rows (and the view's scroll and focus), share the new list.
        mine = std::move(items);
        // The positions are replaced even though the cards are equal, because the same card can
        // stand elsewhere in the new list.
        m_rows = std::move(rows);
        return;
    }
    // List and positions change together between these two calls; a view reading in between would
    // pair new positions with old cards.
    beginResetModel();
    mine = std::move(items);
    m_rows = std::move(rows);
    endResetModel();
}

// ---- delegate

namespace {

// A timestamp's day "YYYY-MM-DD" as the number yyyymmdd; -1 when it does not start so.
int dayKey(const QString& timestamp) {
    // Takes "2024-03-05T10:00" to 20240305. The places of digits and dashes are checked, not
    // whether such a day exists; the -1 tells footerIn() to leave the date out of the cache.
    if (timestamp.size() < 10 || timestamp.at(4) != u'-' || timestamp.at(7) != u'-') return -1;
    int key = 0;
    // The positions of the eight digits, skipping the dashes at 4 and 7.
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        const char16_t c = timestamp.at(i).unicode();
        if (c < u'0' || c > u'9') return -1;
        key = key * 10 + (c - u'0');
    }
    return key;
}

}  // namespace

// Every card measures its type, date and value to know how many lines they take, for each card
// at each layout: the fonts, and the texts and widths that repeat from card to card, are kept
// (taken afresh when the application's font changes).
struct PlazaDocumentCardDelegate::Measures {
    struct Text {
        QString text;
        qreal width = 0;
    };
    // The application font these measures were taken under; measures() compares it to know when
    // they are out of date.
    QFont base;
    // The order of these members matters: the metrics below are built from the fonts, and members
    // are initialised in the order they are declared.
    QFont meta = metaFont();
    QFont value = valueFont();
    QFontMetricsF metaMetrics{meta};
    QFontMetricsF valueMetrics{value};
    QHash<std::pair<QString, QString>, Text> types;  // (kind, template) → the type label
    QHash<int, Text> dates;                          // the day (as yyyymmdd) → its date label
    // With digits of one width, a value's text is as wide as any other with as many digits
    // (the same symbol and separators): its width by the number of digits.
    bool evenDigits = true;
    QHash<int, qreal> valueWidths;

    // Compares the digits 1 to 9 with 0. A single digit of another width turns the cache by digit
    // count off, and values are then measured one by one.
    explicit Measures(QFont font) : base(std::move(font)) {
        for (char16_t digit = u'1'; digit <= u'9'; ++digit)
            evenDigits &= valueMetrics.horizontalAdvance(QChar(digit)) == valueMetrics.horizontalAdvance(QChar(u'0'));
    }
    // `text()` makes the value's text, asked for only when its width is not known yet.
    template <class Text> qreal valueWidth(qint64 cents, const Text& text) {
        if (!evenDigits) return valueMetrics.horizontalAdvance(text());
        // Counts the digits of the amount in cents: 123456 gives 6, the digits of 1,234.56. An
        // amount of 5 counts 1 and is raised to 3, since it is written with leading zeros. The
        // first value with a given count is measured and stands for the later ones.
        int digits = 1;
        for (qint64 rest = cents; rest >= 10; rest /= 10) ++digits;
        digits = std::max(digits, 3);  // as in $0.01
        auto it = valueWidths.constFind(digits);
        if (it == valueWidths.constEnd()) it = valueWidths.insert(digits, valueMetrics.horizontalAdvance(text()));
        return *it;
    }
};

PlazaDocumentCardDelegate::PlazaDocumentCardDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

PlazaDocumentCardDelegate::~PlazaDocumentCardDelegate() = default;

void PlazaDocumentCardDelegate::setToday(const QString& today) {
    if (today == m_today) return;
    m_today = today;
    // Of the cached texts only the date labels are worded relative to today; types and value
    // widths stay.
    if (m_measures) m_measures->dates.clear();
}

// Built at the first use and replaced as a whole when the application font differs. A reference
// taken from here ends with that replacement, so take it afresh for each piece of work rather than
// storing it.
PlazaDocumentCardDelegate::Measures& PlazaDocumentCardDelegate::measures() const {
    const QFont base = QGuiApplication::font();
    if (!m_measures || m_measures->base != base) m_measures = std::make_unique<Measures>(base);
    return *m_measures;
}

QString PlazaDocumentCardDelegate::dateText(const PlazaDocumentSummary& summary) const {
    return PlazaMoneyHome::shortDate(summary.updated_at, m_today);
}

qreal PlazaDocumentCardDelegate::contentWidth(int cardWidth) {
    // Only the width of the result is read. paint() takes the same padding off the card's
    // rectangle, so texts wrap there as they did when measured.
    return PlazaCardChrome::cardRect(QRectF(0, 0, cardWidth, 100)).width() - 2 * kPad;
}

QStringList PlazaDocumentCardDelegate::clientText(const PlazaDocumentSummary& summary, int cardWidth) {
    return clientRow(summary, contentWidth(cardWidth)).lines;
}

// The pieces' rectangles count from the footer's top left corner, not the card's; paint() moves
// them into place.
QList<PlazaDocumentCardDelegate::FooterPiece> PlazaDocumentCardDelegate::footer(const PlazaDocumentSummary& summary,
                                                                                int cardWidth) const {
    QList<FooterPiece> pieces;
    footerIn(summary, contentWidth(cardWidth), &pieces);
    return pieces;
}

// Places the type, date and value from left to right and returns the height they take: 16 for one
// line, 34 for two, 52 for three. With `pieces` null it only measures, which lets sizeHint() skip
// the symbols and most texts while following the same line breaks as paint().
qreal PlazaDocumentCardDelegate::footerIn(const PlazaDocumentSummary& summary, qreal width, QList<FooterPiece>* pieces) const {
    using Part = FooterPiece::Part;
    Measures& m = measures();
    qreal x = 0, y = 0;
    bool lineEmpty = true;
    const auto nextLine = [&] {
        y += kMetaHeight + kMetaLineGap;
        x = 0;
        lineEmpty = true;
    };
    // A piece (a symbol `lead` wide, then its text `textWidth` wide) after the pieces before
    // it: on their line when it fits there whole, else on the next; `text()` gives its text
    // when it is needed.
    const auto place = [&](Part part, qreal lead, const QString& symbol, qreal textWidth, const QFont& font, const auto& text) {
        const qreal whole = lead + textWidth;
        // At a width of 180, a type 75 wide and a date 65 wide share a line: 75 + 8 + 65 = 148. A
        // value 50 wide would reach 206, so it starts the next line. An empty line takes no gap
        // before its piece.
        if (!lineEmpty && x + kMetaGap + whole > width) nextLine();
        if (!lineEmpty) x += kMetaGap;
        // When the width leaves nothing beside the symbol, the piece is placed whole and may run
        // over, as there is no room to wrap its text in.
        if (x + whole <= width || width <= lead) {
            if (pieces) pieces->push_back({part, symbol, text(), QRectF(x, y, whole, kMetaHeight)});
            x += whole;
            lineEmpty = false;
            return;
        }
        // Longer than a whole line: its words go on over as many lines as they take, under
        // the first line's text.
        const QFontMetricsF fm(font);
        // No limit on the lines, so nothing is elided here. The piece starts on an empty line at
        // this point: had anything stood before it, the check above would have moved on.
        const QStringList lines = wrappedLines(text(), font, width - lead, std::numeric_limits<int>::max());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) nextLine();
            // The first rectangle starts at 0 and includes the symbol; the later ones have no
            // symbol and start at `lead`, so all lines of the text share one left edge.
            const qreal left = i == 0 ? 0 : lead;
            x = left + (i == 0 ? lead : 0) + fm.horizontalAdvance(lines.at(i));
            if (pieces) pieces->push_back({part, i == 0 ? symbol : QString(), lines.at(i), QRectF(left, y, x - left, kMetaHeight)});
        }
        // A piece that follows may share the last wrapped line, after its words.
        lineEmpty = false;
    };

    // The label and its width are kept per kind and template, so cards alike in both are measured
    // once.
    auto type = m.types.constFind({summary.kind, summary.template_});
    if (type == m.types.constEnd()) {
        const QString label = PlazaMoneyHome::typeLabel(summary);
        type = m.types.insert({summary.kind, summary.template_}, {label, m.metaMetrics.horizontalAdvance(label)});
    }
    place(Part::type, kSymbolRoom, pieces ? PlazaDocumentRules::typeSymbol(summary) : QString(), type->width, m.meta,
          [&] { return type->text; });
    // The date label comes from the day alone (the first ten characters).
    Measures::Text date;
    // A day of -1 is neither read from the cache nor stored in it: such timestamps would share one
    // entry though their labels may differ.
    const int day = dayKey(summary.updated_at);
    if (auto known = m.dates.constFind(day); day >= 0 && known != m.dates.constEnd()) {
        date = *known;
    } else {
        date.text = dateText(summary);
        date.width = m.metaMetrics.horizontalAdvance(date.text);
        if (day >= 0) m.dates.insert(day, date);
    }
    if (!date.text.isEmpty())
        place(Part::date, kSymbolRoom, QStringLiteral("calendar"), date.width, m.meta, [&] { return date.text; });
    // A missing value, zero or a negative one takes no place in the footer.
    if (summary.value && *summary.value >= 1) {
        // The text is made only where it is needed (drawn, wrapped or measured).
        QString text;
        const auto value = [&] {
            // Kept after the first call, because both measuring and placing may ask for the text
            // of the same card.
            if (text.isEmpty()) text = *PlazaDocumentRules::cardValue(summary);
            return text;
        };
        // Marks where the value's pieces begin, so the type and date on the same line are not
        // moved with it.
        const qsizetype before = pieces ? pieces->size() : 0;
        place(Part::value, 0, QString(), m.valueWidth(*summary.value, value), m.value, value);
        // After the flexible space: at the trailing edge of its (last) line.
        if (pieces)
            for (qsizetype i = before; i < pieces->size(); ++i)
                if ((*pieces)[i].rect.top() == y && (*pieces)[i].rect.right() < width) (*pieces)[i].rect.moveRight(width);
    }
    return y + kMetaHeight;
}

QSize PlazaDocumentCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const PlazaDocumentCardModel*>(index.model());
    // A view without a size yet gives no width; 200 stands in until a real layout asks again.
    const int width = option.rect.width() > 0 ? option.rect.width() : 200;
    int lines = 1;
    qreal firstRow = kAvatar;
    qreal footerHeight = kMetaHeight;
    if (model && index.row() < model->rowCount()) {
        const qreal content = contentWidth(width);
        const PlazaDocumentSummary s = model->card(index.row());
        // An empty title keeps the height of one line, which paint() skips over in the same way.
        lines = std::max<int>(1, int(titleLines(s.title, content).size()));
        firstRow = clientRow(s, content).height;
        footerHeight = footerIn(s, content, nullptr);
    }
    // The parts are rounded up one by one, while paint() adds them unrounded, so the drawing does
    // not need more than is reserved here.
    const int titleHeight = int(std::ceil(QFontMetricsF(titleFont()).lineSpacing() * lines));
    // Follows the rows of paint() from top to bottom. A card with a single line of 15 for the
    // title takes 10 + 28 + 6 + 15 + 6 + 16 + 10 = 91, before the margins for its shadow. A row or
    // gap changed in paint() has to change here too.
    const int inner = kPad + int(std::ceil(firstRow)) + kGap + titleHeight + kGap + int(std::ceil(footerHeight)) + kPad;
    return {width, inner + kPlazaCardShadowMargins.top() + kPlazaCardShadowMargins.bottom()};
}

void PlazaDocumentCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const PlazaDocumentCardModel*>(index.model());
    if (!model || index.row() >= model->rowCount()) return;
    const PlazaDocumentSummary s = model->card(index.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF card = PlazaCardChrome::cardRect(QRectF(option.rect));
    const bool hovered = option.state & QStyle::State_MouseOver;
    PlazaCardChrome::paint(p, card, false, hovered ? 1.0 : 0.0);
    if (option.state & QStyle::State_HasFocus) paintFocusRing(p, card, PlazaRadius::card);

    const QRectF inner = card.adjusted(kPad, kPad, -kPad, -kPad);
    // Row 1: avatar, client, status badge.
    const QString client = PlazaDocumentRules::cardClient(s);
    // The same call as in sizeHint(), so the name's lines and the badge's place are those the
    // height was reserved for.
    const ClientRow first = clientRow(s, inner.width());
    const qreal firstRow = first.height;
    NativeContactAvatar::paint(*p, QRectF(inner.left(), inner.top() + (firstRow - kAvatar) / 2.0, kAvatar, kAvatar), client);
    const qreal nameLeft = inner.left() + kAvatar + 8;
    const qreal nameLine = QFontMetricsF(clientFont()).lineSpacing();
    const qreal textHeight = nameLine * qreal(first.lines.size()) + (first.badgeBelow ? 24 : 0);
    // Centres the name, with a badge below it if there is one, in the row: one line of 16 beside
    // the avatar of 28 starts 6 down.
    qreal nameTop = inner.top() + (firstRow - textHeight) / 2.0;
    qreal right = inner.right();
    if (first.badge > 0) {
        const QFont badge = PlazaTokens::Typeface::badge();
        const QRectF pill = first.badgeBelow
                                ? QRectF(nameLeft, nameTop + nameLine * qreal(first.lines.size()) + 4, first.badge, 20)
                                : QRectF(right - first.badge, inner.top() + (firstRow - 20) / 2.0, first.badge, 20);
        QPainterPath shape;
        shape.addRoundedRect(pill, 10, 10);
        p->fillPath(shape, plaza::tone::background(PlazaTone::destructive).current());
        p->setFont(badge);
        p->setPen(plaza::tone::foreground(PlazaTone::destructive).current());
        p->drawText(pill, Qt::AlignCenter, s.status);
        // The name ends 8 before a badge beside it, the room clientRow() took off before wrapping.
        if (!first.badgeBelow) right = pill.left() - 8;
    }
    p->setFont(clientFont());
    p->setPen(PlazaTokens::foreground.current());
    for (const QString& name : first.lines) {
        p->drawText(QRectF(nameLeft, nameTop, std::max<qreal>(0, right - nameLeft), nameLine), Qt::AlignVCenter | Qt::AlignLeft,
                    name);
        nameTop += nameLine;
    }

    // Row 2: the title.
    qreal y = inner.top() + firstRow + kGap;
    const QStringList lines = titleLines(s.title, inner.width());
    const qreal lineHeight = QFontMetricsF(titleFont()).lineSpacing();
    p->setFont(titleFont());
    for (const QString& line : lines) {
        p->drawText(QRectF(inner.left(), y, inner.width(), lineHeight), Qt::AlignVCenter | Qt::AlignLeft, line);
        y += lineHeight;
    }
    // Keeps the footer at the height sizeHint() reserved when there is no title to draw.
    if (lines.isEmpty()) y += lineHeight;
    y += kGap;

    // Row 3: type, date, value.
    const QColor muted = PlazaTokens::mutedForeground.current();
    QList<FooterPiece> footer;
    footerIn(s, inner.width(), &footer);
    for (const FooterPiece& piece : footer) {
        const QRectF at = piece.rect.translated(inner.left(), y);
        qreal left = at.left();
        // Wrapped lines after the first carry no symbol, and their rectangle already starts under
        // the text, so they are not moved again.
        if (!piece.symbol.isEmpty()) {
            PlazaIcons::paint(p, QRectF(left, at.center().y() - 6, 12, 12), piece.symbol, muted);
            left += kSymbolRoom;
        }
        const bool value = piece.part == FooterPiece::Part::value;
        // The fonts the widths were measured with; another font here would no longer fit the
        // rectangles.
        p->setFont(value ? measures().value : measures().meta);
        p->setPen(value ? PlazaTokens::foreground.current() : muted);
        // The value keeps to the trailing edge, the other texts start after their symbols.
        p->drawText(QRectF(left, at.top(), at.right() - left, at.height()),
                    Qt::AlignVCenter | (value ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine | Qt::TextDontClip, piece.text);
    }
    p->restore();
}

// ---- column

NativeDocumentsBoardColumn::NativeDocumentsBoardColumn(PlazaDocumentStage stage, PlazaDocumentCardDelegate* delegate,
                                                       QWidget* parent)
    : QWidget(parent), m_stage(stage), m_model(new PlazaDocumentCardModel(this)), m_list(new CardList(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);

    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(6, 4, 6, 0);
    row->setSpacing(6);
    // An empty widget that merely holds the dot's place in the header's layout; the column finds
    // it by its object name and paints a circle where it lies.
    auto* dot = new QWidget(header);
    dot->setFixedSize(7, 7);
    dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleHidden(dot);
    const PlazaTone tone = PlazaDocumentRules::stageTone(stage);
    auto* name = new PlazaLabel(PlazaDocumentRules::stageName(stage), PlazaTokens::Typeface::system(13, QFont::DemiBold),
                                PlazaTokens::foreground, header);
    name->setHeading(true);
    QFont countFont = PlazaTokens::Typeface::system(11, QFont::Medium);
    m_count = new PlazaLabel(QStringLiteral("0"), countFont, PlazaTokens::mutedForeground, header);
    m_count->setAlignment(Qt::AlignCenter);
    m_count->setFixedHeight(18);
    m_count->setContentsMargins(7, 0, 7, 0);
    m_count->setObjectName(QStringLiteral("count"));
    row->addWidget(dot, 0, Qt::AlignVCenter);
    row->addWidget(name);
    row->addWidget(m_count);
    row->addStretch(1);
    layout->addWidget(header);
    // The dot and the count capsule are painted by the column (see paintEvent).
    dot->setProperty("plazaTone", int(tone));
    dot->setObjectName(QStringLiteral("dot"));

    m_list->setModel(m_model);
    // The view does not take ownership of a delegate, so one can serve several columns; it has to
    // outlive them.
    m_list->setItemDelegate(delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Cards differ in height, and scrolling by whole items would jump by uneven steps.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setUniformItemSizes(false);
    m_list->setSpacing(0);
    // Without tracking, the hover state that paint() lifts a card for would not follow a mouse
    // with no button held.
    m_list->setMouseTracking(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->setContentsMargins(2, 3, 2, 3);
    m_list->setAccessibleName(PlazaDocumentRules::stageName(stage) + QStringLiteral(" cards"));
    layout->addWidget(m_list, 1);

    m_empty = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(0, 24, 0, 24);
    emptyLayout->setSpacing(6);
    auto* tray = new PlazaSymbolView(QStringLiteral("tray"), 18, PlazaTokens::faint, m_empty);
    auto* text = new PlazaLabel(QStringLiteral("Drag a card here"), PlazaTokens::Typeface::system(12), PlazaTokens::faint, m_empty);
    text->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(tray, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(text, 0, Qt::AlignHCenter);
    layout->addWidget(m_empty);
    layout->addStretch(0);

    auto open = [this](const QModelIndex& index) {
        // The id is read at the moment of opening, so the receiver does not depend on rows that a
        // later setCards() may reorder.
        if (index.isValid()) emit openRequested(index.data(PlazaDocumentCardModel::IdRole).toString());
    };
    connect(m_list, &QListView::clicked, this, open);
    connect(m_list, &QListView::activated, this, open);
    // The column's own painting reads the tokens' current colours, so a change of appearance needs
    // just a repaint.
    onThemeChange(this, [this] { update(); });
    // Comes last because it touches the count, the list, the empty notice and the layout, which
    // all have to exist by now. It starts the column in its empty state.
    setCards(QList<PlazaDocumentCard>(), {});
}

void NativeDocumentsBoardColumn::setCards(QList<PlazaDocumentCard> items, QList<qsizetype> rows) {
    // Counted before the rows are moved into the model, after which the list must not be read.
    const qsizetype n = rows.size();
    m_model->setCards(std::move(items), std::move(rows));
    m_count->setText(QString::number(n));
    // The list and the empty notice take turns: one of them is shown, depending on whether there
    // are cards. An empty list also gives up its focus policy, so the Tab key does not stop at it.
    m_list->setVisible(n > 0);
    m_empty->setVisible(n == 0);
    m_list->setFocusPolicy(n > 0 ? Qt::StrongFocus : Qt::NoFocus);
    const QString name = PlazaDocumentRules::stageName(m_stage) + QStringLiteral(", ") + QString::number(n) +
                         (n == 1 ? QStringLiteral(" document") : QStringLiteral(" documents"));
    setAccessibleName(name);
    m_list->setAccessibleName(name);
    layout()->invalidate();
}

void NativeDocumentsBoardColumn::paintEvent(QPaintEvent*) {
    // A widget paints before its children, so the well, the dot and the capsule lie beneath the
    // labels and cards. The list's transparent background lets the well show through.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor well = PlazaTokens::muted.current();
    well.setAlphaF(0.45f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 14, 14);
    p.fillPath(shape, well);
    if (auto* dot = findChild<QWidget*>(QStringLiteral("dot"))) {
        // The dot sits inside the header, so its position is mapped into the column's coordinates
        // before painting.
        const QRectF r(dot->mapTo(this, QPoint(0, 0)), dot->size());
        p.setPen(Qt::NoPen);
        p.setBrush(plaza::tone::foreground(PlazaDocumentRules::stageTone(m_stage)).current());
        p.drawEllipse(r);
    }
    // Follows the count label's size, so it widens with the number; half its height as radius
    // gives round ends, 9 for the label's 18.
    const QRectF capsule(m_count->mapTo(this, QPoint(0, 0)), m_count->size());
    QColor bg = PlazaTokens::background.current();
    bg.setAlphaF(0.7f);
    QPainterPath pill;
    pill.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    p.fillPath(pill, bg);
}

// ---- board

NativeDocumentsBoard::NativeDocumentsBoard(QWidget* parent)
    : QWidget(parent), m_delegate(new PlazaDocumentCardDelegate(this)), m_scroll(new QScrollArea(this)) {
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    styleScrollBars(m_scroll);
    // Made without a parent: the scroll area takes ownership in setWidget() below.
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(24, 0, 24, 24);
    m_rowLayout->setSpacing(12);
    for (PlazaDocumentStage stage : {PlazaDocumentStage::draft, PlazaDocumentStage::sent, PlazaDocumentStage::opened,
                                     PlazaDocumentStage::signed_}) {
        auto* column = new NativeDocumentsBoardColumn(stage, m_delegate, m_row);
        connect(column, &NativeDocumentsBoardColumn::openRequested, this, &NativeDocumentsBoard::openRequested);
        m_rowLayout->addWidget(column);
        m_columns.push_back(column);
    }
    // Takes up the width left over beyond the columns, which keeps them together at the left.
    m_rowLayout->addStretch(1);
    m_scroll->setWidget(m_row);
    layout->addWidget(m_scroll);

    // Not part of the layout: it floats over the scroll area, and layoutColumns() gives it its
    // place. Mouse events pass through it to the columns beneath.
    m_emptyText = new PlazaLabel({}, PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, this);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_emptyText->hide();
    layoutColumns();
}

void NativeDocumentsBoard::setColumns(const QList<PlazaDocumentCard>& items,
                                      const QList<QPair<PlazaDocumentStage, QList<qsizetype>>>& columns,
                                      const QString& emptyText, const QString& today) {
    // Goes first, so date labels worded for the previous day are gone before the columns measure
    // their new cards.
    m_delegate->setToday(today);
    for (NativeDocumentsBoardColumn* column : m_columns) {
        // Stays empty for a stage that `columns` does not mention, which clears that column; if a
        // stage comes twice, the later entry counts.
        QList<qsizetype> rows;
        for (const auto& [stage, list] : columns)
            if (stage == column->stage()) rows = list;
        // The columns receive the whole list; QList shares its data between copies, so just the
        // positions differ from column to column.
        column->setCards(items, std::move(rows));
    }
    m_emptyText->setText(emptyText);
    m_emptyText->setVisible(!emptyText.isEmpty());
    m_emptyText->raise();
    layoutColumns();
}

void NativeDocumentsBoard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutColumns();
}

void NativeDocumentsBoard::layoutColumns() {
    m_columnWidth = PlazaDocumentRules::columnWidth(width(), int(m_columns.size()));
    // A new fixed width resizes the card lists inside, which in turn has their cards wrapped and
    // measured again.
    for (NativeDocumentsBoardColumn* column : m_columns) column->setFixedWidth(m_columnWidth);
    // The notice keeps 24 free on both sides and is at most 480 wide: a board of 600 places it at
    // 60, one of 400 makes it 352 wide at 24. Below 48 the result is negative and is raised to 0
    // for the geometry.
    const int w = std::min(width() - 48, 480);
    m_emptyText->setGeometry((width() - w) / 2, height() / 2 - 30, std::max(0, w), 60);
}
