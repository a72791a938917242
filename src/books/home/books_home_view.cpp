/*
 * Draws the bookkeeping pages from the model it owns and sends what the user does back to it. The
 * first show asks the model to load; a data or page change then rebuilds the current page from
 * scratch, while a search or filter change only refills the row lists in place. The search box,
 * the token field and two row lists outlive a rebuild, so they must be taken out of the old page
 * before it is cleared. Rebuilding also has to carry the keyboard focus and the scroll position
 * over. Helpers at the top turn model rows into list rows.
 */
#include "books/home/books_home_view.h"

#include "api/plaza_api.h"
#include "books/home/books_chart.h"
#include "books/home/books_rows.h"
#include "books/books_text.h"
#include "design/badges.h"
#include "design/banners.h"
#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/grid_layout.h"
#include "design/headers.h"
#include "design/icons.h"
#include "design/pane_parts.h"
#include "design/widgets.h"
#include "money/money_home.h"
#include "money/money_text.h"
#include "money/money_views.h"
#include "platform/platform.h"
#include "screenkit/deployment.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

using P = PlazaBooksPages;
using HomeModel = PlazaBooksHomeModel;

QFont callout() { return PlazaTokens::Typeface::system(13); }
QFont title3() { return PlazaTokens::Typeface::system(17, QFont::DemiBold); }
QFont caption() { return PlazaTokens::Typeface::small(); }

PlazaLabel* label(const QString& text, const QFont& font, const PlazaColor& color, QWidget* parent = nullptr) {
    auto* l = new PlazaLabel(text, font, color, parent);
    // Names, memos and error texts come from outside and may hold characters such as < or &. As
    // plain text they are shown as they are instead of being read as rich text markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

PlazaLabel* heading(const QString& text) {
    auto* l = label(text, title3(), PlazaTokens::foreground);
    l->setWordWrap(false);
    l->setHeading(true);
    return l;
}

// Cards side by side, each at least `least` wide, wrapping to fewer columns in a narrow window.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 16, int least = 190) {
    auto* w = new QWidget;
    // Three cards with the default sizes need 3 × 190 + 2 × 16 = 602 points to stand side by side;
    // below that the grid wraps them.
    auto* grid = new PlazaGridLayout(least, int(widgets.size()), w);
    grid->setSpacing(spacing);
    for (QWidget* c : widgets) grid->addWidget(c);
    return w;
}

// The singular is for exactly 1: plural(1, "invoice", "invoices") gives "1 invoice", while 0 gives
// "0 invoices". The number is not grouped.
QString plural(qint64 n, const QString& one, const QString& many) { return QString::number(n) + u' ' + (n == 1 ? one : many); }

// Turns one transaction into a list row, for the dashboard's recent activity and for the
// transactions page alike. The look follows the direction alone, and the subtitle is the source,
// followed by a dot and the detail when there is one.
PlazaBooksRow transactionRow(const P::Transaction& t) {
    PlazaBooksRow r;
    r.key = t.id;
    r.date = t.date;
    r.title = t.title;
    r.subtitle = t.detail.isEmpty() ? P::sourceText(t.source) : P::sourceText(t.source) + QStringLiteral(" \u00B7 ") + t.detail;
    // A paid or empty status gets no pill, so a pill marks the rows that need a second look:
    // Pending in the warning tone, any other status in the neutral one.
    if (!t.status.isEmpty() && t.status != QLatin1String("Paid")) {
        r.pill = t.status;
        r.pillTone = t.status == QLatin1String("Pending") ? PlazaPillTone::warn : PlazaPillTone::neutral;
    }
    switch (t.direction) {
    case P::Transaction::Direction::moneyIn:
        r.symbol = QStringLiteral("arrow.down.left.circle.fill");
        r.symbolColor = PlazaTokens::success;
        r.symbolLabel = QStringLiteral("Money in");
        r.amount = QStringLiteral("+") + plazaBooksMoney(t.cents);
        r.amountColor = PlazaTokens::success;
        break;
    case P::Transaction::Direction::moneyOut:
        r.symbol = QStringLiteral("arrow.up.right.circle.fill");
        r.symbolColor = PlazaTokens::destructive;
        r.symbolLabel = QStringLiteral("Money out");
        // The sign comes from the direction, not from the number. U+2212 is the true minus sign,
        // as wide as the plus of incoming money in most fonts, so the amounts line up better than
        // with a hyphen.
        r.amount = QString(QChar(0x2212)) + plazaBooksMoney(t.cents);
        r.amountColor = PlazaTokens::destructive;
        break;
    case P::Transaction::Direction::journal:
        r.symbol = QStringLiteral("book.closed.circle.fill");
        r.symbolColor = PlazaTokens::brand;
        r.symbolLabel = QStringLiteral("Journal entry");
        // A journal entry moves no money in or out by itself, so its amount has neither a sign nor
        // a direction's colour.
        r.amount = plazaBooksMoney(t.cents);
        r.amountColor = PlazaTokens::foreground;
        break;
    }
    return r;
}

PlazaBooksRow invoiceRow(const P::InvoiceRow& i) {
    PlazaBooksRow r;
    r.key = i.id;
    r.date = i.date;
    // The customer leads when known. Without one the invoice's own title takes the first line, and
    // it then stands in the subtitle too, so the row is never without a name as long as the
    // invoice has a title.
    r.title = i.customer.isEmpty() ? i.title : i.customer;
    r.subtitle = P::sourceText(i.source) + QStringLiteral(" \u00B7 ") + i.title;
    r.pill = i.status;
    // The open flag decides first: a closed invoice is good whatever its status says. Among the
    // open ones only the exact text "Card declined" is bad, so a change of that wording in the
    // model would turn the pill to the warning tone.
    r.pillTone = !i.open ? PlazaPillTone::good : (i.status == QLatin1String("Card declined") ? PlazaPillTone::bad : PlazaPillTone::warn);
    // An open invoice shows what is left to pay, a closed one its full amount. With an amount of
    // 50000 cents and 20000 remaining, the row shows 20000 cents while open and 50000 once closed.
    r.amount = plazaBooksMoney(i.open ? i.remaining : i.amount);
    return r;
}

PlazaBooksRow expenseRow(const P::ExpenseRow& e) {
    PlazaBooksRow r;
    r.key = e.id;
    r.date = e.date;
    r.title = e.title;
    r.subtitle = e.account;
    r.amount = plazaBooksMoney(e.cents);
    return r;
}

// The profit and loss table: its lines one under another with a divider between them, each
// line the month and four columns (income, expenses, profit, source). A column is as wide as its
// widest figure, never less than 72 points (56 for the source), and grows to 130 (100) where
// the card has room; the month column takes the rest, at least 90 points where there is room
// for that. A month shows its full title where that fits on one line, else its short title,
// wrapped where even that does not fit; the source column's words wrap too. The figures are
// never cut: in a card too narrow for the month beside them, each line's month stands above
// its figures.
class ReportTable : public QWidget {
public:
    static constexpr int kInset = 16;    // at the sides of a line
    static constexpr int kPadding = 12;  // above and below a line's texts
    static constexpr int kGap = 12;      // between the columns
    static constexpr int kMonthRoom = 90;
    static constexpr int kStackGap = 4;  // between a month above its figures and them

