/*
 * Draws keyed plan rows in a list view and reports selection and button presses by row key, so a
 * receiver need not hold an index across a change of rows. The model keeps stored rows and expands
 * one when it is read; the delegate reads it role by role and paints a section title, a rich row
 * or a plain one. Measuring and painting share fonts, paddings and pill geometry, which have to
 * change together. The list separates the current row, where the keyboard is, from the selected
 * one. Changes made by its own code run under m_applying, which holds back the selection signals,
 * while m_reported remembers the key last told.
 */
#include "work_plan/plan_list.h"

#include "design/icons.h"
#include "design/metrics.h"
#include "design/tokens.h"
#include "design/widgets.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace {

constexpr int kBodyLines = 3;
// The time column's width, its text set flush right against the bar. paintRich moves the text
// column on by this much plus the gaps and the bar.
constexpr qreal kLeadWidth = 84;
constexpr int kLeadRowHeight = 52;
// Space above the title and below the last line of a stacked row. stackedHeight counts it twice,
// and the pill and the title are placed from it, so the three move together.
constexpr qreal kStackPad = 10;

// `text` wrapped to `width` in at most `maxLines` lines; the last one cut with an ellipsis
// when more text follows.
QStringList wrapLines(const QString& text, const QFont& font, qreal width, int maxLines) {
    QStringList lines;
    // No lines means no block of text: callers then leave out its height and the gap after it.
    if (text.isEmpty() || width <= 0) return lines;
    QString flat = text;
    // QTextLayout breaks a line at a line separator, not at a newline. One character replaces one,
    // so the positions the layout returns still index `flat`.
    flat.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // With maxLines 3, text that wraps to five lines gives two whole lines here, then a third
        // made of everything left, ending in an ellipsis. A rest that fits the width stays uncut.
        if (lines.size() == maxLines - 1) {
            // The last line takes the rest, cut to the width.
            QString rest = flat.mid(line.textStart());
            rest.replace(QChar::LineSeparator, QLatin1Char(' '));
            lines.append(QFontMetricsF(font).elidedText(rest.trimmed(), Qt::ElideRight, width));
            break;
        }
        lines.append(flat.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

// Heights are measured and text is painted with these same three fonts. A font changed in one
// place alone would leave stacked rows too tall or cut off.
QFont titleFont() { return PlazaTokens::Typeface::bodyStrong(); }
QFont bodyFont() { return PlazaTokens::Typeface::body(); }
QFont subtitleFont() { return PlazaTokens::Typeface::small(); }

}  // namespace

// The display function goes through expanded(), so the title, subtitle, symbol and trailing text
// the base hands out come from the expanded row, as the roles answered in data() do.
PlazaPlanRowModel::PlazaPlanRowModel(QObject* parent) : PlazaRecordListModel<PlazaPlanRow>(parent) {
    setDisplay([this](const PlazaPlanRow& stored) {
        const PlazaPlanRow& r = expanded(stored);
        return PlazaListRow{r.title, r.subtitle, r.symbol, r.trailing};
    });
}

// Returns the stored row itself, or a reference into a cache of one row. The delegate asks many
// roles of the same row in turn, so one expansion serves them all. The reference holds until
// another row is expanded or the cache is forgotten: use it before reading a second row, or copy
// it as shown() does.
const PlazaPlanRow& PlazaPlanRowModel::expanded(const PlazaPlanRow& stored) const {
    // A negative source marks a row that is complete as stored; without an expander every row is
    // taken as stored.
    if (stored.source < 0 || !m_expand) return stored;
    // A row is drawn from its source and fingerprint alone (a changed source comes as a changed
    // fingerprint), so the same stored row expands to the same row.
    if (!m_last || !(m_last->first == stored)) m_last.emplace(stored, m_expand(stored));
    return m_last->second;
}

PlazaPlanRow PlazaPlanRowModel::shown(int row) const { return expanded(at(row)); }

QVariant PlazaPlanRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows().size()) return {};
    // These roles are the base's own: the key, and the texts it takes from the display function
    // set in the constructor.
    if (role == Qt::DisplayRole || role == KeyRole || role == SubtitleRole || role == SymbolRole || role == TrailingRole)
        return PlazaRecordListModel<PlazaPlanRow>::data(index, role);
    const PlazaPlanRow& r = expanded(at(index.row()));
    switch (role) {
    case ActionRole: return r.action;
    case ActionEnabledRole: return r.actionEnabled;
    case HeaderRole: return r.header;
    case WarnRole: return r.warn;
    case ActionMenuRole: return r.actionMenu;
    case StackedRole: return r.stacked;
    case BodyRole: return r.body;
    case LeadRole: return r.lead;
    case LeadDetailRole: return r.leadDetail;
    case Qt::AccessibleTextRole: {
        // A title "Today" with trailing "3" is read as "Today, 3 items", and with "1" as "Today, 1
        // item". Without a count the title stands alone.
        if (r.header) return r.trailing.isEmpty() ? r.title : r.title + QStringLiteral(", ") + r.trailing +
                                                                      (r.trailing == QLatin1String("1") ? QStringLiteral(" item") : QStringLiteral(" items"));
        // The parts are read in the order the eye meets them, time first, and empty ones are
        // skipped so no stray commas are spoken. A menu without a chosen word is read as "status
        // none", since its pill is still there to press.
        QStringList parts;
        for (const QString& p : {r.lead, r.leadDetail, r.title, r.body, r.subtitle, r.trailing})
            if (!p.isEmpty()) parts << p;
        if (r.actionMenu) parts << QStringLiteral("status ") + (r.action.isEmpty() ? QStringLiteral("none") : r.action);
        else if (!r.action.isEmpty()) parts << r.action;
        return parts.join(QStringLiteral(", "));
    }
    default: return PlazaRecordListModel<PlazaPlanRow>::data(index, role);
    }
}

