/*
 * Shows bookkeeping rows that open in place, and turns keys and clicks into toggles or action
 * signals. The model holds the rows and the set of open keys, the delegate paints from them, and
 * the view handles input. The view does not scroll: its fixed height follows the sum of its row
 * heights, and an enclosing scroll area moves it. A model reset or layout change measures every
 * row again, while an insertion adds only the new rows. Painting, measuring and hit testing share
 * the same constants and rectangle helpers, so a change to one must hold for the others.
 */
#include "books/books_list.h"

#include "books/books_text.h"
#include "design/tokens.h"
#include "design/widgets.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyledItemDelegate>

using namespace plaza::ui;

namespace {

constexpr int kBaseHeight = 34;
constexpr int kLineHeight = 22;
// A fixed width, so amounts with nothing to their right line up from row to row; opened lines use
// the same width.
constexpr int kAmountWidth = 125;
constexpr int kButtonHeight = 24;

QFont bodyFont() { return PlazaTokens::Typeface::body(); }
QFont smallFont() { return PlazaTokens::Typeface::small(); }

// Measured in the font paintButton draws with; the extra 20 leaves 10 pixels on each side of the
// centred title.
int buttonWidth(const QString& title) { return QFontMetrics(smallFont()).horizontalAdvance(title) + 20; }

// Where the row's button sits (empty rect: none).
QRect actionRect(const QRect& row, const NativeBooksRow& r) {
    // An empty rectangle contains no point, so the mouse handler can test it without asking
    // whether there is a button.
    if (r.action.isEmpty()) return {};
    const int w = buttonWidth(r.action);
    return QRect(row.right() - w - 4, row.top() + (kBaseHeight - kButtonHeight) / 2, w, kButtonHeight);
}

// Does not look at whether the row is open, so callers check that first. The 4 is the gap under
// the last line: with three lines the button starts 34 + 66 + 4 = 104 pixels below the row's top.
QRect innerActionRect(const QRect& row, const NativeBooksRow& r) {
    if (r.innerAction.isEmpty()) return {};
    const int top = row.top() + kBaseHeight + int(r.lines.size()) * kLineHeight + 4;
    return QRect(row.left() + 28, top, buttonWidth(r.innerAction), kButtonHeight);
}

QColor pillColor(PlazaPillTone tone) { return plaza::tone::foreground(plaza::tone::fromPill(tone)).current(); }
QColor pillFill(PlazaPillTone tone) { return plaza::tone::background(plaza::tone::fromPill(tone)).current(); }

void paintButton(QPainter* p, const QRect& r, const QString& title, bool enabled) {
    const QColor fill = PlazaTokens::secondary.current();
    const QColor stroke = PlazaTokens::border.current();
    paintRoundedBox(p, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 6, fill, stroke, 1);
    p->setFont(smallFont());
    QColor ink = PlazaTokens::secondaryForeground.current();
    if (!enabled) ink.setAlphaF(0.4);
    p->setPen(ink);
    p->drawText(r, Qt::AlignCenter, title);
}

// Reads whole rows from the model by row number instead of going through data(), whose display
// text is one joined sentence.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(NativeBooksListModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const NativeBooksRow* r = m_model->row(index.row());
        // The height depends on the open state, so the view has to lay its items out again after a
        // toggle; layoutChanged brings that about.
        return QSize(option.rect.width(), r ? NativeBooksList::rowHeight(*r, m_model->isOpen(r->key)) : kBaseHeight);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const NativeBooksRow* r = m_model->row(index.row());
        if (!r) return;
        // The painter is shared by the rows of one repaint, so its state is put back at the end.
        // The return for a missing row comes before this, which keeps save and restore paired.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        // The strip that is there whether the row is open or closed. The highlight and focus ring
        // cover only this strip, not the opened lines.
        const QRect base(row.left(), row.top(), row.width(), kBaseHeight);
        const bool focused = option.state & QStyle::State_HasFocus;
        const bool current = (option.state & QStyle::State_Selected) && option.widget && option.widget->hasFocus();
        if (current) paintRoundedBox(p, QRectF(base).adjusted(1, 1, -1, -1), 6, PlazaTokens::selectedRow.current(), Qt::transparent, 0);
        if (focused && option.widget && option.widget->hasFocus()) paintFocusRing(p, QRectF(base).adjusted(1, 1, -1, -1), 6);
        const QColor ink = PlazaTokens::foreground.current();
        const QColor muted = PlazaTokens::mutedForeground.current();
        int x = base.left() + 8;
        // Moves left as each trailing part is placed, so a part that is absent leaves no hole.
        // Starting at 692 with no button or note, an amount takes 125 + 10 and the pill then ends
        // at 557.
        int right = base.right() - 8;
        // Trailing: button (or note), amount, pill, trailing caption.
        const QRect button = actionRect(row, *r);
        if (!button.isEmpty()) {
            paintButton(p, button, r->action, r->actionEnabled);
            right = button.left() - 10;
        } else if (!r->note.isEmpty()) {
            p->setFont(smallFont());
            p->setPen(muted);
            const int w = QFontMetrics(smallFont()).horizontalAdvance(r->note) + 4;
            p->drawText(QRect(right - w, base.top(), w, kBaseHeight), Qt::AlignVCenter | Qt::AlignRight, r->note);
            right -= w + 10;
        }
        // An amount in cents is formatted and wins over the row's ready-made amount text.
        if (const QString amount = r->amountText(); !amount.isEmpty()) {
            p->setFont(bodyFont());
            p->setPen(ink);
            p->drawText(QRect(right - kAmountWidth, base.top(), kAmountWidth, kBaseHeight), Qt::AlignVCenter | Qt::AlignRight,
                        amount);
            right -= kAmountWidth + 10;
        }
        if (!r->pill.isEmpty()) {
            p->setFont(PlazaTokens::Typeface::badge());
            const int w = QFontMetrics(PlazaTokens::Typeface::badge()).horizontalAdvance(r->pill) + 16;
            const QRect pill(right - w, base.top() + (kBaseHeight - 20) / 2, w, 20);
            paintRoundedBox(p, pill, 10, pillFill(r->pillTone), Qt::transparent, 0);
            p->setPen(pillColor(r->pillTone));
            p->drawText(pill, Qt::AlignCenter, r->pill);
            right -= w + 10;
        }
        if (!r->trailing.isEmpty()) {
            p->setFont(smallFont());
            p->setPen(muted);
            // The caption may take at most half of what is left, so it cannot push the title out:
            // with 200 pixels between x and right it is elided at 100.
            const int w = std::min(QFontMetrics(smallFont()).horizontalAdvance(r->trailing) + 2, std::max(0, (right - x) / 2));
            p->drawText(QRect(right - w, base.top(), w, kBaseHeight), Qt::AlignVCenter | Qt::AlignRight,
                        QFontMetrics(smallFont()).elidedText(r->trailing, Qt::ElideRight, w));
            right -= w + 10;
        }
        // Leading: disclosure mark, date, title, detail.
        if (r->openable) {
            p->setPen(muted);
            p->setFont(smallFont());
            p->drawText(QRect(x, base.top(), 14, kBaseHeight), Qt::AlignCenter,
                        m_model->isOpen(r->key) ? QStringLiteral("\u25BE") : QStringLiteral("\u25B8"));
            x += 20;
        }
        if (!r->date.isEmpty()) {
            p->setFont(smallFont());
            p->setPen(muted);
            // One column for the days of a list: a short day takes the room of the widest month
            // and day, so the titles line up.
            const QFontMetrics fm(smallFont());
            const int w = std::max(fm.horizontalAdvance(r->date), fm.horizontalAdvance(QStringLiteral("Sep 30"))) + 4;
            p->drawText(QRect(x, base.top(), w, kBaseHeight), Qt::AlignVCenter | Qt::AlignLeft, r->date);
            x += w + 10;
        }
        const QFont titleFont = r->mono ? PlazaTokens::Typeface::mono() : bodyFont();
        const int detailWidth = r->detail.isEmpty() ? 0 : QFontMetrics(smallFont()).horizontalAdvance(r->detail) + 12;
        // The detail reserves its own width but at most a third of the space. With 300 pixels
        // left, a detail needing 150 reserves 100 and the title may use 200; one needing 60 leaves
        // the title 240.
        const int titleSpace = std::max(0, right - x - std::min(detailWidth, (right - x) / 3));
        p->setFont(titleFont);
        p->setPen(ink);
        const QString title = QFontMetrics(titleFont).elidedText(r->title, Qt::ElideRight, titleSpace);
        p->drawText(QRect(x, base.top(), titleSpace, kBaseHeight), Qt::AlignVCenter | Qt::AlignLeft, title);
        // Advances by the width of the elided title, not by titleSpace, so a short title hands its
        // unused room to the detail.
        x += QFontMetrics(titleFont).horizontalAdvance(title) + 12;
        if (!r->detail.isEmpty() && x < right) {
            p->setFont(smallFont());
            p->setPen(muted);
            p->drawText(QRect(x, base.top(), right - x, kBaseHeight), Qt::AlignVCenter | Qt::AlignLeft,
                        QFontMetrics(smallFont()).elidedText(r->detail, Qt::ElideRight, right - x));
        }
        // Opened content.
        if (m_model->isOpen(r->key)) {
            int y = base.bottom() + 1;
            p->setFont(smallFont());
            for (const NativeBooksRow::Line& l : r->lines) {
                // Indented 28 on the left and 8 on the right; the left edge matches the inner
                // button's.
                const QRect lr(row.left() + 28, y, row.width() - 36, kLineHeight);
                p->setPen(ink);
                p->drawText(lr.adjusted(0, 0, -kAmountWidth, 0), Qt::AlignVCenter | Qt::AlignLeft,
                            QFontMetrics(smallFont()).elidedText(l.left, Qt::ElideRight, lr.width() / 2));
                p->setPen(muted);
                // The left text is elided at half the line, and the detail starts 16 after it. In
                // a 700 pixel line, a 400 pixel text is cut to 350, the detail starts at 366 and
                // gets 700 - 366 - 125 - 8 = 201.
                const int lw = std::min(QFontMetrics(smallFont()).horizontalAdvance(l.left) + 16, lr.width() / 2 + 16);
                p->drawText(QRect(lr.left() + lw, y, lr.width() - lw - kAmountWidth - 8, kLineHeight),
                            Qt::AlignVCenter | Qt::AlignLeft,
                            QFontMetrics(smallFont()).elidedText(l.detail, Qt::ElideRight, lr.width() - lw - kAmountWidth - 8));
                p->setPen(ink);
                p->drawText(QRect(lr.right() - kAmountWidth, y, kAmountWidth, kLineHeight), Qt::AlignVCenter | Qt::AlignRight,
                            l.amount);
                y += kLineHeight;
            }
            const QRect inner = innerActionRect(row, *r);
            if (!inner.isEmpty()) paintButton(p, inner, r->innerAction, r->innerActionEnabled);
        }
        if (r->divider) {
            // The half pixel puts the one-pixel pen on the centre of the row's last pixel line; on
            // a whole coordinate, antialiasing would smear it over two.
            p->setPen(QPen(PlazaTokens::border.current(), 1));
            p->drawLine(QPointF(row.left() + 4, row.bottom() + 0.5), QPointF(row.right() - 4, row.bottom() + 0.5));
        }
        p->restore();
    }

