/*
 * Draws the money home from its model and turns presses into loads, month changes or an open
 * payment desk. The constructor builds the widgets once; after that the model's signals drive
 * them, a general change through refresh() and a month change through the shorter refreshLines().
 * Rows reach the screen through a flat list model whose delegate reads the Line structs directly,
 * with the row geometry shared between painting, tooltips and the list's fixed height. The first
 * showing starts a load, and closing the desk sheet starts another, so payments taken there
 * appear.
 */
#include "payments/money_home_view.h"

#include "design/badges.h"
#include "design/banners.h"
#include "design/buttons.h"
#include "design/grid_layout.h"
#include "design/icons.h"
#include "design/plain_text.h"
#include "design/widgets.h"
#include "money/money_text.h"
#include "money/money_views.h"
#include "payments/payments_parts.h"
#include "payments/payments_view.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolTip>

using Line = PlazaMoneyHome::ScheduleLine;

// The month's lines for the painted table.
class PlazaMoneyLinesModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    void setLines(QList<Line> lines) {
        // An unchanged list is left alone: a model reset makes the view drop its current row, and
        // refreshLines() calls this on model changes that may not touch the lines at all.
        if (lines == m_lines) return;
        beginResetModel();
        m_lines = std::move(lines);
        endResetModel();
    }
    const Line& at(int row) const { return m_lines.at(row); }
    // The list is flat, so a valid parent (a row) has no children and reports 0.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_lines.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_lines.size()) return {};
        const Line& l = m_lines.at(index.row());
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            // The row's spoken form, since the painted row carries no text of its own for
            // assistive tools. Parts are joined with commas in reading order: kind, date, title,
            // then the detail and "Scheduled" only where they apply, then the signed amount and
            // the running total. Nothing here is drawn; the delegate paints from at().
            QStringList parts{l.kind == Line::Kind::debit ? QStringLiteral("Debit") : QStringLiteral("Credit"),
                              l.date, l.title};
            if (!l.detail.isEmpty()) parts << l.detail;
            if (l.scheduled) parts << QStringLiteral("Scheduled");
            parts << plazaSignedMoneyText(l.cents) << QStringLiteral("Running total for the month ") + plazaMoneyText(l.running);
            return parts.join(QStringLiteral(", "));
        }
        if (role == Qt::ToolTipRole) return plaza::ui::plainToolTip(l.detail);
        return {};
    }

private:
    QList<Line> m_lines;
};