    // The height depends on the width, because a narrow table wraps words or puts the month above
    // its figures. The policy makes the surrounding layout ask heightForWidth() for it; without
    // that the lower lines could be cut off.
    explicit ReportTable(QWidget* parent = nullptr) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // The dividers are painted with the theme's current colour, so a theme change needs a
        // repaint. The labels take their colours as PlazaColor values.
        plaza::ui::onThemeChange(this, [this] { update(); });
    }

    // A line: the month text and its short form, the four column texts, and its look.
    void addLine(const QString& month, const QString& brief, const std::array<QString, 4>& texts, bool header, bool bold,
                 bool negative) {
        // Each line widens the measures shared by the whole table (m_need, m_most and the two
        // month widths), so the columns of all lines have the same edges. The measures only grow,
        // and no line is ever taken out. The row gets no place here: that happens in arrange() at
        // the next resize event, so add the lines before the table is laid out.
        Line line;
        line.full = month;
        line.brief = brief;
        line.row = new QWidget(this);
        if (header) {
            line.row->setAutoFillBackground(true);
            plaza::ui::onThemeChange(line.row, [row = line.row] {
                QPalette pal = row->palette();
                pal.setColor(QPalette::Window, PlazaTokens::muted.opacity(0.5).current());
                row->setPalette(pal);
            });
        }
        const QFont font = header ? PlazaTokens::Typeface::system(13, QFont::DemiBold)
                                  : PlazaTokens::Typeface::system(14, bold ? QFont::DemiBold : QFont::Normal);
        const PlazaColor color = header ? PlazaTokens::mutedForeground : PlazaTokens::foreground;
        line.month = label(month, font, color, line.row);
        line.month->setWordWrap(true);
        line.month->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // arrange() may put the short title in the label; the accessible name keeps the full one.
        line.month->setAccessibleName(month);
        // Only the third column, the profit, turns red for a negative line. The source column is
        // muted in every line.
        const PlazaColor colors[4] = {color, color, negative ? PlazaTokens::destructive : color, PlazaTokens::mutedForeground};
        for (int c = 0; c < 4; ++c) {
            auto* cell = label(texts[c], font, colors[c], line.row);
            cell->setWordWrap(c == kSource);
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line.cells[c] = cell;
            // Measured in this line's own font, since the header and the bold total can be wider
            // than a normal line with the same text.
            const int whole = plaza::ui::textWidth(font, texts[c]);
            m_most[c] = std::max(m_most[c], whole);
            // A figure needs its whole width, as it must not wrap. The source needs only its
            // longest word: a text 68 points wide whose words take 30 and 34 puts 34 into m_need
            // and 68 into m_most.
            m_need[c] = std::max(m_need[c], c == kSource ? widestWord(font, texts[c]) : whole);
        }
        m_monthNatural = std::max(m_monthNatural, plaza::ui::textWidth(font, month));
        // Taken from the short title, since that is what a narrow line falls back to, and from its
        // widest word, since it may wrap between words.
        m_monthLeast = std::max(m_monthLeast, widestWord(font, brief));
        plaza::ui::setAccessibleCombined(line.row, QAccessible::Row);
        m_lines.push_back(line);
        updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    // A dry run of the layout: with no divider list arrange() moves nothing and only returns the
    // height, so a layout may ask for many widths without disturbing what is on screen.
    int heightForWidth(int width) const override { return arrange(width, nullptr); }
    QSize sizeHint() const override {
        const std::array<int, 4> most = widest();
        // The month beside the figures with every column at its widest. With short figures and a
        // month title of 110 points that is 80 for insets and gaps + 3 × 130 + 100 + 110 = 680
        // points.
        const int width = sides(true) + most[0] + most[1] + most[2] + most[3] + std::max(kMonthRoom, m_monthNatural);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override {
        const std::array<int, 4> least = needs();
        // The narrowest form is the stacked one, so only the insets, three gaps and the least
        // column widths count: 68 + 3 × 72 + 56 = 340 points for short figures. The month is left
        // out because it then has a line to itself.
        const int width = sides(false) + least[0] + least[1] + least[2] + least[3];
        return {width, heightForWidth(width)};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The list is emptied first because arrange() only appends to it; otherwise the dividers
        // of the former width would still be painted.
        m_dividers.clear();
        arrange(width(), &m_dividers);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The rows are child widgets and cover the table, except for the one point arrange()
        // leaves free between two of them. The divider is painted into that gap, so it stays
        // visible above and below a filled header.
        for (const int y : m_dividers) p.fillRect(QRect(0, y, width(), 1), PlazaTokens::border.current());
    }

private:
    static constexpr int kSource = 3;
    // Both month titles are kept because the label holds only the one shown last, and arrange()
    // has to choose again at every width.
    struct Line {
        QWidget* row = nullptr;
        PlazaLabel* month = nullptr;
        std::array<PlazaLabel*, 4> cells{};
        QString full, brief;
    };
    static int widestWord(const QFont& font, const QString& text) {
        int widest = 0;
        // A text without words gives 0, such as the empty source of the total line, which then
        // sets no minimum of its own.
        for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) widest = std::max(widest, plaza::ui::textWidth(font, word));
        return widest;
    }
    // The room the insets and gaps take, with the month beside the figures or above them.
    static int sides(bool monthBeside) { return 2 * kInset + (monthBeside ? 4 : 3) * kGap; }
    // The narrowest each column may be, and what it grows to.
    std::array<int, 4> needs() const {
        // These floors hold even for an empty table, where m_need is still 0. A figure 95 points
        // wide raises its own column to 95 and leaves the others alone.
        return {std::max(72, m_need[0]), std::max(72, m_need[1]), std::max(72, m_need[2]), std::max(56, m_need[3])};
    }
    std::array<int, 4> widest() const {
        // The last figure of each pair is the growth limit, but a text wider than it raises the
        // limit. So widest() is never below needs(), which columns() relies on when it takes the
        // difference.
        return {std::max(130, m_most[0]), std::max(130, m_most[1]), std::max(130, m_most[2]), std::max(100, m_most[3])};
    }
    // The month beside the figures: when it has room for its widest word.
    bool monthBeside(int width) const {
        const std::array<int, 4> least = needs();
        // Counts with the least column widths, since columns() gives those out first. With short
        // figures and a widest month word of 60 points, the month stands beside them from 80 + 272
        // + 60 = 412 points on.
        return width - sides(true) - (least[0] + least[1] + least[2] + least[3]) >= m_monthLeast;
    }
    // The columns' widths in a table `width` wide: each what it needs, then the room the month
    // leaves over (beside them: above its 90 points) given out up to the widest.
    std::array<int, 4> columns(int width, bool beside) const {
        std::array<int, 4> w = needs();
        const std::array<int, 4> most = widest();
        // Can be negative: the month may stand beside the figures with less than its 90 points.
        // The columns then keep their least widths, and arrange() gives the month what is left.
        int extra = width - sides(beside) - (w[0] + w[1] + w[2] + w[3]) - (beside ? kMonthRoom : 0);
        // First the source's texts on one line, then the rest evenly.
        if (const int source = std::min(extra, m_most[kSource] - w[kSource]); source > 0) {
            // In a table 640 wide with the month beside, 640 - 80 - 272 - 90 leaves 198. A source
            // text 80 points wide takes 24 of them, growing from 56 to 80, and 174 go on to the
            // loop.
            w[kSource] += source;
            extra -= source;
        }
        // Shares the rest among the columns still below their limit. From 72, 72, 72, 80 and 174
        // left, the first round adds 43 three times but only 20 to the source, which reaches 100.
        // The 25 left go as 8 to each figure column, then 1 to the first: 124, 123, 123, 100. Room
        // that no column can take stays with the month.
        while (extra > 0) {
            int open = 0;
            for (int c = 0; c < 4; ++c) open += w[c] < most[c];
            if (open == 0) break;
            // At least 1, because the division gives 0 when fewer points than open columns are
            // left, and the loop would then never end.
            const int share = std::max(1, extra / open);
            for (int c = 0; c < 4 && extra > 0; ++c) {
                const int add = std::min({share, most[c] - w[c], extra});
                w[c] += add;
                extra -= add;
            }
        }
        return w;
    }
    // The height of a label's text `width` wide, as the label measures it.
    static int textHeight(const PlazaLabel* label, const QString& text, int width) {
        // The 2000 only gives the text room to wrap downwards; the height used is that of the text
        // itself. A width of 0 is raised to 1 so the rectangle stays valid. The alignment is the
        // label's own, to measure it the way it is drawn.
        return QFontMetrics(label->font())
            .boundingRect(QRect(0, 0, std::max(1, width), 2000), int(label->alignment()) | Qt::TextWordWrap, text)
            .height();
    }
    // Lays the lines out `width` wide and gives the height; places the rows and their texts
    // (and notes where the dividers go) when `dividers` is given.
    int arrange(int width, QList<int>* dividers) const {
        // Measuring and placing run through the same code, so the height promised by
        // heightForWidth() is the height the rows then take. Split them and a line could be cut or
        // leave a gap.
        const bool beside = monthBeside(width);
        const std::array<int, 4> w = columns(width, beside);
        const int figures = w[0] + w[1] + w[2] + w[3] + 3 * kGap;
        // Beside the figures the month gets all that the columns leave, which is more than 90
        // points once they have reached their limits: 800 - 80 - 490 = 230. Above them it has the
        // whole line inside the insets. Neither may go below 0 in a very small widget.
        const int month = beside ? std::max(0, width - sides(true) - (w[0] + w[1] + w[2] + w[3])) : std::max(0, width - 2 * kInset);
        int y = 0;
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const Line& line = m_lines.at(i);
            if (i > 0) {
                if (dividers) dividers->push_back(y);
                y += 1;
            }
            // Chosen for each line by itself: a short month name may stand in full next to a
            // longer one that had to give way to its short title. A header or total line passes
            // the same text for both.
            const QString& shown = plaza::ui::textWidth(line.month->font(), line.full) <= month ? line.full : line.brief;
            const int monthHeight = textHeight(line.month, shown, month);
            std::array<int, 4> cellHeight{};
            int cells = 0;
            for (int c = 0; c < 4; ++c) {
                // A figure is always one line high, while the source may have wrapped. Each cell
                // keeps its own height, and the tallest sets the height of the line.
                cellHeight[c] = c == kSource ? textHeight(line.cells[c], line.cells[c]->text(), w[c]) : line.cells[c]->fontMetrics().height();
                cells = std::max(cells, cellHeight[c]);
            }
            // For a month and figures of 18 points each, beside gives 18 + 24 = 42 points, and
            // stacked gives 18 + 4 + 18 + 24 = 64.
            const int inner = beside ? std::max(monthHeight, cells) : monthHeight + kStackGap + cells;
            const int height = inner + 2 * kPadding;
            if (dividers) {
                line.row->setGeometry(0, y, width, height);
                // Written only when it changes, as setting a label's text asks for a new layout,
                // and this runs inside one.
                if (line.month->text() != shown) line.month->setText(shown);
                // Beside the figures, centred on the line; above them, at its top.
                const int monthTop = beside ? (height - monthHeight) / 2 : kPadding;
                line.month->setGeometry(kInset, monthTop, month, monthHeight);
                const int cellsTop = beside ? (height - cells) / 2 : kPadding + monthHeight + kStackGap;
                // The figures are placed from the right edge, so they end at the same x in every
                // line. At width 640 with the columns 124, 123, 123, 100 they start at 640 - 16 -
                // 506 = 118, which is 12 points after the month ends at 106.
                int x = width - kInset - figures;
                for (int c = 0; c < 4; ++c) {
                    // Centres a cell within the tallest one. With a source of two lines (36)
                    // beside a figure of one (18), the figure moves 9 points down to the middle of
                    // the line.
                    line.cells[c]->setGeometry(x, cellsTop + (cells - cellHeight[c]) / 2, w[c], cellHeight[c]);
                    x += w[c] + kGap;
                }
            }
            y += height;
        }
        return y;
    }

    QList<Line> m_lines;
    // The column measures over all lines added so far: the least width each text can do with, and
    // the width at which it stands on one line.
    std::array<int, 4> m_need{};
    std::array<int, 4> m_most{};
    // The widest full month title and the widest word of the short ones. The first shapes only the
    // size hint; the second decides whether the month can stand beside the figures.
    int m_monthNatural = 0;
    int m_monthLeast = 0;
    QList<int> m_dividers;
};

}  // namespace