private:
    // Not owned: the view is the parent of both the model and this delegate.
    NativeBooksListModel* m_model;
};

}  // namespace

// ---- Model ---------------------------------------------------------------------------------

QString NativeBooksRow::amountText() const { return cents ? plazaBooksMoney(*cents) : amount; }

// Open rows stay open across a replacement by key, and keys that are gone are dropped. Open rows
// that arrive without lines get them before the reset ends, because the end of the reset makes the
// view measure the rows and an open row's height counts its lines.
void NativeBooksListModel::setRows(QList<NativeBooksRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    QSet<QString> keys;
    for (const NativeBooksRow& r : m_rows) keys.insert(r.key);
    m_open.intersect(keys);
    if (m_lineSource)
        for (NativeBooksRow& r : m_rows)
            if (r.openable && r.lines.isEmpty() && m_open.contains(r.key)) r.lines = m_lineSource(r.key);
    endResetModel();
}

void NativeBooksListModel::appendRows(QList<NativeBooksRow> rows) {
    // With nothing to add, the last row number below would come before the first, which is not a
    // valid insertion.
    if (rows.isEmpty()) return;
    // Both ends are inclusive and taken before the rows are moved: adding 5 rows to 10 announces
    // 10 to 14.
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
    m_rows.append(std::move(rows));
    endInsertRows();
}