// A section title is enabled but not selectable: the keyboard can stand on it, yet it does not
// become the selection. keepACurrentRow() and keyPressEvent() tell titles from rows by this flag.
Qt::ItemFlags PlazaPlanRowModel::flags(const QModelIndex& index) const {
    if (index.isValid() && index.row() < rows().size() && at(index.row()).header) return Qt::ItemIsEnabled;
    return PlazaRecordListModel<PlazaPlanRow>::flags(index);
}

// The pill is as wide as its word plus padding on both sides, and for a menu also a 12 wide
// chevron with a gap before it. A word 40 wide in a menu gives 40 + 12 + xs + 2 * l; a menu with
// no word drops the gap too. paintRich takes the same amounts off again to place the word.
QRectF PlazaPlanDelegate::actionRect(const QRectF& row, const QString& action, bool menu) {
    const QFont small = PlazaTokens::Typeface::small();
    const qreal chevron = menu ? 12 + (action.isEmpty() ? 0 : PlazaSpacing::xs) : 0;
    const qreal w = PlazaListDelegate::wordWidth(small, action) + chevron + 2 * PlazaSpacing::l;
    const qreal h = 24;
    return QRectF(row.right() - PlazaSpacing::m - w, row.center().y() - h / 2, w, h);
}

namespace {

// A menu counts without a word, because its chevron alone can be pressed.
bool hasAction(const QModelIndex& index) {
    return !index.data(PlazaPlanRowModel::ActionRole).toString().isEmpty() ||
           index.data(PlazaPlanRowModel::ActionMenuRole).toBool();
}

bool isRich(const QModelIndex& index) {
    return index.data(PlazaPlanRowModel::StackedRole).toBool() ||
           !index.data(PlazaPlanRowModel::LeadRole).toString().isEmpty();
}

// The pill of a row: centred, or at the top of a stacked row.
QRectF pillRect(const QRectF& row, const QModelIndex& index) {
    // paintRich, the click test in editorEvent(), actionPoint() and the text width of stacked rows
    // all take the pill from here, so moving it here moves them together.
    const QString action = index.data(PlazaPlanRowModel::ActionRole).toString();
    QRectF pill = PlazaPlanDelegate::actionRect(row, action, index.data(PlazaPlanRowModel::ActionMenuRole).toBool());
    // In a stacked row the pill keeps to the title's line however tall the body grows.
    if (index.data(PlazaPlanRowModel::StackedRole).toBool()) pill.moveTop(row.top() + kStackPad - 2);
    return pill;
}

// The width of a stacked row's text column in a row rectangle.
qreal stackedTextWidth(const QRectF& row, const QModelIndex& index) {
    // Takes off the end margin, the pill and the trailing text as paintRich does. If the two
    // differed, the body could wrap to more lines when painted than stackedHeight() made room for.
    qreal right = row.right() - PlazaSpacing::m;
    if (hasAction(index)) right = pillRect(row, index).left() - PlazaSpacing::l;
    const QString trailing = index.data(PlazaKeyedListModel::TrailingRole).toString();
    if (!trailing.isEmpty()) right -= PlazaListDelegate::wordWidth(subtitleFont(), trailing) + PlazaSpacing::m;
    return std::max<qreal>(0, right - (row.left() + PlazaSpacing::l));
}

}  // namespace