// The model is a child of the page and lives as long as it does. The lasting widgets are made
// first, then the signals are connected, then the first page is drawn; rebuildPage() uses all of
// these widgets, so it cannot run earlier. No load starts here, that waits for showEvent().
NativeBooksHome::NativeBooksHome(PlazaAPI& api, std::function<void()> signedOut, DeskBuilder desk, PlazaUrlOpener* urls,
                                 PlazaClock* clock, QWidget* parent)
    : QWidget(parent), m_model(new PlazaBooksHomeModel(api, std::move(signedOut), clock, this)), m_desk(std::move(desk)), m_urls(urls) {
    setObjectName(QStringLiteral("booksHome"));
    setAutoFillBackground(true);
    plaza::ui::onThemeChange(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, PlazaTokens::background.current());
        setPalette(pal);
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = plaza::ui::clearScrollArea(this);
    // The scroll area itself is no Tab stop, so the keyboard goes straight to the page's controls.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(m_scroll);
    auto* host = new QWidget;
    auto* centre = new QHBoxLayout(host);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget;
    // The text column stops growing at 1100 points; in a wider window the layout centres it in the
    // room it has.
    column->setMaximumWidth(1100);
    centre->addWidget(column, 1);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(24);
    m_scroll->setWidget(host);
    m_scroll->setWidgetResizable(true);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    m_title = new MoneyHomeTitle(QString(), QString());
    header->addWidget(m_title, 1, Qt::AlignTop);
    m_refresh = new PlazaButton(QStringLiteral("Refresh bookkeeping"), QStringLiteral("arrow.clockwise"),
                                {PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::icon});
    m_refresh->setToolTip(QStringLiteral("Refresh bookkeeping"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh bookkeeping"));
    // The button stays a Tab stop while the books load (the page's one control then); a press
    // while a load runs changes nothing, that load brings fresh figures.
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        if (!m_model->loading()) m_model->refresh();
    });
    header->addWidget(m_refresh, 0, Qt::AlignTop);
    col->addLayout(header);

    m_banner = new PlazaBanner(PlazaTone::destructive, QString(), QString(), QString(), [this] { m_model->reload(); },
                               QStringLiteral("Try again"));
    col->addWidget(m_banner);
    m_loadingState = new PlazaLoadingState(QStringLiteral("Loading bookkeeping…"));
    m_loadingState->setMinimumHeight(220);
    col->addWidget(m_loadingState);
    m_page = new QVBoxLayout;
    m_page->setSpacing(24);
    col->addLayout(m_page);
    col->addStretch(1);

    // The parts kept across rebuilds.
    m_searchBox = new QWidget(this);
    // The box is a child of the page and hidden until transactionsPage() puts it into its card. It
    // is made once because a new field on every redraw would lose the cursor, the selection and
    // the undo steps.
    m_searchBox->setObjectName(QStringLiteral("booksSearch"));
    auto* sb = new QHBoxLayout(m_searchBox);
    sb->setContentsMargins(0, 0, 0, 0);
    sb->setSpacing(8);
    auto* glass = new PlazaSymbolView(QStringLiteral("magnifyingglass"), 14, PlazaTokens::mutedForeground);
    plaza::ui::setAccessibleHidden(glass);
    sb->addWidget(glass);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("booksSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search by name, memo, reference or date"));
    m_search->setAccessibleName(QStringLiteral("Search transactions"));
    m_search->setClearButtonEnabled(false);
    sb->addWidget(m_search, 1);
    m_clearSearch = new PlazaButton(QStringLiteral("Clear search"), QStringLiteral("xmark.circle.fill"),
                                    {PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::iconSmall});
    m_clearSearch->setAccessibleName(QStringLiteral("Clear search"));
    m_clearSearch->hide();
    sb->addWidget(m_clearSearch);
    plaza::ui::onThemeChange(m_searchBox, [this] { m_search->setStyleSheet(plaza::ui::fieldStyleSheet()); });
    // textEdited comes from typing only, not from setText(). So transactionsPage() can write the
    // model's query into the field without sending it back to the model.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& t) { m_model->setQuery(t); });
    connect(m_clearSearch, &QPushButton::clicked, this, [this] {
        // Clearing the field in code sends no textEdited, so the model has to be told separately.
        // The button hides once the query is empty, hence the focus goes back to the field.
        m_search->clear();
        m_model->setQuery(QString());
        m_search->setFocus();
    });
    m_searchBox->hide();

    // An open menu of the page (the Mercury card's options) is read under the page.
    plaza::ui::listOpenMenusUnder(staticMetaObject);
    m_token = new QLineEdit(this);
    m_token->setEchoMode(QLineEdit::Password);
    m_token->setPlaceholderText(QStringLiteral("Read-only Mercury API token"));
    m_token->setAccessibleName(QStringLiteral("Read-only Mercury API token"));
    m_token->setMaximumWidth(420);
    m_token->setMinimumWidth(240);
    // Keeps input methods away from the token. It comes after setEchoMode(), since QLineEdit sets
    // this attribute itself when the echo mode changes.
    m_token->setAttribute(Qt::WA_InputMethodEnabled, false);
    plaza::ui::onThemeChange(m_token, [this] { m_token->setStyleSheet(plaza::ui::fieldStyleSheet()); });
    m_token->hide();
    connect(m_token, &QLineEdit::returnPressed, this, [this] { startConnect(); });
    connect(m_model, &HomeModel::tokenAccepted, m_token, [this](const QString& sent) {
        // Compared without the blanks around it, as the signal carries the trimmed token: a field
        // holding " abc " still matches "abc" and is emptied.
        if (m_token->text().trimmed() == sent) m_token->clear();
    });

    // Both lists start outside any page and hidden. The page that needs one moves it into its well
    // and shows it, and keepPersistent() takes it back before the next redraw.
    m_transactionList = new PlazaBooksRowList(QStringLiteral("Transactions"), this);
    m_transactionList->hide();
    m_invoiceList = new PlazaBooksRowList(QStringLiteral("Invoices"), this);
    m_invoiceList->hide();

    connect(m_model, &HomeModel::dataChanged, this, [this] { rebuildPage(); });
    connect(m_model, &HomeModel::pageChanged, this, [this] { rebuildPage(); });
    connect(m_model, &HomeModel::mercuryChanged, this, [this] {
        rebuildPage();
        // The keyboard comes back where the user worked once a Mercury action has redrawn (a
        // refused token: to the token field, the typed token kept).
        if (!m_model->mercuryBusy())
            QTimer::singleShot(0, this, [this] {
                // A refused token: back to the field, to correct what was typed.
                m_mercuryFocus.restore(m_token->isVisible() ? m_token : nullptr);
                // Set by startConnect() only. After a refresh or a disconnect the restored focus
                // above is all that is wanted.
                if (!m_connecting) return;
                // The attempt is over when there is an error or the form is still shown. The
                // keyboard moves to the field only when both hold, so that a lost answer without
                // an error does not pull it there.
                if (!m_model->mercuryError().isEmpty() || m_token->isVisible()) {
                    if (!m_model->mercuryError().isEmpty() && m_token->isVisible()) m_token->setFocus(Qt::OtherFocusReason);
                    m_connecting = false;
                    return;
                }
                // Connected: the token field and Connect are gone, and the card is drawn connected
                // once its status is read; the keyboard goes to the card's options (Qt had handed
                // it on to whatever came next, up to the sidebar).
                if (!m_mercuryOptions || !m_mercuryOptions->isVisible()) return;
                // Cleared only here, after the check above: if the connected card is not drawn
                // yet, the flag stays set and the next mercuryChanged that finds the model idle
                // tries again.
                m_connecting = false;
                m_mercuryOptions->setFocus(Qt::OtherFocusReason);
            });
    });
    connect(m_model, &HomeModel::loadStateChanged, this, [this] {
        updateHeader();
        // The first load's spinner takes the page's place; later loads keep the page.
        if (m_model->loading() && !m_model->loaded()) rebuildPage();
    });
    // Refills the lists without a rebuild, so the search field stays in its place while the user
    // types. The page shown has at most one of the lists; each update function returns early when
    // its page is not there.
    connect(m_model, &HomeModel::filtersChanged, this, [this] {
        updateTransactionRows();
        updateInvoiceRows();
    });
    updateHeader();
    rebuildPage();
}