// Both functions are called for each row and must not be empty. Views are told only when some flag
// really changed, so calling this repeatedly with the same answers causes no repaint.
void NativeBooksListModel::setEnabled(const std::function<bool(const NativeBooksRow&)>& action,
                                      const std::function<bool(const NativeBooksRow&)>& inner) {
    bool any = false;
    for (NativeBooksRow& r : m_rows) {
        const bool a = action(r), i = inner(r);
        any = any || a != r.actionEnabled || i != r.innerActionEnabled;
        r.actionEnabled = a;
        r.innerActionEnabled = i;
    }
    if (any && !m_rows.isEmpty()) emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

// Reads the enabled flags, so it belongs after setEnabled. An enabled row loses its reason, and a
// disabled one whose key is not in the hash gets an empty one.
void NativeBooksListModel::setReasons(const QHash<QString, QString>& reasons) {
    bool any = false;
    for (NativeBooksRow& r : m_rows) {
        const QString why = r.actionEnabled ? QString() : reasons.value(r.key);
        any = any || why != r.actionReason;
        r.actionReason = why;
    }
    if (any && !m_rows.isEmpty()) emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

void NativeBooksListModel::toggle(int row) {
    if (row < 0 || row >= m_rows.size() || !m_rows[row].openable) return;
    NativeBooksRow& r = m_rows[row];
    // remove() reports whether the key was there, so a single call both closes an open row and
    // detects a closed one.
    if (!m_open.remove(r.key)) {
        m_open.insert(r.key);
        // Lines are fetched on first opening and kept after closing; an empty answer is asked for
        // again next time. This must come before the signal below, which makes the view measure
        // the row.
        if (r.lines.isEmpty() && m_lineSource) r.lines = m_lineSource(r.key);
    }
    emit layoutChanged();
}

QVariant NativeBooksListModel::data(const QModelIndex& index, int role) const {
    const NativeBooksRow* r = row(index.row());
    if (!r) return {};
    // One sentence for screen readers, without the empty parts. A row dated "Sep 30", titled
    // "Rent", with the action "Match" disabled for "No access" reads "Sep 30, Rent, Match
    // (unavailable: No access)".
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        QStringList parts;
        for (const QString& s : {r->date, r->title, r->detail, r->trailing, r->pill, r->amountText(), r->note})
            if (!s.isEmpty()) parts << s;
        if (!r->action.isEmpty())
            parts << (r->action + (r->actionEnabled ? QString()
                                   : r->actionReason.isEmpty() ? QStringLiteral(" (unavailable)")
                                                               : QStringLiteral(" (unavailable: ") + r->actionReason + u')'));
        if (r->openable && isOpen(r->key)) {
            for (const auto& l : r->lines) parts << (l.left + u' ' + l.detail + u' ' + l.amount);
            if (!r->innerAction.isEmpty()) parts << r->innerAction;
        }
        return parts.join(QStringLiteral(", "));
    }
    if (role == Qt::ToolTipRole && !r->action.isEmpty() && !r->actionEnabled && !r->actionReason.isEmpty())
        return r->action + QStringLiteral(" is unavailable: ") + r->actionReason;
    if (role == Qt::AccessibleDescriptionRole) {
        if (r->openable) return isOpen(r->key) ? QStringLiteral("Open. Space closes; Enter runs its action.") : QStringLiteral("Closed. Space opens.");
        if (!r->action.isEmpty()) return QStringLiteral("Enter: ") + r->action;
    }
    return {};
}

// ---- View ----------------------------------------------------------------------------------

NativeBooksList::NativeBooksList(const QString& accessibleName, QWidget* parent)
    : QListView(parent), m_model(new NativeBooksListModel(this)) {
    setModel(m_model);
    setItemDelegate(new RowDelegate(m_model, this));
    setAccessibleName(accessibleName);
    // Uniform sizes would let the view give each row the height of one, and open rows are taller.
    setUniformItemSizes(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_model, &QAbstractItemModel::modelReset, this, &NativeBooksList::fitHeight);
    // The page scrolls, not the list: keep the current row in the page's view.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        // Without focus the page stays put, so restoring the current row after a rebuild does not
        // move it while the user works elsewhere.
        if (!index.isValid() || !hasFocus()) return;
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                if (!area->widget()) return;
                const QRect r = visualRect(index);
                const QPoint at = mapTo(area->widget(), r.center());
                // The point is the row's centre and the vertical margin a full row height, so the
                // whole row comes into view and not just its middle.
                area->ensureVisible(at.x(), at.y(), 0, r.height());
                return;
            }
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &NativeBooksList::fitHeight);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        // New rows are counted as closed and only they are measured, so adding a page to a long
        // list does not walk the rows already there.
        for (int i = first; i <= last; ++i) m_height += rowHeight(*m_model->row(i), false);
        setFixedHeight(sizeHint().height());
        updateGeometry();
    });
}