int PlazaPlanDelegate::stackedHeight(const QModelIndex& index, qreal width) {
    // Only the width matters: the height of 100 is a placeholder, as the text width depends on
    // horizontal positions alone.
    const QRectF row(0, 0, width, 100);
    // The same insets as paint() gives a row, so the text is wrapped to the width it will be drawn
    // in.
    const qreal textWidth = stackedTextWidth(row.adjusted(PlazaSpacing::xs, 1, -PlazaSpacing::xs, -1), index);
    const QStringList body = wrapLines(index.data(PlazaPlanRowModel::BodyRole).toString(), bodyFont(), textWidth, kBodyLines);
    // Padding, title, gap and subtitle are counted for every stacked row, with or without a
    // subtitle. The body adds its lines and one more gap, so two lines add 2 * lineSpacing + xs.
    qreal h = 2 * kStackPad + QFontMetricsF(titleFont()).height() + PlazaSpacing::xs +
              QFontMetricsF(subtitleFont()).height();
    if (!body.isEmpty()) h += body.size() * QFontMetricsF(bodyFont()).lineSpacing() + PlazaSpacing::xs;
    // Rounded up so that no fraction of a line is lost; the 2 gives back the one pixel the row is
    // inset by at the top and at the bottom.
    return int(std::ceil(h)) + 2;
}