NativeBooksHome::~NativeBooksHome() = default;

void NativeBooksHome::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs at every show, also when the window comes back; appear() starts a load only while none
    // has finished yet.
    m_model->appear();
}

void NativeBooksHome::updateHeader() {
    m_title->setTitle(m_model->title());
    m_title->setSubtitle(m_model->subtitle());
    m_banner->setMessage(m_model->error());
    m_banner->setVisible(!m_model->error().isEmpty());
    // The spinner shows under the same three conditions under which rebuildPage() leaves the page
    // empty. Keep the two alike, or the spinner would stand above a page, or neither would be
    // seen.
    m_loadingState->setVisible(m_model->loading() && !m_model->loaded() && !m_model->pageReady());
}

void NativeBooksHome::keepPersistent() {
    for (QWidget* w : {m_searchBox, static_cast<QWidget*>(m_token), static_cast<QWidget*>(m_transactionList),
                       static_cast<QWidget*>(m_invoiceList)}) {
        // A widget that a page took in now has that page's widget as its parent, and clearing the
        // layout would take it along. Hidden first and given back to this view, it waits for the
        // next page that wants it.
        if (w->parentWidget() != this) {
            w->hide();
            w->setParent(this);
        }
    }
}

void NativeBooksHome::rebuildPage() {
    updateHeader();
    // The focus is read before anything moves: hiding or reparenting the focused field takes the
    // keyboard from it, and by the end of the rebuild nothing would tell where it had been.
    QWidget* focused = QApplication::focusWidget();
    const bool searchFocused = focused == m_search;
    const bool tokenFocused = focused == m_token;
    // Any other control of the page that had the keyboard (the Mercury card's options once a
    // reload redraws the card) has it again, found by its name.
    const QString focusName =
        focused && !searchFocused && !tokenFocused && isAncestorOf(focused) ? plaza::ui::focusKey(focused) : QString();
    // A reload keeps the place on the page; another page opens at its top.
    const bool samePage = m_shownPage && *m_shownPage == m_model->page();
    // Read while the old page is still in place, because an empty page has no range and sets the
    // bar to 0.
    const int scroll = samePage ? m_scroll->verticalScrollBar()->value() : 0;
    // Must come before clearLayout(), which removes the old page with everything still inside it.
    keepPersistent();
    plaza::ui::clearLayout(m_page);
    if (m_model->loading() && !m_model->loaded() && !m_model->pageReady()) {
        // Forgetting the page makes the next rebuild count as a new page, so it opens at its top
        // after the spinner.
        m_shownPage.reset();
        return;
    }
    m_shownPage = m_model->page();
    QWidget* page = nullptr;
    switch (m_model->page()) {
    case P::Page::dashboard: page = dashboardPage(); break;
    case P::Page::transactions: page = transactionsPage(); break;
    case P::Page::invoices: page = invoicesPage(); break;
    case P::Page::expenses: page = expensesPage(); break;
    case P::Page::chartOfAccounts: page = accountsPage(); break;
    case P::Page::reports: page = reportsPage(); break;
    }
    page->setObjectName(QStringLiteral("booksPage"));
    page->setAccessibleName(m_model->title());
    m_page->addWidget(page);
    // Shown now, not on the next turn of the event loop: the keyboard may be given back to one
    // of its controls before then.
    if (isVisible()) page->show();
    // The page's controls follow the header's button in the Tab chain.
    plaza::ui::chainAfter(m_refresh, page);
    // The field was hidden and reparented, so it lost the keyboard even though it is the same
    // widget. It gets it back only if the new page shows it; on another page the focus is left
    // alone.
    if (searchFocused && m_search->isVisible()) m_search->setFocus();
    if (tokenFocused && m_token->isVisible()) m_token->setFocus();
    if (!focusName.isEmpty())
        for (QWidget* w : page->findChildren<QWidget*>())
            if (plaza::ui::focusKey(w) == focusName && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                // The first control with the same key takes the keyboard, provided Tab could reach
                // it. The old widget is gone, so a match by pointer is impossible; controls that
                // should keep the focus over a reload need a name that does not change.
                w->setFocus(Qt::OtherFocusReason);
                break;
            }
    // For the same page this puts the old position back, and the bar limits it by itself if the
    // page is shorter now.
    m_scroll->verticalScrollBar()->setValue(scroll);
    if (!samePage) {
        // The new page's height is known once it is laid out: open it at its top then too.
        QTimer::singleShot(0, this, [this] {
            // Checked again because another page may have been chosen, or a first load begun,
            // since the call was queued; with no page shown the comparison is false and the bar is
            // left alone.
            if (m_shownPage == m_model->page()) m_scroll->verticalScrollBar()->setValue(0);
        });
    }
}

// ---- shared parts ---------------------------------------------------------------------

QWidget* NativeBooksHome::emptyCard(const QString& text) {
    // One centred sentence in a card, for a list without rows. The transactions and invoices pages
    // look up the label inside to change its text later, so it should stay the card's only
    // PlazaLabel.
    auto* card = new PlazaMoneyCard(16);
    auto* v = new QVBoxLayout(card);
    auto* l = label(text, callout(), PlazaTokens::mutedForeground);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setMinimumHeight(80);
    v->addWidget(l);
    return card;
}

QWidget* NativeBooksHome::lockedCard() {
    auto* card = new PlazaMoneyCard(16);
    card->setMinimumHeight(200);
    auto* v = new QVBoxLayout(card);
    // Stands in for the whole page on Expenses and Chart of Accounts when the user may not open
    // Books.
    v->addWidget(new PlazaEmptyState(QStringLiteral("Books are owner-only"), QStringLiteral("lock"),
                                     QStringLiteral("Ask the owner for access to Books.")));
    return card;
}

QWidget* NativeBooksHome::groupList(const QList<P::Group>& groups, const QString& noun) {
    auto* list = new QWidget;
    auto* v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    // One card for each group, in the order given; sorting is up to the caller. The noun is the
    // singular and serves two purposes here: the counts and the accessible name of the well.
    for (const P::Group& g : groups) {
        auto* card = new PlazaCardChrome(false);
        card->setPadding(0);
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(kPlazaCardShadowMargins + QMargins(12, 10, 12, 10));
        h->setSpacing(8);
        auto* name = label(g.label, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground);
        name->setSingleLine();
        h->addWidget(name);
        // "entry" has its own plural, any other noun gets an s: "1 entry", "3 entries", "3
        // transactions". A new noun with an irregular plural needs a case of its own.
        const QString counted = g.count == 1 ? noun : (noun == QLatin1String("entry") ? QStringLiteral("entries") : noun + u's');
        h->addWidget(label(QString::number(g.count) + u' ' + counted, caption(), PlazaTokens::mutedForeground));
        h->addStretch(1);
        h->addWidget(label(plazaBooksMoney(g.cents), PlazaTokens::Typeface::system(14, QFont::DemiBold), PlazaTokens::foreground));
        card->setFocusPolicy(Qt::NoFocus);
        // The name, count and amount are read as one list item instead of three loose texts.
        plaza::ui::setAccessibleCombined(card, QAccessible::ListItem);
        v->addWidget(card);
    }
    auto* well = new PlazaBooksWell(list);
    // Any noun but "entry" is announced as categories, which fits the Mercury groups, the one
    // other use.
    well->setAccessibleName(noun == QLatin1String("entry") ? QStringLiteral("Groups of entries") : QStringLiteral("Categories"));
    return well;
}

// ---- Mercury ----------------------------------------------------------------------------