// Must leave room for what innerActionRect places. With three lines an open row is 34 + 66 + 4 =
// 104 high, or 34 + 66 + 34 = 134 with an inner button, which ends at 128.
int NativeBooksList::rowHeight(const NativeBooksRow& row, bool open) {
    if (!open) return kBaseHeight;
    return kBaseHeight + int(row.lines.size()) * kLineHeight + (row.innerAction.isEmpty() ? 4 : kButtonHeight + 10);
}

void NativeBooksList::setRows(QList<NativeBooksRow> rows) {
    // The current row survives a rebuild by its key (focus and keyboard place stay).
    const NativeBooksRow* current = m_model->row(currentIndex().row());
    // A copy of the key, since the row it comes from is replaced by the next call, and the reset
    // also clears the current index.
    const QString key = current ? current->key : QString();
    m_model->setRows(std::move(rows));
    if (key.isEmpty()) return;
    for (int i = 0; i < m_model->rowCount(); ++i)
        if (m_model->row(i)->key == key) {
            setCurrentIndex(m_model->index(i));
            break;
        }
}
void NativeBooksList::appendRows(QList<NativeBooksRow> rows) { m_model->appendRows(std::move(rows)); }

// The cap stays below the largest height Qt allows a widget; closed rows reach it at about
// 470,000.
QSize NativeBooksList::sizeHint() const { return QSize(400, int(std::min<qint64>(m_height + 2, 16'000'000))); }