// Works from both ends towards the middle: `x` moves right past the time column and its bar,
// `right` moves left past the pill and the trailing text, and the text column gets what is left
// between them. The order matters, since each step starts where the one before it stopped.
void PlazaPlanDelegate::paintRich(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    using R = PlazaPlanRowModel;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF row = QRectF(option.rect).adjusted(PlazaSpacing::xs, 1, -PlazaSpacing::xs, -1);
    const bool selected = option.state & QStyle::State_Selected;
    if (selected || (option.state & QStyle::State_MouseOver)) {
        QPainterPath shape;
        shape.addRoundedRect(row, PlazaRadius::control, PlazaRadius::control);
        // Selection wins over hover when a row has both.
        p->fillPath(shape, (selected ? PlazaTokens::selectedRow : PlazaTokens::muted).current());
    }
    const bool stacked = index.data(R::StackedRole).toBool();
    qreal x = row.left() + PlazaSpacing::l;
    // The time column and its bar.
    const QString lead = index.data(R::LeadRole).toString();
    if (!lead.isEmpty()) {
        const QFont day = PlazaTokens::Typeface::system(11, QFont::DemiBold);
        const QFont time = PlazaTokens::Typeface::system(12);
        const qreal dayH = QFontMetricsF(day).height(), timeH = QFontMetricsF(time).height();
        // The two lines are centred as one block: heights of 14 and 16 start 15 above the row's
        // middle.
        const qreal top = row.center().y() - (dayH + timeH) / 2;
        p->setFont(day);
        p->setPen(PlazaTokens::primary.current());
        drawLine(p, QRectF(x, top, kLeadWidth, dayH), Qt::AlignRight | Qt::AlignVCenter, lead, day);
        p->setFont(time);
        p->setPen(PlazaTokens::mutedForeground.current());
        drawLine(p, QRectF(x, top + dayH, kLeadWidth, timeH), Qt::AlignRight | Qt::AlignVCenter,
                 index.data(R::LeadDetailRole).toString(), time);
        x += kLeadWidth + PlazaSpacing::l;
        QPainterPath bar;
        bar.addRoundedRect(QRectF(x, row.center().y() - 16, 3, 32), 2, 2);
        p->fillPath(bar, PlazaTokens::primary.current());
        x += 3 + PlazaSpacing::l;
    }
    // The pill and the trailing text at the end.
    qreal right = row.right() - PlazaSpacing::m;
    if (hasAction(index)) {
        const QRectF pill = pillRect(row, index);
        const QString action = index.data(R::ActionRole).toString();
        const bool menu = index.data(R::ActionMenuRole).toBool();
        const bool enabled = index.data(R::ActionEnabledRole).toBool();
        QPainterPath path;
        path.addRoundedRect(pill, PlazaRadius::small, PlazaRadius::small);
        p->fillPath(path, PlazaTokens::card.current());
        p->setPen(QPen(PlazaTokens::border.current(), 1));
        p->drawPath(path);
        const QColor ink = (enabled ? PlazaTokens::foreground : PlazaTokens::mutedForeground).current();
        QRectF text = pill.adjusted(PlazaSpacing::l, 0, -PlazaSpacing::l, 0);
        if (menu) {
            PlazaIcons::paint(p, QRectF(text.right() - 12, pill.center().y() - 6, 12, 12), QStringLiteral("chevron.down"), ink);
            // Leaves the word the space before the chevron, by the same 12 and gap that
            // actionRect() added for it.
            text.setRight(text.right() - 12 - (action.isEmpty() ? 0 : PlazaSpacing::xs));
        }
        p->setFont(subtitleFont());
        p->setPen(ink);
        p->drawText(text, Qt::AlignCenter, action);
        right = pill.left() - PlazaSpacing::l;
    }
    const QString trailing = index.data(PlazaKeyedListModel::TrailingRole).toString();
    if (!trailing.isEmpty()) {
        p->setFont(subtitleFont());
        p->setPen(PlazaTokens::mutedForeground.current());
        // In a stacked row the trailing text stands on the title's line; elsewhere it is centred
        // in the row's height.
        const QRectF at = stacked ? QRectF(x, row.top() + kStackPad, std::max<qreal>(0, right - x), QFontMetricsF(titleFont()).height())
                                  : QRectF(x, row.top(), std::max<qreal>(0, right - x), row.height());
        const qreal w = drawAtRight(p, at, Qt::AlignVCenter, trailing);
        // The width actually drawn is taken off, so the title is cut before it reaches the
        // trailing text.
        right -= w + PlazaSpacing::m;
    }
    // The text column: title, the block of text, the subtitle.
    const qreal width = std::max<qreal>(0, right - x);
    const QString title = index.data(Qt::DisplayRole).toString();
    const QString subtitle = index.data(PlazaKeyedListModel::SubtitleRole).toString();
    const QString symbol = index.data(PlazaKeyedListModel::SymbolRole).toString();
    const QFontMetricsF titleMetrics(titleFont()), bodyMetrics(bodyFont()), subtitleMetrics(subtitleFont());
    const QStringList body = stacked ? wrapLines(index.data(R::BodyRole).toString(), bodyFont(), width, kBodyLines) : QStringList();
    qreal y;
    if (stacked) {
        y = row.top() + kStackPad;
    } else {
        // The block to centre is the title, and with a subtitle one pixel and its line as well.
        // The same one pixel is added to `y` after the title is drawn.
        const qreal h = titleMetrics.height() + (subtitle.isEmpty() ? 0 : 1 + subtitleMetrics.height());
        y = row.center().y() - h / 2;
    }
    p->setFont(titleFont());
    p->setPen(PlazaTokens::foreground.current());
    drawLine(p, QRectF(x, y, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, title, titleFont());
    y += titleMetrics.height() + (stacked ? PlazaSpacing::xs : 1);
    if (!body.isEmpty()) {
        QColor ink = PlazaTokens::foreground.current();
        ink.setAlphaF(0.85f);
        p->setFont(bodyFont());
        p->setPen(ink);
        for (const QString& line : body) {
            p->drawText(QRectF(x, y, width, bodyMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += bodyMetrics.lineSpacing();
        }
        y += PlazaSpacing::xs;
    }
    if (!subtitle.isEmpty()) {
        qreal sx = x;
        // A symbol beside the subtitle (an event's place).
        if (!lead.isEmpty() && !symbol.isEmpty()) {
            PlazaIcons::paint(p, QRectF(sx, y + (subtitleMetrics.height() - 12) / 2, 12, 12), symbol,
                              PlazaTokens::mutedForeground.current());
            sx += 12 + PlazaSpacing::xs;
        }
        p->setFont(subtitleFont());
        p->setPen(PlazaTokens::mutedForeground.current());
        // The symbol moves the start only: the subtitle still ends where the text column ends.
        const qreal sw = std::max<qreal>(0, x + width - sx);
        drawLine(p, QRectF(sx, y, sw, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, subtitle, subtitleFont());
    }
    // Drawn last, over the fill and the text. The inset of 1 keeps the whole of the 2 wide pen
    // inside the row.
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(PlazaTokens::primary.current(), 2));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(row.adjusted(1, 1, -1, -1), PlazaRadius::control, PlazaRadius::control);
    }
    p->restore();
}

// Tries a section title first, then a rich row, and leaves the rest to the base with room kept for
// the pill. A title returns before any selection or hover fill is drawn.
void PlazaPlanDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.data(PlazaPlanRowModel::HeaderRole).toBool()) {
        p->save();
        // A section title, or the quiet line of an empty section.
        const bool quiet = index.data(PlazaKeyedListModel::KeyRole).toString().startsWith(QLatin1String("#none-"));
        QFont f = quiet ? PlazaTokens::Typeface::body() : PlazaTokens::Typeface::small();
        if (!quiet) f.setWeight(QFont::DemiBold);
        p->setFont(f);
        p->setPen(PlazaTokens::mutedForeground.current());
        // A section title is pushed down by its top inset, which sets it off from the rows above
        // it; the quiet line stays centred.
        const QRectF r = QRectF(option.rect).adjusted(PlazaSpacing::l, quiet ? 0 : PlazaSpacing::l, -PlazaSpacing::l, 0);
        QString text = index.data(Qt::DisplayRole).toString();
        const QString count = index.data(PlazaKeyedListModel::TrailingRole).toString();
        QRectF drawn;
        // `drawn` receives the rectangle the title really took, and the badge is placed after it.
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text, &drawn);
        if (!count.isEmpty()) {
            const qreal x = r.left() + drawn.width() + PlazaSpacing::s;
            const qreal w = wordWidth(f, count) + 12;
            // At least 18 wide, so with a radius of 9 a short count sits in a circle: a count 5
            // wide asks for 17 and gets 18, one 14 wide gets 26 and becomes a pill.
            const QRectF badge(x, r.center().y() - 9, std::max<qreal>(18, w), 18);
            QPainterPath path;
            path.addRoundedRect(badge, 9, 9);
            p->setRenderHint(QPainter::Antialiasing);
            const bool warn = index.data(PlazaPlanRowModel::WarnRole).toBool();
            p->fillPath(path, (warn ? PlazaTokens::warning : PlazaTokens::mutedForeground).current());
            p->setPen(PlazaTokens::primaryForeground.current());
            p->drawText(badge, Qt::AlignCenter, count);
        }
        // The list's current row shows the keyboard focus, a section title too.
        if (option.state & QStyle::State_HasFocus)
            plaza::ui::paintFocusRing(p, QRectF(option.rect).adjusted(PlazaSpacing::xs, 1, -PlazaSpacing::xs, -1), PlazaRadius::control);
        p->restore();
        return;
    }
    if (isRich(index)) {
        paintRich(p, option, index);
        return;
    }
    const QString action = index.data(PlazaPlanRowModel::ActionRole).toString();
    QStyleOptionViewItem narrowed = option;
    const QRectF row = QRectF(option.rect).adjusted(PlazaSpacing::xs, 1, -PlazaSpacing::xs, -1);
    QRectF pill;
    if (!action.isEmpty()) {
        pill = actionRect(row, action);
        // The base lays out its text in this narrower rectangle and so stops short of the pill.
        narrowed.rect.setRight(int(pill.left()) - PlazaSpacing::xs);
        // The keyboard's ring goes round the whole row, its button included (drawn below).
        narrowed.state &= ~QStyle::State_HasFocus;
    }
    // Selection and hover over the whole row; the base paints text into the narrowed rect.
    if (!action.isEmpty() && (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(row, PlazaRadius::control, PlazaRadius::control);
        p->fillPath(shape, ((option.state & QStyle::State_Selected) ? PlazaTokens::selectedRow : PlazaTokens::muted).current());
        p->restore();
        // The whole row is filled already; with these states left on, the base would be told to
        // show them again in the narrowed rectangle.
        narrowed.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
    }
    // The base paints first, then the pill and the focus ring go on top.
    PlazaListDelegate::paint(p, narrowed, index);
    if (action.isEmpty()) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool enabled = index.data(PlazaPlanRowModel::ActionEnabledRole).toBool();
    QPainterPath path;
    path.addRoundedRect(pill, PlazaRadius::small, PlazaRadius::small);
    p->fillPath(path, PlazaTokens::card.current());
    p->setPen(QPen(PlazaTokens::border.current(), 1));
    p->drawPath(path);
    p->setFont(PlazaTokens::Typeface::small());
    p->setPen((enabled ? PlazaTokens::foreground : PlazaTokens::mutedForeground).current());
    p->drawText(pill, Qt::AlignCenter, action);
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(PlazaTokens::primary.current(), 2));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(row.adjusted(1, 1, -1, -1), PlazaRadius::control, PlazaRadius::control);
    }
    p->restore();
}