QWidget* NativeBooksHome::mercuryCard() {
    // Picks one of four results: the account card when connected and a summary is held, the
    // connect form when the status says not connected, a banner when there is only an error, and
    // otherwise null. Both the status and the summary are optional, so each is tested before it is
    // read.
    const auto& status = m_model->mercuryStatus();
    const auto& summary = m_model->mercury();
    const QString error = m_model->mercuryError();
    if (summary && status && status->connected) {
        auto* card = new PlazaMoneyCard(16);
        card->setAccessibleName(QStringLiteral("Mercury Books"));
        auto* v = new QVBoxLayout(card);
        v->setSpacing(12);
        auto* head = new QHBoxLayout;
        head->setSpacing(12);
        auto* mark = new PlazaSymbolView(QStringLiteral("building.columns.fill"), 15, PlazaTokens::foreground);
        plaza::ui::setAccessibleHidden(mark);
        head->addWidget(mark);
        head->addWidget(label(QStringLiteral("Mercury Books"), PlazaTokens::Typeface::system(13, QFont::DemiBold), PlazaTokens::foreground));
        head->addWidget(new PlazaStatusPill(QStringLiteral("Connected"), PlazaPillTone::good));
        head->addStretch(1);
        auto* open = new PlazaButton(QStringLiteral("Open Mercury"), QStringLiteral("arrow.up.right.square"),
                                     {PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::small});
        connect(open, &QPushButton::clicked, this, [this] {
            // The opener given by the caller comes first; the desktop's own is used when there is
            // none.
            const QUrl url = PlazaDeployment::mercuryURL();
            if (m_urls) m_urls->open(url);
            else QDesktopServices::openUrl(url);
        });
        head->addWidget(open);
        auto* menuButton = new QToolButton;
        menuButton->setAccessibleName(QStringLiteral("Mercury options"));
        menuButton->setToolTip(QStringLiteral("Mercury options"));
        menuButton->setIcon(PlazaIcons::icon(QStringLiteral("ellipsis.circle"), PlazaTokens::mutedForeground));
        menuButton->setAutoRaise(true);
        menuButton->setFocusPolicy(Qt::StrongFocus);
        // The menu pops up without a loop of its own (the card may be rebuilt while it shows).
        auto* menu = new QMenu(menuButton);
        menu->setAccessibleName(QStringLiteral("Mercury options"));
        plaza::ui::styleMenu(menu);
        // The actions are bound to the view, not to the button, since the work they start outlasts
        // this card: the next redraw replaces the button and its menu together.
        menu->addAction(QStringLiteral("Refresh from Mercury"), this, [this] { m_model->startMercuryRefresh(); });
        menu->addAction(QStringLiteral("Disconnect Mercury…"), this, [this] { confirmDisconnect(); });
        // Inside the window: the button sits at the card's trailing edge.
        connect(menuButton, &QToolButton::clicked, menu, [menuButton, menu] { plaza::ui::popupBelow(menu, menuButton); });
        head->addWidget(menuButton);
        // Remembered so that the keyboard can go to this button after a successful connect, when
        // the form it was in has gone.
        m_mercuryOptions = menuButton;
        v->addLayout(head);

        // The cash, then the first accounts, each at its whole width: a narrow window moves
        // accounts to the next line instead of cutting their names.
        auto* figuresBox = new QWidget;
        auto* figures = new PlazaWrapLayout(figuresBox);
        figures->setSpacing(24);
        figures->setContentsMargins(0, 0, 0, 0);
        auto* cashBox = new QWidget;
        auto* cash = new QVBoxLayout(cashBox);
        cash->setContentsMargins(0, 0, 0, 0);
        cash->setSpacing(2);
        cash->addWidget(label(plazaBooksMoney(summary->balance), PlazaTokens::Typeface::system(30, QFont::DemiBold), PlazaTokens::foreground));
        auto* cashNote = label(QStringLiteral("Cash in the bank \u00B7 ") + plazaBooksMoney(summary->available) + QStringLiteral(" available"),
                               caption(), PlazaTokens::mutedForeground);
        cashNote->setWordWrap(false);
        cash->addWidget(cashNote);
        figures->addWidget(cashBox);
        // At most four accounts are drawn. The note below is still given the full number, so with
        // six accounts it counts six.
        for (qsizetype i = 0; i < std::min<qsizetype>(4, summary->accounts.size()); ++i) {
            const PlazaMercuryAccount& a = summary->accounts.at(i);
            auto* accBox = new QWidget;
            auto* acc = new QVBoxLayout(accBox);
            acc->setContentsMargins(0, 0, 0, 0);
            acc->setSpacing(2);
            acc->addStretch(1);
            acc->addWidget(label(plazaBooksMoney(a.balance), PlazaTokens::Typeface::system(14, QFont::DemiBold), PlazaTokens::foreground));
            auto* name = label(a.name, caption(), PlazaTokens::mutedForeground);
            name->setWordWrap(false);
            acc->addWidget(name);
            plaza::ui::setAccessibleCombined(accBox);
            figures->addWidget(accBox);
        }
        v->addWidget(figuresBox);
        v->addWidget(label(P::mercuryNote(summary->accounts.size(), summary->uncategorized), caption(),
                           summary->uncategorized < 1 ? PlazaTokens::faint : PlazaTokens::warning));
        return card;
    }
    // An unknown status does not come here: asking for a token before the status is read would
    // offer the form to someone who is already connected.
    if (status && !status->connected) {
        auto* card = new PlazaMoneyCard(16);
        card->setAccessibleName(QStringLiteral("Connect Mercury Books"));
        auto* v = new QVBoxLayout(card);
        v->setSpacing(12);
        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        auto* mark = new PlazaSymbolView(QStringLiteral("building.columns"), 17, PlazaTokens::foreground);
        plaza::ui::setAccessibleHidden(mark);
        head->addWidget(mark);
        head->addWidget(heading(QStringLiteral("Connect Mercury Books")));
        head->addStretch(1);
        v->addLayout(head);
        auto* text = label(QStringLiteral("Plaza reads your Mercury accounts, transactions and Mercury Books categories. It never moves "
                                          "money. In Mercury, open Settings \u203A API Tokens, create a read-only token and paste it here."),
                           callout(), PlazaTokens::mutedForeground);
        text->setWordWrap(true);
        v->addWidget(text);
        auto* entry = new QHBoxLayout;
        entry->setSpacing(12);
        // The lasting field moves into this form, so a token half typed survives a redraw. It was
        // hidden by keepPersistent() and has to be shown again.
        m_token->show();
        entry->addWidget(m_token, 1);
        auto* connectButton = new PlazaButton(m_model->mercuryBusy() ? QStringLiteral("Connecting…") : QStringLiteral("Connect"),
                                              {PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::standard});
        // The name stays the same while the text changes to "Connecting…", so a screen reader
        // knows the same button and rebuildPage() can find it again.
        connectButton->setAccessibleName(QStringLiteral("Connect"));
        // The same three conditions are tested in startConnect(), since Return in the field does
        // not go through this button. A held connect blocks the button too: sending it again could
        // connect twice.
        auto enable = [this, connectButton] {
            connectButton->setEnabled(!m_model->mercuryBusy() && !m_model->connectHeld() && !m_token->text().trimmed().isEmpty());
        };
        enable();
        // textChanged, unlike textEdited, also comes when the field is cleared in code. The button
        // is the connection's context because the field outlives it: without that, typing after a
        // redraw would reach a deleted button.
        connect(m_token, &QLineEdit::textChanged, connectButton, enable);
        connect(connectButton, &QPushButton::clicked, this, [this] { startConnect(); });
        entry->addWidget(connectButton);
        entry->addStretch(1);
        v->addLayout(entry);
        if (!error.isEmpty()) {
            PlazaLabel* alert = label(error, caption(), PlazaTokens::destructive);
            alert->setWordWrap(true);
            plaza::ui::setAccessibleRole(alert, QAccessible::AlertMessage);
            v->addWidget(alert);
        }
        // Not while an action runs, because a connect under way has not lost its answer yet.
        if (m_model->connectHeld() && !m_model->mercuryBusy()) {
            auto* held = label(QStringLiteral("Plaza may have connected Mercury already; its answer was lost. Refresh to see whether "
                                              "it is connected before you connect again."),
                               caption(), PlazaTokens::warning);
            held->setWordWrap(true);
            held->setObjectName(QStringLiteral("mercuryHeld"));
            v->addWidget(held);
        }
        return card;
    }
    if (!error.isEmpty()) {
        return new PlazaBanner(PlazaTone::destructive, QString(), QStringLiteral("Mercury: ") + error, QString(),
                               [this] { m_model->startMercuryRefresh(); }, QStringLiteral("Try again"));
    }
    // Nothing is known yet, or Mercury is connected but its summary has not come. The dashboard
    // then leaves the card out.
    return nullptr;
}

void NativeBooksHome::startConnect() {
    // Return in the token field comes here even while the Connect button is disabled, so the
    // conditions are tested again.
    if (m_model->mercuryBusy() || m_model->connectHeld() || m_token->text().trimmed().isEmpty()) return;
    // The focus is noted, and the flag set, before the model starts: its mercuryChanged redraws
    // the card and would take the keyboard from the field first.
    m_mercuryFocus.hold();
    m_connecting = true;
    m_model->startConnect(m_token->text());
}

void NativeBooksHome::confirmDisconnect() {
    // The disconnect starts only from the dialog's confirming button; the menu action by itself
    // changes nothing.
    PlazaDialog::confirm(this,
                         PlazaConfirmation{QStringLiteral("Disconnect Mercury?"),
                                           QStringLiteral("Plaza stops reading your Mercury accounts and the service forgets the "
                                                          "token. You can connect again with a new read-only token."),
                                           QStringLiteral("Disconnect Mercury"), PlazaConfirmation::Kind::destructive},
                         [this] { m_model->startDisconnect(); });
}