void NativeBooksList::fitHeight() {
    m_height = 0;
    for (const NativeBooksRow& r : m_model->rows()) m_height += rowHeight(r, m_model->isOpen(r.key));
    setFixedHeight(sizeHint().height());
    updateGeometry();
}

void NativeBooksList::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // A resize could leave the list scrolled within itself, and with no scroll bars or wheel
    // handling its first rows would be hard to reach.
    scrollToTop();
}

void NativeBooksList::wheelEvent(QWheelEvent* event) { event->ignore(); }  // the page scrolls

void NativeBooksList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const NativeBooksRow* r = current.isValid() ? m_model->row(current.row()) : nullptr;
    if (r) {
        const bool open = m_model->isOpen(r->key);
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter prefers the inner button of an open row, then the row's own action, then
            // toggling. A disabled button still uses up the key: Enter on an open row with a
            // disabled inner action does not fall through to the outer one.
            if (r->openable && open && !r->innerAction.isEmpty()) {
                if (r->innerActionEnabled) emit innerActionTriggered(r->key);
            } else if (!r->action.isEmpty()) {
                if (r->actionEnabled) emit actionTriggered(r->key);
            } else if (r->openable) {
                m_model->toggle(current.row());
            }
            return;
        case Qt::Key_Space:
            if (r->openable) m_model->toggle(current.row());
            return;
        // Right only opens and Left only closes; on a row already in that state the key is
        // consumed without effect.
        case Qt::Key_Right:
            if (r->openable && !open) m_model->toggle(current.row());
            return;
        case Qt::Key_Left:
            if (r->openable && open) m_model->toggle(current.row());
            return;
        default: break;
        }
    }
    // Tab leaves the list instead of moving within it.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        event->ignore();
        return;
    }
    QListView::keyPressEvent(event);
}

void NativeBooksList::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    const NativeBooksRow* r = index.isValid() ? m_model->row(index.row()) : nullptr;
    if (r && event->button() == Qt::LeftButton) {
        const QRect row = visualRect(index);
        const QPoint at = event->position().toPoint();
        // Tested before the toggle because the button lies inside the strip that toggles. A click
        // on a disabled button therefore does nothing, instead of opening the row.
        if (actionRect(row, *r).contains(at)) {
            if (r->actionEnabled) emit actionTriggered(r->key);
        } else if (m_model->isOpen(r->key) && innerActionRect(row, *r).contains(at)) {
            if (r->innerActionEnabled) emit innerActionTriggered(r->key);
        } else if (r->openable && at.y() < row.top() + kBaseHeight) {
            m_model->toggle(index.row());
        }
    }
    QListView::mouseReleaseEvent(event);
}