QSize PlazaPlanDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // One height for every plain row, section titles included, so long lists lay out at once.
    // The width asked for stays small: the view gives every row its whole width, and a wider
    // hint would scroll sideways once a vertical scroll bar takes its room.
    const int width = 120;
    if (index.data(PlazaPlanRowModel::StackedRole).toBool()) {
        // A stacked row is as tall as its text wrapped to the width it is drawn in.
        int shown = option.rect.width();
        // The viewport's width counts before the option's rectangle, which is the fallback when
        // the widget is no item view.
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) shown = view->viewport()->width();
        // A list narrower than 120 is measured at 120, so a view without a real width yet does not
        // ask for absurdly tall rows. The width returned remains the small one.
        return {width, stackedHeight(index, std::max(shown, width))};
    }
    if (!index.data(PlazaPlanRowModel::LeadRole).toString().isEmpty()) return {width, kLeadRowHeight};
    return {width, 44};
}

bool PlazaPlanDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
    // Acts on release, and inside an enabled pill alone. Returning true ends the event here; a
    // release elsewhere in the row, or on a disabled pill, goes on to the base.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (hasAction(index) && index.data(PlazaPlanRowModel::ActionEnabledRole).toBool()) {
            const QRectF row = QRectF(option.rect).adjusted(PlazaSpacing::xs, 1, -PlazaSpacing::xs, -1);
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (pillRect(row, index).contains(mouse->position())) {
                emit actionClicked(index);
                return true;
            }
        }
    }
    return PlazaListDelegate::editorEvent(event, model, option, index);
}