// ---- Dashboard --------------------------------------------------------------------------

QWidget* NativeBooksHome::dashboardPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(24);
    // The Mercury card belongs to Books, so a user without access does not see it, and it may also
    // be null.
    if (m_model->canOpenBooks())
        if (QWidget* card = mercuryCard()) v->addWidget(card);

    v->addWidget(heading(QStringLiteral("This month")));
    const auto& summaries = m_model->summaries();
    std::optional<P::MonthSummary> now;
    // The summaries run from the oldest month to the newest, so the last one is the current month.
    // With none, the three cards get no value instead of a zero that would look like a real
    // figure.
    if (!summaries.isEmpty()) now = summaries.last();
    auto incomeNote = [](P::Source s) {
        switch (s) {
        case P::Source::books: return QStringLiteral("From Books");
        case P::Source::payments: return QStringLiteral("From Payments \u00B7 no booked income yet");
        case P::Source::mercury: return QStringLiteral("From Mercury Books");
        case P::Source::none: return QStringLiteral("No income recorded");
        }
        return QString();
    };
    auto expenseNote = [](P::Source s) {
        switch (s) {
        case P::Source::books: return QStringLiteral("From Books");
        case P::Source::mercury: return QStringLiteral("From Mercury Books");
        // Covers the sources that carry no expenses, payments and none: payments only ever stand
        // for income.
        default: return QStringLiteral("Books not available");
        }
    };
    // Uses the same net() as the six-month card and the report table, so the figures agree. The 0
    // without a month only sets the colour, as the card then gets no value.
    const qint64 profit = now ? P::Totals{now->income, now->expenses}.net() : 0;
    v->addWidget(row({
        new PlazaStatCard(QStringLiteral("Income"), now ? std::optional(plazaBooksMoney(now->income)) : std::nullopt, PlazaTokens::success,
                          QStringLiteral("arrow.down.left"), now ? incomeNote(now->incomeSource) : QString()),
        new PlazaStatCard(QStringLiteral("Expenses"), now ? std::optional(plazaBooksMoney(now->expenses)) : std::nullopt,
                          now && now->expenses > 0 ? PlazaTokens::destructive : PlazaTokens::foreground, QStringLiteral("arrow.up.right"),
                          now ? expenseNote(now->expenseSource) : QString()),
        new PlazaStatCard(QStringLiteral("Profit"), now ? std::optional(plazaBooksMoney(profit)) : std::nullopt,
                          profit < 0 ? PlazaTokens::destructive : PlazaTokens::foreground, QStringLiteral("dollarsign.circle"),
                          QStringLiteral("Income minus expenses")),
    }));

    auto* chartHead = new QHBoxLayout;
    chartHead->addWidget(heading(QStringLiteral("Money in vs money out")));
    chartHead->addStretch(1);
    chartHead->addWidget(label(QStringLiteral("Last 6 months"), callout(), PlazaTokens::mutedForeground));
    v->addLayout(chartHead);
    auto* chartCard = new PlazaMoneyCard(16);
    auto* cv = new QVBoxLayout(chartCard);
    auto* chart = new PlazaBooksMoneyChart;
    chart->setObjectName(QStringLiteral("moneyChart"));
    chart->setFixedHeight(220);
    // The month list is passed besides the summaries, so the chart knows the whole window and not
    // just the months that have figures.
    chart->setSpec(PlazaBooksChart::moneyChart(summaries, m_model->windowMonths()));
    cv->addWidget(chart);
    v->addWidget(chartCard);

    qint64 openSum = 0;
    // Adds what remains, not the invoice amount: 50000 cents with 20000 remaining and 30000 with
    // 30000 remaining give 50000.
    for (const auto& r : m_model->openInvoiceRows()) openSum = P::addCents(openSum, r.remaining);
    // An overview not loaded yet counts as one without bills. The card below tells the other case
    // apart: without access to Books it gets no value instead of 0.
    const P::UnpaidBills unpaid = P::unpaidBills(m_model->books() ? m_model->books()->bills : QList<PlazaBooksBill>{});
    const P::Totals six = P::total(summaries);
    const bool books = m_model->canOpenBooks();
    auto* sixMonths = new PlazaStatCard(QStringLiteral("Six-month profit"), plazaBooksMoney(six.net()),
                                        six.net() < 0 ? PlazaTokens::destructive : PlazaTokens::foreground, QStringLiteral("chart.bar"),
                                        plazaBooksMoney(six.income) + QStringLiteral("\u00A0in \u00B7 ") + plazaBooksMoney(six.expenses) +
                                            QStringLiteral("\u00A0out"));
    // Two amounts in one note: on two lines rather than cut in a narrow column, each amount with
    // its word (the blanks before "in" and "out" do not break).
    sixMonths->setNoteWraps();
    v->addWidget(row({
        new PlazaStatCard(QStringLiteral("Open invoices"), plazaBooksMoney(openSum), PlazaTokens::foreground, QStringLiteral("doc.text"),
                          QString::number(m_model->openInvoiceRows().size()) + QStringLiteral(" waiting on payment")),
        new PlazaStatCard(QStringLiteral("Unpaid bills"), books ? std::optional(plazaBooksMoney(unpaid.cents)) : std::nullopt,
                          PlazaTokens::foreground, QStringLiteral("tray"),
                          books ? QString::number(unpaid.count) + QStringLiteral(" still owed") : QStringLiteral("Books are owner-only")),
        sixMonths,
    }));

    v->addWidget(heading(QStringLiteral("Recent activity")));
    // mid() returns what there is when the list is shorter, so no check of the length is needed.
    const QList<P::Transaction> recent = m_model->allTransactions().mid(0, 6);
    if (recent.isEmpty()) {
        v->addWidget(emptyCard(QStringLiteral("No journal entries or payments yet.")));
    } else {
        auto* list = new PlazaBooksRowList(QStringLiteral("Recent activity"));
        QList<PlazaBooksRow> rows;
        for (const auto& t : recent) rows << transactionRow(t);
        list->setRows(rows);
        v->addWidget(new PlazaBooksWell(list));
    }
    return page;
}

// ---- Transactions -----------------------------------------------------------------------

QWidget* NativeBooksHome::transactionsPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    // The search takes the line's room; the source picker moves under it in a narrow window.
    auto* headBox = new QWidget;
    auto* head = new PlazaWrapLayout(headBox);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(12);
    auto* searchCard = new PlazaCardSurface(10);
    searchCard->setMinimumWidth(300);
    auto* sc = new QHBoxLayout(searchCard);
    sc->setContentsMargins(12, 4, 12, 4);
    // Shown by hand, since keepPersistent() hid the box and moving it into the card does not undo
    // that.
    m_searchBox->show();
    sc->addWidget(m_searchBox);
    // Written only when different, because setText() would move the cursor to the end at each
    // redraw while the user types.
    if (m_search->text() != m_model->query()) m_search->setText(m_model->query());
    head->addWidget(searchCard);
    QStringList names;
    for (HomeModel::SourceFilter f : HomeModel::sourceFilters()) names << HomeModel::sourceFilterText(f);
    auto* picker = new PlazaBooksSegments(names, HomeModel::sourceFilterText(m_model->sourceFilter()), QStringLiteral("Source"));
    connect(picker, &PlazaBooksSegments::chosen, this, [this](const QString& name) {
        // The picker reports the text of the chosen segment, so it is matched against the same
        // texts it was filled with. This works only as long as no two filters share a text.
        for (HomeModel::SourceFilter f : HomeModel::sourceFilters())
            if (HomeModel::sourceFilterText(f) == name) m_model->setSourceFilter(f);
    });
    head->addWidget(picker);
    v->addWidget(headBox);
    m_transactionCount = label(QString(), callout(), PlazaTokens::mutedForeground);
    v->addWidget(m_transactionCount);
    auto* well = new PlazaBooksWell;
    well->layout()->addWidget(m_transactionList);
    m_transactionList->show();
    v->addWidget(well);
    m_transactionEmpty = emptyCard(QString());
    // emptyCard() returns just the card, so the label is looked up here for
    // updateTransactionRows() to set its text.
    m_transactionEmptyText = m_transactionEmpty->findChild<PlazaLabel*>();
    v->addWidget(m_transactionEmpty);
    // The list outlives its well, so each page built stores the new one here before
    // updateTransactionRows() reads it. In the other order the update would hide or show the well
    // of a page already gone.
    m_transactionList->setProperty("well", QVariant::fromValue<QObject*>(well));
    updateTransactionRows();
    return page;
}