namespace {

// A row takes 64 + 6 = 70 pixels, the gap being part of the item and not view spacing. sizeHint(),
// paint(), helpEvent() and the list height in refreshLines() rely on these two values together.
constexpr int kRowHeight = 64;
constexpr int kRowGap = 6;

// One line: symbol, day, who and what, the Scheduled pill, the amount and the running total.
class LineDelegate : public QStyledItemDelegate {
public:
    explicit LineDelegate(PlazaMoneyLinesModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {400, kRowHeight + kRowGap}; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The view's row is used as the position in m_lines, so the view must show this model
        // directly; a sorting or filtering proxy between them would paint the wrong lines.
        const Line& l = m_model->at(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The card leaves the bottom 6 pixels of the item unpainted, which makes the gap between
        // rows.
        const QRectF card = QRectF(option.rect).adjusted(0, 0, 0, -kRowGap);
        plaza::ui::paintRoundedBox(p, card, 10, PlazaTokens::card.current(), PlazaTokens::input.current(), 1);
        if (option.state & QStyle::State_HasFocus) plaza::ui::paintFocusRing(p, card, 10);
        const bool debit = l.kind == Line::Kind::debit;
        const QColor tone = (debit ? PlazaTokens::destructive : PlazaTokens::success).current();
        // The columns are laid out inside this inset. For an item 800 wide starting at 0, it runs
        // from 12 to 788; the day starts at 40 and the title at 96, while the amount and running
        // total take the last 220 pixels.
        QRectF r = card.adjusted(12, 10, -12, -10);
        PlazaIcons::paint(p, QRectF(r.left(), r.center().y() - 9, 18, 18),
                          debit ? QStringLiteral("arrow.up.right.circle.fill") : QStringLiteral("arrow.down.left.circle.fill"),
                          tone);
        qreal x = r.left() + 28;
        const QFont small = PlazaTokens::Typeface::small();
        p->setFont(small);
        p->setPen(PlazaTokens::mutedForeground.current());
        // Keeps the last five characters of the date and swaps the dash, so "2025-03-14" is drawn
        // as "03/14".
        QString day = l.date.right(5);
        day.replace(u'-', u'/');
        p->drawText(QRectF(x, r.top(), 48, r.height()), Qt::AlignVCenter | Qt::AlignLeft, day);
        x += 56;
        const qreal amountWidth = 110;
        const qreal runningWidth = 110;
        // The right limit of the title, worked out from the right edge inwards: two money columns
        // of 110 and 8 of air. In the 800 wide item that is 788 - 228 = 560, which leaves the
        // title 464.
        qreal right = r.right() - runningWidth - amountWidth - 8;
        if (l.scheduled) {
            const QString pill = QStringLiteral("Scheduled");
            const QFont pf = PlazaTokens::Typeface::badge();
            const qreal w = QFontMetricsF(pf).horizontalAdvance(pill) + 16;
            const QRectF pr(right - w, r.center().y() - 10, w, 20);
            p->setPen(Qt::NoPen);
            p->setBrush(PlazaTokens::infoSoft.current());
            p->drawRoundedRect(pr, 10, 10);
            p->setFont(pf);
            p->setPen(PlazaTokens::info.current());
            p->drawText(pr, Qt::AlignCenter, pill);
            // The pill takes its room from the title: moving the limit to its left edge makes a
            // long title elide before it instead of running under it.
            right = pr.left() - 8;
        }
        // In a narrow window the fixed columns can pass each other and make right - x negative;
        // the width then stays at 0.
        const QRectF text(x, r.top(), qMax<qreal>(0, right - x), r.height());
        const QFont titleFont = PlazaTokens::Typeface::bodyStrong();
        p->setFont(titleFont);
        p->setPen(PlazaTokens::foreground.current());
        const QFontMetricsF tm(titleFont);
        // A title without a detail is centred in the row; with one it moves to the top so that the
        // detail can wrap in the height left below. That height is fixed, so a long detail is also
        // offered whole by the tooltip.
        const qreal titleTop = l.detail.isEmpty() ? text.center().y() - tm.height() / 2 : text.top();
        p->drawText(QRectF(text.left(), titleTop, text.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    tm.elidedText(l.title, Qt::ElideRight, text.width()));
        if (!l.detail.isEmpty()) {
            p->setFont(small);
            p->setPen(PlazaTokens::mutedForeground.current());
            p->drawText(QRectF(text.left(), titleTop + tm.height() + 2, text.width(), text.height() - tm.height() - 2),
                        Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, l.detail);
        }
        const QFont amount = plaza::payments::figures(14);
        p->setFont(amount);
        p->setPen(tone);
        p->drawText(QRectF(r.right() - runningWidth - amountWidth, r.top(), amountWidth, r.height()),
                    Qt::AlignRight | Qt::AlignVCenter, plazaSignedMoneyText(l.cents));
        p->setFont(plaza::payments::figures(13, QFont::Normal));
        p->setPen(PlazaTokens::mutedForeground.current());
        p->drawText(QRectF(r.right() - runningWidth, r.top(), runningWidth, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                    plazaMoneyText(l.running));
        p->restore();
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        const Line& l = m_model->at(index.row());
        // The same inset as in paint(), with the gap taken off the bottom as well because
        // option.rect is the whole item.
        const QRectF r = QRectF(option.rect).adjusted(12, 10, -12, -10 - kRowGap);
        // The 110 must match runningWidth in paint(). Only x is compared, so in an item 800 wide a
        // pointer beyond 678 gets the column's explanation, including over the right padding; the
        // detail's tooltip covers the rest of the row.
        if (event->pos().x() > r.right() - 110) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Running total for the month"), view);
            return true;
        }
        if (!l.detail.isEmpty()) {
            QToolTip::showText(event->globalPos(), plaza::ui::plainToolTip(l.detail), view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    PlazaMoneyLinesModel* m_model;
};

// A totals tile: a caption over a large figure, in the money card look.
QWidget* tile(const QString& caption) {
    auto* card = new PlazaMoneyCard(16);
    auto* v = new QVBoxLayout(card);
    v->setSpacing(4);
    v->addWidget(new PlazaLabel(caption, PlazaTokens::Typeface::small(), PlazaTokens::mutedForeground, card));
    auto* value = new PlazaLabel(QString(), plaza::payments::figures(22), PlazaTokens::foreground, card);
    // refreshLines() finds the figure by this name and uses the result without a null check, so
    // the two strings must change together.
    value->setObjectName(QStringLiteral("tileValue"));
    value->setSingleLine(0.6);
    v->addWidget(value);
    plaza::ui::setAccessibleCombined(card);
    return card;
}

}  // namespace

// The model is a member built before the body runs, so the title can already read its terminal
// line. The signals are connected only after the widgets they update exist, and the closing
// refresh() fills those widgets from the model's starting state.
NativeMoneyHome::NativeMoneyHome(PlazaAPI& api, std::function<void()> signedOut, std::function<QWidget*()> desk,
                                 const PlazaClock* clock, QWidget* parent)
    : QWidget(parent), m_model(api, std::move(signedOut), clock), m_desk(std::move(desk)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = nullptr;
    outer->addWidget(plaza::payments::page(this, &column, 1100));

    auto* header = new QHBoxLayout;
    m_title = new MoneyHomeTitle(QStringLiteral("Payments"), m_model.terminalLine());
    m_refresh = new PlazaButton(QStringLiteral("Refresh payments"), QStringLiteral("arrow.clockwise"),
                                {PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::icon});
    m_refresh->setToolTip(QStringLiteral("Refresh payments"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { startLoad(); });
    header->addWidget(m_title, 1);
    header->addWidget(m_refresh, 0, Qt::AlignTop);
    column->addLayout(header);

    m_error = new PlazaErrorBanner(QString(), [this] { startLoad(); });
    m_error->hide();
    column->addWidget(m_error);

    struct CardRow {
        const char* symbol;
        const char* title;
        const char* detail;
        const char* note;
        const char* hint;
    };
    // The order matters: refresh() addresses the first two cards by index to disable them. The
    // third has an empty note because no disabled state is set for it. The note goes to the card
    // itself, while the hint goes to the sheet that the card opens.
    const CardRow rows[] = {
        {"creditcard", "Payment terminal", "Take a one-time card payment for an open invoice.",
         "Card charging is off for this account.", "Pick an open invoice, then Charge card."},
        {"arrow.triangle.2.circlepath", "Recurring payment", "Take a payment and set the next charge date.",
         "The payment terminal is off.", "Open the Schedules tab, then New recurring charge."},
        {"calendar", "Payment schedule", "Credits and debits by month, with a running total.", "",
         "History lists every payment; Schedules lists recurring charges."},
    };
    // Three cards in a row, fewer columns in a narrow window.
    auto* cards = new PlazaGridLayout(200, 3);
    cards->setSpacing(16);
    for (const CardRow& row : rows) {
        auto* card = new MoneyHomeActionCard(QString::fromUtf8(row.symbol), QString::fromUtf8(row.title),
                                             QString::fromUtf8(row.detail), false, QString::fromUtf8(row.note));
        const QString hint = QString::fromUtf8(row.hint);
        // The hint is captured by value, since the loop's own string is gone by the time of a
        // click.
        connect(card, &QAbstractButton::clicked, this, [this, hint] { openDesk(hint); });
        cards->addWidget(card);
        m_cards.push_back(card);
    }
    column->addLayout(cards);

    auto* section = new QVBoxLayout;
    section->setSpacing(12);
    auto* sectionHead = new QHBoxLayout;
    auto* sectionTitle = new PlazaLabel(QStringLiteral("Payment schedule"), PlazaTokens::Typeface::system(17, QFont::DemiBold));
    sectionTitle->setHeading(true);
    m_months = new QComboBox;
    m_months->setAccessibleName(QStringLiteral("Month"));
    m_months->setMinimumWidth(180);
    plaza::ui::onThemeChange(m_months, [this] { m_months->setStyleSheet(plaza::ui::fieldStyleSheet()); });
    // activated fires for a choice by the user and not for setCurrentIndex(), so refresh() can
    // move the selection without calling back into selectMonth(). The month key travels as item
    // data; the visible text is only its title.
    connect(m_months, &QComboBox::activated, this,
            [this](int i) { m_model.selectMonth(m_months->itemData(i).toString()); });
    sectionHead->addWidget(sectionTitle, 1);
    sectionHead->addWidget(m_months);
    section->addLayout(sectionHead);

    m_body = new QStackedWidget;
    m_loadingPage = new PlazaLoadingState(QStringLiteral("Loading payments\u2026"));
    m_loadingPage->setFixedHeight(160);
    m_failedPage = new PlazaEmptyState(QStringLiteral("Payments could not load"), QStringLiteral("wifi.exclamationmark"),
                                       QStringLiteral("Check your connection, then retry."), QStringLiteral("Retry"),
                                       [this] { startLoad(); });
    m_tablePage = new QWidget;
    auto* table = new QVBoxLayout(m_tablePage);
    table->setContentsMargins(0, 0, 0, 0);
    table->setSpacing(12);
    auto* tiles = new PlazaGridLayout(170, 3);
    tiles->setSpacing(16);
    for (const QString& caption : {QStringLiteral("Credits"), QStringLiteral("Debits"), QStringLiteral("Net")}) {
        QWidget* t = tile(caption);
        tiles->addWidget(t);
        m_tiles.push_back(t);
    }
    table->addLayout(tiles);
    m_lines = new PlazaMoneyLinesModel(this);
    m_list = new QListView;
    m_list->setModel(m_lines);
    m_list->setItemDelegate(new LineDelegate(m_lines, m_list));
    m_list->setAccessibleName(QStringLiteral("Payment schedule"));
    m_list->setFrameShape(QFrame::NoFrame);
    // The list does not scroll by itself: refreshLines() gives it the height of all its rows, so
    // bars would have nothing to do.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Holds because sizeHint() returns one size for all rows. A hint that varied by row would also
    // break the height calculation in refreshLines().
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSpacing(0);
    plaza::ui::onThemeChange(m_list, [this] {
        // The 8 pixel padding, top and bottom, is the 16 that refreshLines() adds to the list's
        // height.
        m_list->setStyleSheet(QStringLiteral("QListView{background:%1;border-radius:12px;padding:8px;}")
                                  .arg(PlazaCardWell::fill.current().name(QColor::HexArgb)));
    });
    table->addWidget(m_list);
    m_emptyCard = new PlazaMoneyCard(16);
    m_emptyCard->setMinimumHeight(80);
    auto* emptyLayout = new QVBoxLayout(m_emptyCard);
    m_emptyText = new PlazaLabel(QString(), PlazaTokens::Typeface::system(13), PlazaTokens::mutedForeground, m_emptyCard);
    m_emptyText->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(m_emptyText);
    table->addWidget(m_emptyCard);
    m_body->addWidget(m_loadingPage);
    m_body->addWidget(m_failedPage);
    m_body->addWidget(m_tablePage);
    section->addWidget(m_body);
    column->addLayout(section);
    column->addStretch(1);

    connect(&m_model, &PlazaMoneyHomeModel::changed, this, [this] { refresh(); });
    connect(&m_model, &PlazaMoneyHomeModel::monthChanged, this, [this] {
        // The months on offer are unchanged here, so only the selection moves and the picker is
        // not rebuilt.
        m_months->setCurrentIndex(m_months->findData(m_model.month));
        refreshLines();
    });
    plaza::ui::onThemeChange(this, [this] { update(); });
    refresh();
}

// Gives a null pointer for an index outside the cards, not an assertion.
MoneyHomeActionCard* NativeMoneyHome::actionCard(int index) const { return m_cards.value(index); }

void NativeMoneyHome::startLoad() { m_model.load(); }  // never awaited: the model handles everything

void NativeMoneyHome::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later showings do not load again. setLoadOnShow(false) presets this flag, which turns off
    // only this automatic load; the refresh button and the retries still work.
    if (m_loadedOnce) return;
    m_loadedOnce = true;
    startLoad();
}

void NativeMoneyHome::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PlazaTokens::background.current());
}

void NativeMoneyHome::openDesk(const QString& hint) {
    // One sheet at a time: while one exists, further presses do nothing. m_sheet is a QPointer, so
    // it becomes null by itself when the sheet is destroyed and the next press can open a new one.
    if (m_sheet) return;
    QWidget* desk = m_desk ? m_desk() : nullptr;
    m_sheet = new MoneyHomeSheet(hint, desk, window());
    // While a write of the desk runs (a charge) the sheet stays, so the desk lives to show its
    // answer or to mark it unclear.
    if (auto* view = qobject_cast<NativePaymentsView*>(desk)) {
        // The sheet may ask after the desk has been destroyed; the guard then makes the answer
        // false and the sheet is no longer held. A desk of another type sets no such condition.
        QPointer<NativePaymentsView> guard(view);
        m_sheet->keepWhile([guard] { return guard && guard->desk().busy; });
    }
    connect(m_sheet, &MoneyHomeSheet::closed, this, [this] { startLoad(); });  // payments taken there show here
    m_sheet->show();
}

void NativeMoneyHome::refresh() {
    m_title->setSubtitle(m_model.terminalLine());
    m_refresh->setEnabled(!m_model.loading);
    m_error->setVisible(!m_model.error.isEmpty());
    m_error->setMessage(m_model.error);
    m_cards[0]->setDisabledState(m_model.terminalCardDisabled());
    m_cards[1]->setDisabledState(m_model.recurringCardDisabled());

    const QStringList months = m_model.months();
    QStringList current;
    for (int i = 0; i < m_months->count(); ++i) current << m_months->itemData(i).toString();
    // Rebuilt only when the month keys differ, since clearing the picker drops its selection and
    // items while a load may signal several times with the same months.
    if (current != months) {
        m_months->clear();
        for (const QString& m : months) m_months->addItem(PlazaMoneyHome::monthTitle(m), m);
    }
    // A month that is not in the list gives -1, which leaves the picker without a selection.
    m_months->setCurrentIndex(months.indexOf(m_model.month));
    m_months->setEnabled(!months.isEmpty());

    // One of the two lists is enough to show the table. With neither, a running load shows the
    // loading page and anything else the failed page with its retry.
    if (!m_model.ledger && !m_model.schedules) {
        m_body->setCurrentWidget(m_model.loading ? m_loadingPage : m_failedPage);
        return;
    }
    m_body->setCurrentWidget(m_tablePage);
    refreshLines();
}

// The month's totals and lines (a month change draws only these).
void NativeMoneyHome::refreshLines() {
    const QList<Line> lines = m_model.lines();
    // Totals come from the very list handed to the rows, so the tiles and the table agree and the
    // lines are asked for once.
    const PlazaMoneyHome::Totals totals = PlazaMoneyHome::totals(lines);
    const qint64 net = totals.net();
    const QString values[] = {plazaMoneyText(totals.credits), plazaMoneyText(totals.debits), plazaMoneyText(net)};
    // Only a net below zero takes the destructive colour: -200 cents does, while 0 and above stay
    // in the normal text colour.
    const PlazaColor colors[] = {PlazaTokens::success, PlazaTokens::destructive,
                                 net < 0 ? PlazaTokens::destructive : PlazaTokens::foreground};
    // Values and colours are matched to the tiles by position, so both arrays keep the
    // constructor's order: credits, debits, net.
    for (int i = 0; i < 3; ++i) {
        auto* value = m_tiles[i]->findChild<PlazaLabel*>(QStringLiteral("tileValue"));
        value->setText(values[i]);
        value->setColor(colors[i]);
    }
    m_lines->setLines(lines);
    m_list->setVisible(!lines.isEmpty());
    // Rows times 70 plus the style sheet's padding: three lines give 3 * 70 + 16 = 226. With no
    // lines the list is hidden and the card with the month's name stands in for it.
    m_list->setFixedHeight(int(lines.size()) * (kRowHeight + kRowGap) + 16);
    m_emptyCard->setVisible(lines.isEmpty());
    m_emptyText->setText(QStringLiteral("Nothing in or out in ") + PlazaMoneyHome::monthTitle(m_model.month) + u'.');
}