PlazaPlanList::PlazaPlanList(const QString& accessibleName, QWidget* parent) : QListView(parent) {
    setModel(&m_model);
    setItemDelegate(&m_delegate);
    setAccessibleName(accessibleName);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Hover is painted, so the mouse has to be followed with no button down.
    setMouseTracking(true);
    // One size is taken for all rows, which keeps long lists quick. A list that mixes heights
    // needs setVariableHeights(true).
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    plaza::ui::styleScrollBars(this);
    viewport()->setAutoFillBackground(false);
    connect(&m_delegate, &PlazaPlanDelegate::actionClicked, this, [this](const QModelIndex& index) {
        emit actionTriggered(index.data(PlazaKeyedListModel::KeyRole).toString());
    });
    // A press or a key may select the row that is already current: the selection tells too.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // While the list's own code is at work nothing is emitted, yet m_reported is still brought
        // up to date, so a later report compares with the present state.
        if (!m_applying) emit selectionKeyChanged(selectedKey());
        m_reported = selectedKey();
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_applying) reportSelection();
    });
}

// Emits a key once: the current row and the selection can both change for one press. m_reported is
// set before the signal, so a receiver that leads back here finds the key already told.
void PlazaPlanList::reportSelection() {
    const std::optional<QString> key = selectedKey();
    if (key == m_reported) return;
    m_reported = key;
    emit selectionKeyChanged(key);
}