void NativeBooksHome::updateTransactionRows() {
    const auto& rows = m_model->filteredTransactions();
    // Comes before the early return, because this button belongs to the lasting search box and has
    // to follow the query on any page.
    m_clearSearch->setVisible(!m_model->query().isEmpty());
    // The count label exists only with the transactions page; on another page there is nothing
    // more to fill.
    if (!m_transactionCount) return;
    // Counts all matches, also those past the cap: with 730 matches the line says "730
    // transactions" while the list holds the first 300.
    m_transactionCount->setText(plural(rows.size(), QStringLiteral("transaction"), QStringLiteral("transactions")));
    QList<PlazaBooksRow> shown;
    const qsizetype n = std::min<qsizetype>(rows.size(), HomeModel::transactionCap);
    shown.reserve(n);
    for (qsizetype i = 0; i < n; ++i) shown << transactionRow(rows.at(i));
    m_transactionList->setRows(shown);
    auto* well = qobject_cast<QWidget*>(m_transactionList->property("well").value<QObject*>());
    // An empty well would still draw its frame, so the well and the empty card take turns.
    if (well) well->setVisible(!shown.isEmpty());
    if (m_transactionEmpty) {
        m_transactionEmpty->setVisible(shown.isEmpty());
        const QString q = m_model->query();
        m_transactionEmptyText->setText(q.isEmpty() ? QStringLiteral("No journal entries or payments yet.")
                                                    : QStringLiteral("Nothing matches \u201C") + q + QStringLiteral("\u201D."));
    }
}

// ---- Invoices ---------------------------------------------------------------------------

QWidget* NativeBooksHome::invoicesPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    qint64 openSum = 0, paidSum = 0, openCount = 0, paidCount = 0;
    // Both sums run over all invoices, whatever the filter, so the two cards do not change when
    // the user picks another one. Two open rows with 3000 and 2000 cents remaining and a paid one
    // of 7000 give 5000 for 2 and 7000 for 1.
    for (const auto& r : m_model->invoiceRows()) {
        if (r.open) {
            openSum = P::addCents(openSum, r.remaining);
            ++openCount;
        } else {
            paidSum = P::addCents(paidSum, r.amount);
            ++paidCount;
        }
    }
    v->addWidget(row({
        new PlazaStatCard(QStringLiteral("Open"), plazaBooksMoney(openSum), PlazaTokens::foreground, QStringLiteral("clock"),
                          plural(openCount, QStringLiteral("invoice"), QStringLiteral("invoices")) + QStringLiteral(" waiting on payment")),
        new PlazaStatCard(QStringLiteral("Paid"), plazaBooksMoney(paidSum), PlazaTokens::success, QStringLiteral("checkmark.circle"),
                          plural(paidCount, QStringLiteral("paid invoice"), QStringLiteral("paid invoices"))),
    }));
    QStringList names;
    for (HomeModel::InvoiceFilter f : HomeModel::invoiceFilters()) names << HomeModel::invoiceFilterText(f);
    auto* picker = new PlazaBooksSegments(names, HomeModel::invoiceFilterText(m_model->invoiceFilter()), QStringLiteral("Show"));
    connect(picker, &PlazaBooksSegments::chosen, this, [this](const QString& name) {
        // Going through the model lets the choice survive a redraw: the next picker is built with
        // the model's filter selected.
        for (HomeModel::InvoiceFilter f : HomeModel::invoiceFilters())
            if (HomeModel::invoiceFilterText(f) == name) m_model->setInvoiceFilter(f);
    });
    auto* pickerRow = new QHBoxLayout;
    pickerRow->addWidget(picker);
    pickerRow->addStretch(1);
    v->addLayout(pickerRow);
    auto* well = new PlazaBooksWell;
    well->layout()->addWidget(m_invoiceList);
    m_invoiceList->show();
    // Must be set before updateInvoiceRows() below, which reads it to hide or show this page's
    // well.
    m_invoiceList->setProperty("well", QVariant::fromValue<QObject*>(well));
    v->addWidget(well);
    m_invoiceEmpty = emptyCard(QString());
    m_invoiceEmptyText = m_invoiceEmpty->findChild<PlazaLabel*>();
    v->addWidget(m_invoiceEmpty);
    updateInvoiceRows();
    return page;
}

void NativeBooksHome::updateInvoiceRows() {
    // The empty card stands for the page here: without it the invoices page is not shown and the
    // list has no well to fill.
    if (!m_invoiceEmpty) return;
    QList<PlazaBooksRow> shown;
    const HomeModel::InvoiceFilter f = m_model->invoiceFilter();
    // The second test compares two truth values. For "open" it reads true == r.open and keeps the
    // open rows; for "paid" it reads false == r.open and keeps the closed ones.
    for (const auto& r : m_model->invoiceRows())
        if (f == HomeModel::InvoiceFilter::all || (f == HomeModel::InvoiceFilter::open) == r.open) shown << invoiceRow(r);
    m_invoiceList->setRows(shown);
    if (auto* well = qobject_cast<QWidget*>(m_invoiceList->property("well").value<QObject*>())) well->setVisible(!shown.isEmpty());
    m_invoiceEmpty->setVisible(shown.isEmpty());
    m_invoiceEmptyText->setText(f == HomeModel::InvoiceFilter::open   ? QStringLiteral("No open invoices.")
                                : f == HomeModel::InvoiceFilter::paid ? QStringLiteral("No paid invoices yet.")
                                                                  : QStringLiteral("No invoices yet."));
}

// ---- Expenses ---------------------------------------------------------------------------

QWidget* NativeBooksHome::expensesPage() {
    if (!m_model->canOpenBooks()) return lockedCard();
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    // Mercury and Books are two sources for the same page. With a Mercury summary its section
    // comes first, and the Books section follows only if there are expense entries. Without one
    // the Books section is always drawn, if only to say that nothing is booked.
    const auto& mercury = m_model->mercury();
    const auto& rows = m_model->expenseRows();
    if (mercury) {
        v->addWidget(row({
            new PlazaStatCard(QStringLiteral("Six-month spend"), plazaBooksMoney(P::total(m_model->summaries()).expenses),
                              PlazaTokens::destructive, QStringLiteral("cart"), QStringLiteral("From Mercury Books")),
            new PlazaStatCard(QStringLiteral("This month"), plazaBooksMoney(mercury->this_month.money_out), PlazaTokens::foreground,
                              QStringLiteral("calendar"), QString::number(mercury->uncategorized) + QStringLiteral(" to categorize in Mercury")),
        }));
        v->addWidget(heading(QStringLiteral("By category")));
        // The category groups follow Mercury's own figures and are not added to the Books entries
        // below, so the same spending is not mixed into one sum.
        const QList<P::Group> categories = P::mercuryGroups(mercury->spend_by_category);
        v->addWidget(categories.isEmpty() ? emptyCard(QStringLiteral("No spend in the last six months."))
                                          : groupList(categories, QStringLiteral("transaction")));
        v->addWidget(label(QStringLiteral("Categories come from Mercury Books. Change a category in Mercury and refresh."), caption(),
                           PlazaTokens::faint));
    }
    if (!mercury || !rows.isEmpty()) {
        qint64 sum = 0;
        // Summed from the very rows listed below, so the card, the groups and the list agree.
        for (const auto& r : rows) sum = P::addCents(sum, r.cents);
        const P::UnpaidBills unpaid = P::unpaidBills(m_model->books() ? m_model->books()->bills : QList<PlazaBooksBill>{});
        // Past the register's page limit the figure covers the entries read, and says so.
        const QString coverage = m_model->registerCoverage();
        // With everything read the note is "1 expense entry" or "12 expense entries"; with a
        // partial register it becomes "Covers 500 of 730 entries". Either way " · From Books"
        // follows.
        const QString count = coverage.isEmpty() ? QString::number(rows.size()) + QStringLiteral(" expense entr") +
                                                       (rows.size() == 1 ? QStringLiteral("y") : QStringLiteral("ies"))
                                                 : QStringLiteral("Covers ") + coverage;
        v->addWidget(row({
            new PlazaStatCard(QStringLiteral("Six months"), plazaBooksMoney(sum), PlazaTokens::destructive, QStringLiteral("cart"),
                              count + QStringLiteral(" \u00B7 From Books")),
            new PlazaStatCard(QStringLiteral("Unpaid bills"), plazaBooksMoney(unpaid.cents), PlazaTokens::foreground, QStringLiteral("tray"),
                              QString::number(unpaid.count) + QStringLiteral(" still owed")),
        }));
        if (!rows.isEmpty()) {
            v->addWidget(heading(QStringLiteral("By account")));
            v->addWidget(groupList(P::expensesByAccount(rows), QStringLiteral("entry")));
            v->addWidget(heading(QStringLiteral("Expense entries")));
            auto* list = new PlazaBooksRowList(QStringLiteral("Expense entries"));
            QList<PlazaBooksRow> shown;
            shown.reserve(rows.size());
            for (const auto& r : rows) shown << expenseRow(r);
            list->setRows(shown);
            v->addWidget(new PlazaBooksWell(list));
        } else {
            // Reached only without a Mercury summary: with one, the outer condition already asked
            // for rows.
            auto* card = new PlazaMoneyCard(16);
            card->setMinimumHeight(200);
            auto* cv = new QVBoxLayout(card);
            cv->addWidget(new PlazaEmptyState(QStringLiteral("No expenses booked"), QStringLiteral("cart"),
                                              QStringLiteral("Expenses show here once bills, bank rows or journal entries post to an "
                                                             "expense account.")));
            v->addWidget(card);
        }
    }
    return page;
}