// Gives the keyboard a row to start from: the selected one, else the first selectable one, else
// the first row, as in a list of titles alone. With a title, A and B and nothing selected, A
// becomes current.
void PlazaPlanList::keepACurrentRow() {
    if (currentIndex().isValid() || m_model.rowCount() == 0) return;
    int row = -1;
    if (const auto selected = selectionModel()->selectedIndexes(); !selected.isEmpty()) row = selected.first().row();
    for (int r = 0; row < 0 && r < m_model.rowCount(); ++r)
        if (m_model.flags(m_model.index(r)) & Qt::ItemIsSelectable) row = r;
    if (row < 0) row = 0;
    m_applying = true;
    // NoUpdate moves the keyboard's place without selecting, so taking focus does not choose a row
    // for the user.
    selectionModel()->setCurrentIndex(m_model.index(row), QItemSelectionModel::NoUpdate);
    m_applying = false;
}

void PlazaPlanList::focusInEvent(QFocusEvent* event) {
    QListView::focusInEvent(event);
    // A row that left the list (done, moved away) took the current row with it.
    keepACurrentRow();
}

void PlazaPlanList::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    dropUnselectedCurrent();
}

void PlazaPlanList::dropUnselectedCurrent() {
    // A screen reader reads the current row as focused wherever the keyboard is: while the
    // list does not have it, only a selected row (which is what selectedKey() reads) stays
    // current, and a section title or an unselected row is current no more.
    if (hasFocus()) return;
    const QModelIndex current = selectionModel()->currentIndex();
    if (!current.isValid() || selectionModel()->isSelected(current)) return;
    m_applying = true;
    selectionModel()->clearCurrentIndex();
    m_applying = false;
}

void PlazaPlanList::setLaysOutInBatches(bool on) {
    // Remembered apart from the layout mode, because layOutWhole() switches the mode to a single
    // pass and setRows() has to know whether to go back to batches.
    m_batched = on;
    setBatchSize(100);
    setLayoutMode(on ? QListView::Batched : QListView::SinglePass);
}

// Finishes a layout in batches at once, since rows beyond the laid out batches have no position to
// scroll or move to. The mode stays a single pass until setRows() brings new rows, so further
// calls return straight away.
void PlazaPlanList::layOutWhole() {
    if (layoutMode() != QListView::Batched) return;
    setLayoutMode(QListView::SinglePass);
    doItemsLayout();
}

void PlazaPlanList::scrollTo(const QModelIndex& index, ScrollHint hint) {
    layOutWhole();
    QListView::scrollTo(index, hint);
}