// ---- Chart of Accounts ------------------------------------------------------------------

QWidget* NativeBooksHome::accountsPage() {
    if (!m_model->canOpenBooks()) return lockedCard();
    // Shows the best the overview has: the accounts by section, else the journal entries grouped
    // by type, else a note that there are none. An overview not loaded yet leads to that note as
    // well.
    const auto& books = m_model->books();
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(24);
    if (books && !books->accounts.isEmpty()) {
        for (const P::AccountSection& section : P::chartOfAccounts(books->accounts)) {
            auto* block = new QVBoxLayout;
            block->setSpacing(12);
            qint64 total = 0;
            // Adds the same accountBalance() the cards below show, so a section's total is the sum
            // of what is seen in it.
            for (const auto& a : section.accounts) total = P::addCents(total, P::accountBalance(a));
            auto* head = new QHBoxLayout;
            head->addWidget(heading(P::accountGroupTitle(section.type)));
            head->addStretch(1);
            head->addWidget(label(plazaBooksMoney(total), PlazaTokens::Typeface::system(13, QFont::DemiBold), PlazaTokens::mutedForeground));
            block->addLayout(head);
            auto* list = new QWidget;
            auto* lv = new QVBoxLayout(list);
            lv->setContentsMargins(0, 0, 0, 0);
            lv->setSpacing(6);
            for (const PlazaBooksAccount& a : section.accounts) {
                auto* card = new PlazaCardChrome(false);
                auto* h = new QHBoxLayout(card);
                h->setContentsMargins(kPlazaCardShadowMargins + QMargins(12, 10, 12, 10));
                h->setSpacing(12);
                auto* code = label(a.code, callout(), PlazaTokens::mutedForeground);
                code->setWordWrap(false);
                code->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                // Each account is a card with a layout of its own, so nothing aligns the columns
                // from card to card. The fixed widths here and at the balance do that.
                code->setFixedWidth(64);
                h->addWidget(code);
                auto* name = label(a.name, PlazaTokens::Typeface::bodyStrong(), PlazaTokens::foreground);
                name->setSingleLine();
                h->addWidget(name);
                // The flag is a number, and only 1 marks a bank account.
                if (a.bank == 1) h->addWidget(new PlazaStatusPill(QStringLiteral("Bank"), PlazaPillTone::info));
                h->addStretch(1);
                auto* balance = label(plazaBooksMoney(P::accountBalance(a)), PlazaTokens::Typeface::system(14, QFont::DemiBold),
                                      PlazaTokens::foreground);
                balance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                balance->setFixedWidth(140);
                h->addWidget(balance);
                card->setFocusPolicy(Qt::NoFocus);
                plaza::ui::setAccessibleCombined(card, QAccessible::ListItem);
                lv->addWidget(card);
            }
            auto* well = new PlazaBooksWell(list);
            well->setAccessibleName(P::accountGroupTitle(section.type));
            block->addWidget(well);
            v->addLayout(block);
        }
    } else if (books && !books->entries.isEmpty()) {
        v->addWidget(heading(QStringLiteral("Journal entries by type")));
        v->addWidget(groupList(P::entryGroups(books->entries), QStringLiteral("entry")));
    } else {
        auto* card = new PlazaMoneyCard(16);
        card->setMinimumHeight(200);
        auto* cv = new QVBoxLayout(card);
        cv->addWidget(new PlazaEmptyState(QStringLiteral("No accounts yet"), QStringLiteral("list.number"),
                                          QStringLiteral("Accounts appear once the books are set up.")));
        v->addWidget(card);
    }
    return page;
}

// ---- Reports ----------------------------------------------------------------------------

QWidget* NativeBooksHome::reportsPage() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(24);
    auto* top = new QVBoxLayout;
    // The table and its note need no access to Books; the two cards at the end of the page carry
    // the restrictions.
    top->setSpacing(12);
    top->addWidget(heading(QStringLiteral("Profit and loss by month")));
    auto* table = new PlazaMoneyCard(0);
    table->setAccessibleName(QStringLiteral("Profit and loss by month"));
    auto* tv = new QVBoxLayout(table);
    tv->setSpacing(0);
    auto* lines = new ReportTable;
    tv->addWidget(lines);
    // One line of the table: the month (and its short title), income, expenses, profit, source.
    const auto reportRow = [lines](const QString& month, const QString& income, const QString& expenses, const QString& profit,
                                   const QString& source, const std::optional<QString>& shortMonth, bool header, bool bold,
                                   bool negative) {
        // The short title is optional because the header and the total have none; their own text
        // then serves for both forms.
        lines->addLine(month, shortMonth.value_or(month), {income, expenses, profit, source}, header, bold, negative);
    };
    reportRow(QStringLiteral("Month"), QStringLiteral("Income"), QStringLiteral("Expenses"), QStringLiteral("Profit"),
              QStringLiteral("Income from"), std::nullopt, true, false, false);
    const auto& summaries = m_model->summaries();
    // Runs backwards because the summaries go from the oldest to the newest, while the table has
    // the newest month on top.
    for (qsizetype i = summaries.size() - 1; i >= 0; --i) {
        const P::MonthSummary& s = summaries.at(i);
        const qint64 profit = P::Totals{s.income, s.expenses}.net();
        reportRow(PlazaMoneyHome::monthTitle(s.month, false), plazaBooksMoney(s.income), plazaBooksMoney(s.expenses),
                  plazaBooksMoney(profit), P::sourceText(s.incomeSource), PlazaMoneyHome::monthTitle(s.month, true), false, false,
                  profit < 0);
    }
    // The total is taken over the same months as the lines. Its source stays empty, since the
    // months may have different ones.
    const P::Totals t = P::total(summaries);
    reportRow(QStringLiteral("Six months"), plazaBooksMoney(t.income), plazaBooksMoney(t.expenses), plazaBooksMoney(t.net()),
              QString(), std::nullopt, false, true, t.net() < 0);
    top->addWidget(table);
    // The note explains where the figures come from, so it has to follow how the model builds the
    // summaries when that changes.
    auto* note = label(m_model->mercury() ? QStringLiteral("Money in and money out come from Mercury Books (all connected accounts, "
                                                           "posted transactions only).")
                                          : QStringLiteral("Income comes from Books when the month has booked income, otherwise from "
                                                           "Payments net of refunds. Expenses come from Books."),
                       caption(), PlazaTokens::faint);
    note->setWordWrap(true);
    top->addWidget(note);
    v->addLayout(top);

    const bool owner = m_model->isOwner();
    auto* books = new MoneyHomeActionCard(QStringLiteral("books.vertical"), QStringLiteral("Books & payroll"),
                                          QStringLiteral("Full ledger, bills, customer invoices, bank reconciliation and payroll."), !owner,
                                          QStringLiteral("Ask the owner for access to Books."));
    connect(books, &QAbstractButton::clicked, this, [this, books] {
        // Asks the card itself when it is clicked, so a card drawn as locked opens nothing. Both
        // cards open the same desk; only the hint in the sheet differs.
        if (!books->isDisabledState()) openDesk(QStringLiteral("The full Books and Payroll desks."));
    });
    // Payroll has its own right, so this card can be open while the one before it is locked, or
    // the other way round.
    const bool payroll = m_model->hasPayroll();
    auto* pay = new MoneyHomeActionCard(QStringLiteral("person.2.badge.gearshape"), QStringLiteral("Payroll"),
                                        QStringLiteral("Pay periods, hours, adjustments and exports."), !payroll,
                                        QStringLiteral("Payroll is owner-only."));
    connect(pay, &QAbstractButton::clicked, this, [this, pay] {
        if (!pay->isDisabledState()) openDesk(QStringLiteral("Open the Payroll tab for pay periods and exports."));
    });
    // Wide enough for the three lines a card's note may take: one above the other in a narrow
    // page.
    v->addWidget(row({books, pay}, 16, 300));
    return page;
}

void NativeBooksHome::openDesk(const QString& hint) {
    // While a sheet is set a further click does nothing, so two desks never stand over the page at
    // once.
    if (m_sheet) return;
    // The builder may be missing or may return null; both lead to a plain notice, so the sheet
    // always gets content. It is built without a parent because the sheet made next takes it.
    QWidget* content = m_desk ? m_desk(nullptr) : nullptr;
    if (!content) content = new PlazaEmptyState(QStringLiteral("The desk is not available"), QStringLiteral("lock.shield"));
    auto* sheet = new MoneyHomeSheet(hint, content, this);
    // Blocks only this window while the desk is open, so other windows of the application can
    // still be used.
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    // Whatever the desk posted shows on the pages once it closes.
    connect(sheet, &MoneyHomeSheet::closed, this, [this] { m_model->reload(); });
    sheet->open();
}