void PlazaPlanList::setRows(QList<PlazaPlanRow> rows) {
    // New rows: the first batch of them before the first paint.
    if (m_batched && layoutMode() != QListView::Batched) setLayoutMode(QListView::Batched);
    // Replacing rows can move or drop the selection midway. Signals are held back, and the keys
    // before and after are compared at the end: a selection that keeps its key emits nothing, one
    // whose row is gone emits an empty key once.
    m_applying = true;
    const std::optional<QString> before = selectedKey();
    m_model.forgetExpanded();
    m_model.setRows(std::move(rows));
    // Forgotten a second time because a row read while the model was changing would have filled
    // the cache again.
    m_model.forgetExpanded();
    // selectedKey() needs a current row, so clearing it is enough for the key to read as empty.
    if (before && m_model.indexOf(*before) < 0) selectionModel()->clearCurrentIndex();
    m_applying = false;
    m_reported = selectedKey();
    if (selectedKey() != before) emit selectionKeyChanged(selectedKey());
    if (hasFocus()) keepACurrentRow();
    else dropUnselectedCurrent();
}

void PlazaPlanList::setOnPageMargins() {
    // A row is inset by 4 and its content by 8 more: with these 12 the rows' content stands on
    // the page's margin of 24, left and right, as the page's header does.
    setViewportMargins(kRowInset, 0, kRowInset, 0);
}

void PlazaPlanList::setVariableHeights(bool on) {
    setUniformItemSizes(!on);
    // A stacked row's height follows the viewport's width, so a resize has to lay the rows out
    // again.
    setResizeMode(on ? QListView::Adjust : QListView::Fixed);
}

// A row must be both current and selected to count; one the keyboard merely stands on gives no
// key.
std::optional<QString> PlazaPlanList::selectedKey() const {
    const QModelIndex current = selectionModel()->currentIndex();
    if (!current.isValid() || !selectionModel()->isSelected(current)) return std::nullopt;
    return current.data(PlazaKeyedListModel::KeyRole).toString();
}

// For selecting from code: no signal is emitted. An empty key, or one not in the list, clears both
// the selection and the current row.
void PlazaPlanList::selectKey(const std::optional<QString>& key) {
    if (selectedKey() == key) return;
    m_applying = true;
    const int row = key ? m_model.indexOf(*key) : -1;
    if (row < 0) {
        selectionModel()->clear();
    } else {
        const QModelIndex index = m_model.index(row);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    }
    m_applying = false;
    m_reported = selectedKey();
}

// The pill's lower left corner on the screen, where something can open under it. A key not in the
// list gives the list's own top left corner.
QPoint PlazaPlanList::actionPoint(const QString& key) const {
    const int row = m_model.indexOf(key);
    if (row < 0) return mapToGlobal(QPoint(0, 0));
    const QRect r = visualRect(m_model.index(row));
    const QRectF pill = pillRect(QRectF(r).adjusted(PlazaSpacing::xs, 1, -PlazaSpacing::xs, -1), m_model.index(row));
    // visualRect() answers in the viewport's coordinates, which the list's margins shift, so the
    // viewport does the mapping.
    return viewport()->mapToGlobal(pill.bottomLeft().toPoint());
}

void PlazaPlanList::keyPressEvent(QKeyEvent* event) {
    // Before any key is handled, so that a move such as End can reach rows not yet laid out.
    layOutWhole();
    const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    // Enter on the number pad carries the keypad modifier, which is let through; with Shift, Ctrl
    // or Alt the key goes to the base.
    if (press && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && (m_model.flags(current) & Qt::ItemIsSelectable)) {
            // As a press on the row: it is selected, then its action, if it may be pressed.
            const QString key = current.data(PlazaKeyedListModel::KeyRole).toString();
            selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
            reportSelection();
            // Receivers of the selection signal may have replaced the rows, so the row is looked
            // up again by the copied key. If it is gone, the lookup gives an invalid index and no
            // action is sent.
            const QModelIndex row = m_model.index(m_model.indexOf(key));
            if (row.isValid() && hasAction(row) && row.data(PlazaPlanRowModel::ActionEnabledRole).toBool())
                emit actionTriggered(key);
            event->accept();
            return;
        }
    }
    QListView::keyPressEvent(event);
}
