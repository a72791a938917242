/*
 * Turns books entries, payments, invoices, bills and Mercury data into the rows, groups, month
 * figures and texts of the bookkeeping pages, keeping nothing between calls but fixed tables.
 * months() makes the keys that summaries() and mercurySummaries() take, and total() and
 * chartBars() read what those two return. transactions() and mercuryTransactions() build the same
 * row type, which merged() joins and filter() narrows. Long lists are put newest first in two
 * steps: newestFirstOrder() works out the places over small keys, then applyOrder() moves the
 * rows. Sums of cents stop at the qint64 limits instead of wrapping.
 */
#include "books/home/books_pages.h"

#include "money/money_home.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <deque>
#include <limits>
#include <vector>

namespace {

using P = PlazaBooksPages;

// Takes an optional sign and ASCII digits only; toInt() alone would also let surrounding spaces
// through. On failure, which includes a number too large for int, *out keeps its old value, so
// callers must test the result before using it.
bool readsAsNumber(const QString& text, int* out) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    if (!pattern.match(text).hasMatch()) return false;
    bool ok = false;
    const int v = text.toInt(&ok);
    if (ok && out) *out = v;
    return ok;
}

// Text order by code point: UTF-16 units compared with the surrogates moved above U+FFFF.
inline char32_t orderUnit(char16_t u) {
    // Surrogates (D800 to DFFF) move up to F800 to FFFF, and E000 to FFFF move down to D800 to
    // F7FF, so every result still fits 16 bits. Example: U+1F600 starts with D83D, which becomes
    // F83D, while U+FF01 becomes F701; the first then sorts after the second, as their code points
    // do, though the raw units say the opposite.
    if (u >= 0xD800) return u >= 0xE000 ? char32_t(u) - 0x800 : char32_t(u) + 0x2000;
    return u;
}

// Code point order, inlined for the sorts of long lists.
inline int codePointOrder(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    // The first differing unit decides; orderUnit() is applied only there, since equal units need
    // no mapping. If one text is the start of the other, the shorter one comes first.
    for (qsizetype i = 0; i < n; ++i)
        if (pa[i] != pb[i]) return orderUnit(pa[i]) < orderUnit(pb[i]) ? -1 : 1;
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Two rows with the same day and id give false both ways round, which the standard sorts require
// of a comparison.
bool newestFirst(const QString& dateA, const QString& idA, const QString& dateB, const QString& idB) {
    const int d = codePointOrder(dateA, dateB);
    if (d != 0) return d > 0;
    return codePointOrder(idA, idB) > 0;
}

QString lower(const QString& s) { return s.toLower(); }

// The days of a long list, each text made once: many rows share a day, and a stored time cut
// to its day would otherwise be a new text per row.
class DayTexts {
public:
    // Looks the day up by a view into the caller's text, so a day already seen costs no new
    // string; the returned copy shares the stored text's data. Texts of ten characters or fewer
    // come back as they are and are not stored.
    QString operator()(const QString& text) {
        if (text.size() <= 10) return text;
        const QStringView key = QStringView(text).left(10);
        auto it = m_days.constFind(key);
        if (it == m_days.constEnd()) {
            // The text goes into the store before the map, because the map's key is a view and
            // must point at text this object owns; the caller's text may be gone by the next
            // lookup.
            m_store.push_back(text.left(10));
            it = m_days.insert(QStringView(m_store.back()), m_store.back());
        }
        return *it;
    }

private:
    std::deque<QString> m_store;  // the keys' texts (a deque keeps them in place)
    QHash<QStringView, QString> m_days;
};

// Puts rows in the order given (order[k]: the row that goes to place k) in place, moving each
// row once.
template <typename Row> void applyOrder(QList<Row>& rows, const QList<qsizetype>& order) {
    // order must hold each index from 0 to size - 1 exactly once. The rows then fall into closed
    // cycles, each walked once with a single row held aside. Example: rows A B C with order {2, 0,
    // 1} hold A, put C in place 0, B in place 2, then A in place 1, giving C A B.
    std::vector<bool> placed(std::size_t(rows.size()), false);
    for (qsizetype k = 0; k < rows.size(); ++k) {
        // An earlier cycle has already filled this place; walking it again would undo that.
        if (placed[std::size_t(k)]) continue;
        Row held = std::move(rows[k]);
        qsizetype j = k;
        while (true) {
            placed[std::size_t(j)] = true;
            const qsizetype from = order[j];
            // The row wanted here is the one that started the cycle. Its place was overwritten on
            // the way, so it comes from held.
            if (from == k) {
                rows[j] = std::move(held);
                break;
            }
            rows[j] = std::move(rows[from]);
            j = from;
        }
    }
}

// A day "YYYY-MM-DD" as one number in the same order as its text (0: another form).
quint32 packedDay(const QString& text) {
    // Checks only the form, not the calendar: "2024-13-99" is packed too, and still orders as its
    // text does.
    if (text.size() != 10 || text.at(4) != u'-' || text.at(7) != u'-') return 0;
    quint32 v = 0;
    for (qsizetype i = 0; i < 10; ++i) {
        if (i == 4 || i == 7) continue;
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') return 0;
        v = v * 10 + quint32(c - u'0');
    }
    // The added 1 keeps the day "0000-00-00" apart from the 0 that means another form. Example:
    // "2024-03-05" gives 20240306.
    return v + 1;
}

// The order of rows newest first (day, then id, both by code point; equal rows keep their
// order), worked out over an array of keys instead of the rows themselves: a day in its usual
// form compares as one number and the start of an id as three, so most comparisons never read
// the texts.
template <typename Row, typename DayOf, typename IdOf>
QList<qsizetype> newestFirstOrder(const QList<Row>& rows, DayOf dayOf, IdOf idOf) {
    // The id's first twelve UTF-16 units in code point order, four to a word (orderUnit keeps
    // each in 16 bits; a shorter id is padded with 0), so most ties of a day are decided by
    // comparing words; ids equal in all twelve units are compared as texts.
    constexpr qsizetype kPacked = 12;
    // One small record per row; the sort moves these instead of the rows. index leads back to the
    // row, both for the full text comparison and for the final order.
    struct Key {
        quint32 day;
        quint64 id[3];
        qsizetype index;
        qsizetype idLength;
    };
    std::vector<Key> keys;
    keys.reserve(std::size_t(rows.size()));
    bool packed = true;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const quint32 d = packedDay(dayOf(rows[i]));
        // A single day in another form turns the number comparison off for the whole list, because
        // its 0 says nothing about where that text belongs among the others.
        packed = packed && d != 0;
        Key k{d, {0, 0, 0}, i, 0};
        const QString& id = idOf(rows[i]);
        k.idLength = id.size();
        const char16_t* units = reinterpret_cast<const char16_t*>(id.constData());
        for (qsizetype u = 0; u < kPacked; ++u) {
            const quint64 unit = u < id.size() ? quint64(orderUnit(units[u])) : 0;
            // The shift leaves the earliest unit in the highest bits, so comparing words compares
            // the units from left to right. Example: the id "ab" makes the first word
            // 0x0061006200000000 and leaves the other two 0.
            k.id[u / 4] = (k.id[u / 4] << 16) | unit;
        }
        keys.push_back(k);
    }
    if (packed) {
        std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
            if (a.day != b.day) return a.day > b.day;
            for (int w = 0; w < 3; ++w)
                if (a.id[w] != b.id[w]) return a.id[w] > b.id[w];
            // When both ids fit the words, equal words mean they can differ only by U+0000 units
            // at the end, which look like the padding. The longer one then goes first, matching
            // the reversed text order used for longer ids.
            if (a.idLength <= kPacked && b.idLength <= kPacked) return a.idLength > b.idLength;
            return codePointOrder(idOf(rows[a.index]), idOf(rows[b.index])) > 0;
        });
    } else {
        // The slower way for lists with an unusual day: it reads the full texts for every
        // comparison but follows the same order.
        std::stable_sort(keys.begin(), keys.end(), [&](const Key& a, const Key& b) {
            return newestFirst(dayOf(rows[a.index]), idOf(rows[a.index]), dayOf(rows[b.index]), idOf(rows[b.index]));
        });
    }
    QList<qsizetype> order;
    order.reserve(rows.size());
    for (const Key& k : keys) order.push_back(k.index);
    return order;
}

}  // namespace

// A difference overflows only when the two sides have opposite signs, so the larger side tells
// which limit the true result passed.
qint64 PlazaBooksPages::Totals::net() const {
    qint64 out = 0;
    if (__builtin_sub_overflow(income, expenses, &out))
        return income > expenses ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

// A sum overflows only when both values have the same sign, so the sign of a picks the limit.
// After a sum has been held at a limit, later additions start from that limit and the total is no
// longer exact.
qint64 PlazaBooksPages::addCents(qint64 a, qint64 b) {
    qint64 out = 0;
    if (__builtin_add_overflow(a, b, &out)) return a > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

// The smallest qint64 has no positive counterpart and negating it is undefined, so it gives the
// largest value, one short of the true size.
qint64 PlazaBooksPages::absCents(qint64 cents) {
    if (cents == std::numeric_limits<qint64>::min()) return std::numeric_limits<qint64>::max();
    return cents < 0 ? -cents : cents;
}

int PlazaBooksPages::compareCodePoints(const QString& a, const QString& b) { return codePointOrder(a, b); }

// Cuts a stored time to its day: "2024-03-05T14:30:00Z" becomes "2024-03-05". The text is not
// checked to be a date, and a short or empty one passes unchanged.
QString PlazaBooksPages::day(const QString& text) { return text.size() <= 10 ? text : text.left(10); }

// sourceFromText() finds a source by comparing with these texts, so they must stay different from
// each other, and changing one changes what is accepted there.
QString PlazaBooksPages::sourceText(Source source) {
    switch (source) {
    case Source::books: return QStringLiteral("Books");
    case Source::payments: return QStringLiteral("Payments");
    case Source::mercury: return QStringLiteral("Mercury");
    case Source::none: return QStringLiteral("No data");
    }
    return {};
}

std::optional<PlazaBooksPages::Source> PlazaBooksPages::sourceFromText(const QString& text) {
    // A new source must be added to this list as well as to sourceText(), or its text will not be
    // read back. The match is exact, including case.
    for (Source s : {Source::books, Source::payments, Source::mercury, Source::none})
        if (sourceText(s) == text) return s;
    return std::nullopt;
}

// pageFromText() searches this list, so a page left out of it could not be found by its text.
const QList<PlazaBooksPages::Page>& PlazaBooksPages::pages() {
    static const QList<Page> all = {Page::dashboard, Page::transactions,    Page::invoices,
                                    Page::expenses,  Page::chartOfAccounts, Page::reports};
    return all;
}

QString PlazaBooksPages::pageText(Page page) {
    switch (page) {
    case Page::dashboard: return QStringLiteral("Dashboard");
    case Page::transactions: return QStringLiteral("Transactions");
    case Page::invoices: return QStringLiteral("Invoices");
    case Page::expenses: return QStringLiteral("Expenses");
    case Page::chartOfAccounts: return QStringLiteral("Chart of Accounts");
    case Page::reports: return QStringLiteral("Reports");
    }
    return {};
}

std::optional<PlazaBooksPages::Page> PlazaBooksPages::pageFromText(const QString& text) {
    for (Page p : pages())
        if (pageText(p) == text) return p;
    return std::nullopt;
}

// The order here is the order of the sections in chartOfAccounts(), and a type missing here sends
// its accounts to "Other" there.
const QStringList& PlazaBooksPages::accountTypes() {
    static const QStringList types = {QStringLiteral("Asset"), QStringLiteral("Liability"), QStringLiteral("Equity"),
                                      QStringLiteral("Income"), QStringLiteral("Expense")};
    return types;
}

// Walks back from the given month and puts each key in front, so the result runs from oldest to
// newest and ends with that month. Example: the key "2024-02" with a count of 3 gives 2023-12,
// 2024-01, 2024-02. A count of zero or less, or a key that can't be read, gives an empty list.
QStringList PlazaBooksPages::months(const QString& dayOrMonth, int count) {
    const QString key = PlazaMoneyHome::monthKey(dayOrMonth);
    int year = 0, month = 0;
    if (count <= 0 || key.size() < 7 || !readsAsNumber(key.left(4), &year) || !readsAsNumber(key.right(2), &month)) return {};
    QStringList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        out.prepend(QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0')));
        if (--month < 1) {
            month = 12;
            --year;
        }
    }
    return out;
}

// Expects a "YYYY-MM" key: the last two characters are read as the month, so a full day would have
// its day taken for one. February has 29 days in 2024 and 2000 but 28 in 1900. A key that can't be
// read just gets "-28" added.
QString PlazaBooksPages::monthEnd(const QString& month) {
    int y = 0, m = 0;
    if (!readsAsNumber(month.left(4), &y) || !readsAsNumber(month.right(2), &m) || m < 1 || m > 12)
        return month + QStringLiteral("-28");
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const int days = m == 2 && leap ? 29 : kDays[m - 1];
    return QStringLiteral("%1-%2-%3").arg(y, 4, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(days, 2, 10, QLatin1Char('0'));
}

// Reads only the last two characters, so the same month of two years has the same name; text
// without a month from 1 to 12 there comes back unchanged.
QString PlazaBooksPages::shortMonth(const QString& month) {
    static const char* const kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int m = 0;
    if (!readsAsNumber(month.right(2), &m) || m < 1 || m > 12) return month;
    return QString::fromLatin1(kNames[m - 1]);
}

// Gives one summary per requested month, in the order asked. Income and expenses choose their
// source separately: a report with revenue 0 and expenses 4000, in a month with payments, takes
// its income from Payments and its expenses from Books.
QList<P::MonthSummary> PlazaBooksPages::summaries(const QStringList& months, const QHash<QString, PlazaBooksReport>& reports,
                                                  const QList<PlazaPayment>& payments) {
    // The payments of each window month, grouped once.
    QHash<QString, QList<PlazaPayment>> byMonth;
    // Payments outside the requested months are dropped here, so the loop below never handles
    // them.
    const QSet<QString> wanted(months.begin(), months.end());
    for (const PlazaPayment& p : payments) {
        const QString key = PlazaMoneyHome::monthKey(p.paid_on);
        if (wanted.contains(key)) byMonth[key].push_back(p);
    }
    QList<MonthSummary> out;
    out.reserve(months.size());
    for (const QString& month : months) {
        MonthSummary s;
        s.month = month;
        const auto report = reports.constFind(month);
        const bool hasReport = report != reports.constEnd();
        const QList<PlazaMoneyHome::ScheduleLine> lines = PlazaMoneyHome::scheduleLines(byMonth.value(month), {}, month);
        // Revenue of exactly 0 does not settle the income: the month's payments are tried next,
        // and Books is named as the source of a 0 only when there are none.
        if (hasReport && report->revenue != 0) {
            s.income = report->revenue;
            s.incomeSource = Source::books;
        } else if (!lines.isEmpty()) {
            const PlazaMoneyHome::Totals t = PlazaMoneyHome::totals(lines);
            // Debits are taken from credits, so a month with more debits than credits has negative
            // income.
            s.income = Totals{t.credits, t.debits}.net();
            s.incomeSource = Source::payments;
        } else {
            s.income = 0;
            s.incomeSource = hasReport ? Source::books : Source::none;
        }
        // Payments do not supply expenses; without a report the figure is 0 with the source none,
        // which sets it apart from a reported 0.
        s.expenses = hasReport ? report->expenses : 0;
        s.expenseSource = hasReport ? Source::books : Source::none;
        out.push_back(s);
    }
    return out;
}

// Each requested month gets a summary marked Mercury, with zeros where Mercury has no figures. The
// index holds pointers into the caller's list, which must stay unchanged while this runs.
QList<P::MonthSummary> PlazaBooksPages::mercurySummaries(const QStringList& months, const QList<PlazaMercuryMonth>& mercury) {
    QHash<QString, const PlazaMercuryMonth*> index;
    // If a month appears twice, the first one counts.
    for (const PlazaMercuryMonth& m : mercury)
        if (!index.contains(m.month)) index.insert(m.month, &m);
    QList<MonthSummary> out;
    out.reserve(months.size());
    for (const QString& month : months) {
        const PlazaMercuryMonth* m = index.value(month);
        out.push_back({month, m ? m->money_in : 0, m ? m->money_out : 0, Source::mercury, Source::mercury});
    }
    return out;
}

P::Totals PlazaBooksPages::total(const QList<MonthSummary>& summaries) {
    Totals t;
    for (const MonthSummary& s : summaries) {
        t.income = addCents(t.income, s.income);
        t.expenses = addCents(t.expenses, s.expenses);
    }
    return t;
}

// Two bars per month, money in before money out. Each carries the full month key beside the short
// label, because a label such as "Jan" can't tell two years apart.
QList<P::ChartBar> PlazaBooksPages::chartBars(const QList<MonthSummary>& summaries) {
    QList<ChartBar> out;
    out.reserve(summaries.size() * 2);
    for (const MonthSummary& s : summaries) {
        const QString label = shortMonth(s.month);
        out.push_back({s.month, label, QStringLiteral("Money in"), s.income});
        out.push_back({s.month, label, QStringLiteral("Money out"), s.expenses});
    }
    return out;
}

// Example: 1 and 3 give "1 account · 3 to categorize in Mercury"; 2 and 0 give "2 accounts · All
// categorized".
QString PlazaBooksPages::mercuryNote(qint64 accounts, qint64 uncategorized) {
    const QString first = QString::number(accounts) + QStringLiteral(" account") + (accounts == 1 ? QString() : QStringLiteral("s"));
    const QString second = uncategorized >= 1 ? QString::number(uncategorized) + QStringLiteral(" to categorize in Mercury")
                                              : QStringLiteral("All categorized");
    return first + QStringLiteral(" \u00B7 ") + second;
}

P::UnpaidBills PlazaBooksPages::unpaidBills(const QList<PlazaBooksBill>& bills) {
    UnpaidBills out;
    for (const PlazaBooksBill& b : bills) {
        // A bill with a negative remainder is skipped rather than added, so it does not lower what
        // is owed on the others.
        if (b.status == QLatin1String("Voided") || b.remaining <= 0) continue;
        ++out.count;
        out.cents = addCents(out.cents, b.remaining);
    }
    return out;
}

// Joins three sources into one list: the open invoices first, oldest day first, then the closed
// ones, newest first. The prefix on each id keeps equal ids of different sources apart and also
// settles ties: on the same day "books-" comes before "open-" among the open rows, and "paid-"
// before "books-" among the closed.
QList<P::InvoiceRow> PlazaBooksPages::invoices(const QList<PlazaOpenInvoice>& open, const QList<PlazaPayment>& payments,
                                               const QList<PlazaBooksInvoice>& books) {
    QList<InvoiceRow> openRows, closedRows;
    DayTexts days;
    for (const PlazaOpenInvoice& i : open) {
        // A declined card outranks sent, so an invoice that is both reads "Card declined".
        const QString status = i.declined ? QStringLiteral("Card declined")
                               : i.sent   ? QStringLiteral("Sent")
                                          : QStringLiteral("Not sent");
        openRows.push_back({QStringLiteral("open-") + i.id, i.title, i.client_name, day(i.created_at), i.amount, i.amount, true,
                            status, Source::payments});
    }
    for (const PlazaPayment& p : payments) {
        // Only a paid payment tied to a document stands for an invoice; refunds are told by the
        // start of their id, not by their status.
        if (!p.document_id || p.status != QLatin1String("Paid") || p.id.startsWith(QLatin1String("refund-"))) continue;
        closedRows.push_back({QStringLiteral("paid-") + p.id,
                              p.reference.isEmpty() ? QStringLiteral("Invoice payment") : p.reference,
                              p.client_name.value_or(QString()), days(p.paid_on), absCents(p.amount), 0, false,
                              QStringLiteral("Paid"), Source::payments});
    }
    for (const PlazaBooksInvoice& i : books) {
        if (i.status == QLatin1String("Voided")) continue;
        // What remains decides whether the row is open, not the status text. The date is the due
        // day, while open invoices above use the day they were created, and both are sorted
        // together.
        InvoiceRow r{QStringLiteral("books-") + i.id,
                     i.invoice_number ? QStringLiteral("Invoice ") + *i.invoice_number : QStringLiteral("Invoice"),
                     i.customer, day(i.due_on), i.amount, i.remaining, i.remaining > 0, i.status, Source::books};
        (r.open ? openRows : closedRows).push_back(std::move(r));
    }
    std::stable_sort(openRows.begin(), openRows.end(), [](const InvoiceRow& a, const InvoiceRow& b) {
        const int d = compareCodePoints(a.date, b.date);
        if (d != 0) return d < 0;
        return compareCodePoints(a.id, b.id) < 0;
    });
    const QList<qsizetype> closedOrder =
        newestFirstOrder(closedRows, [](const InvoiceRow& r) -> const QString& { return r.date; },
                         [](const InvoiceRow& r) -> const QString& { return r.id; });
    applyOrder(closedRows, closedOrder);
    openRows.append(std::move(closedRows));
    return openRows;
}

QString PlazaBooksPages::sourceLabel(const std::optional<QString>& sourceType) {
    // Returning here for empty text is also what makes reading the first character below valid.
    if (!sourceType || sourceType->isEmpty()) return QStringLiteral("Manual entry");
    QString label = *sourceType;
    label.replace(u'_', u' ');
    // Upper-case the first character (a whole code point, even outside the BMP).
    const qsizetype firstLength = label.at(0).isHighSurrogate() && label.size() > 1 ? 2 : 1;
    // Only the first character changes: "bank_transfer" becomes "Bank transfer", and capitals
    // further on stay as they were.
    return label.left(firstLength).toUpper() + label.mid(firstLength);
}

// Lists journal entries and payments together, newest first. Payment amounts lose their sign and
// the direction carries it instead; entries keep their amount as given, with the direction
// journal.
QList<P::Transaction> PlazaBooksPages::transactions(const QList<PlazaBooksEntry>& entries, const QList<PlazaPayment>& payments) {
    // Payments that already have a journal entry. The set must be complete before the payments are
    // read, or the same money would be listed twice.
    QSet<QString> linked;
    for (const PlazaBooksEntry& e : entries)
        if (e.source_type == QStringLiteral("payment") && e.source_id) linked.insert(*e.source_id);
    QList<Transaction> rows;
    rows.reserve(entries.size() + payments.size());
    QHash<QString, QString> labels;  // a few source types label many entries
    DayTexts days;
    const QString manual = sourceLabel(std::nullopt);
    for (const PlazaBooksEntry& e : entries) {
        QString label = manual;
        if (e.source_type && !e.source_type->isEmpty()) {
            auto it = labels.constFind(*e.source_type);
            if (it == labels.constEnd()) it = labels.insert(*e.source_type, sourceLabel(e.source_type));
            label = *it;
        }
        rows.push_back({QStringLiteral("entry-") + e.id, day(e.entry_date),
                        e.memo.isEmpty() ? QStringLiteral("Journal entry") : e.memo, label, e.amount,
                        Transaction::Direction::journal, Source::books, QString()});
    }
    for (const PlazaPayment& p : payments) {
        if (linked.contains(p.id)) continue;
        const bool refund = p.id.startsWith(QLatin1String("refund-"));
        // Refunds are kept whatever their status; other payments must be "Paid".
        if (!refund && p.status != QLatin1String("Paid")) continue;
        Transaction t;
        t.id = QStringLiteral("payment-") + p.id;
        t.date = days(p.paid_on);
        t.title = p.client_name ? *p.client_name : (refund ? QStringLiteral("Refund") : QStringLiteral("Payment"));
        t.detail = p.reference;
        t.cents = absCents(p.amount);
        t.source = Source::payments;
        t.direction = refund ? Transaction::Direction::moneyOut : Transaction::Direction::moneyIn;
        t.status = refund ? QStringLiteral("Refund") : p.status;
        rows.push_back(std::move(t));
    }
    // Sorted through an index (the rows themselves move once).
    const QList<qsizetype> order = newestFirstOrder(rows, [](const Transaction& t) -> const QString& { return t.date; },
                                                    [](const Transaction& t) -> const QString& { return t.id; });
    applyOrder(rows, order);
    return rows;
}

// Keeps the order it is given; merged() does the sorting. The sign of the amount becomes the
// direction, with 0 counted as money in, and only pending rows get a status text.
QList<P::Transaction> PlazaBooksPages::mercuryTransactions(const QList<PlazaMercuryTransaction>& transactions) {
    QList<Transaction> rows;
    rows.reserve(transactions.size());
    for (const PlazaMercuryTransaction& t : transactions) {
        rows.push_back({QStringLiteral("mercury-") + t.id, day(t.date), t.name,
                        t.account.isEmpty() ? t.category : t.category + QStringLiteral(" \u00B7 ") + t.account, absCents(t.amount),
                        t.amount < 0 ? Transaction::Direction::moneyOut : Transaction::Direction::moneyIn, Source::mercury,
                        t.status == QLatin1String("pending") ? QStringLiteral("Pending") : QString()});
    }
    return rows;
}

QList<P::Transaction> PlazaBooksPages::merged(QList<Transaction> mercury, const QList<Transaction>& others) {
    auto order = [](const Transaction& a, const Transaction& b) { return newestFirst(a.date, a.id, b.date, b.id); };
    // Each part sorted on its own (stable), then one merge that takes the Mercury row first of
    // two equal ones: the same as sorting the joined list, in one pass over the larger part.
    std::stable_sort(mercury.begin(), mercury.end(), order);
    // With no Mercury rows, a list already in order goes back without a merge. Rows from
    // transactions() are in this order, and filter() does not disturb it.
    if (mercury.isEmpty() && std::is_sorted(others.begin(), others.end(), order)) return others;
    QList<Transaction> sortedOthers = others;
    if (!std::is_sorted(sortedOthers.begin(), sortedOthers.end(), order))
        std::stable_sort(sortedOthers.begin(), sortedOthers.end(), order);
    QList<Transaction> out;
    out.reserve(mercury.size() + sortedOthers.size());
    std::merge(mercury.begin(), mercury.end(), sortedOthers.begin(), sortedOthers.end(), std::back_inserter(out), order);
    return out;
}

// Finds the query anywhere in the title, detail, date or status, ignoring case and outer spaces;
// amounts are not searched. Example: "2024-03" finds the rows of that month. A source, if given,
// must match as well, and the order of the rows is kept.
QList<P::Transaction> PlazaBooksPages::filter(const QList<Transaction>& rows, const QString& query, std::optional<Source> source) {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty() && !source) return rows;
    QList<Transaction> out;
    for (const Transaction& t : rows) {
        if (source && t.source != *source) continue;
        if (!q.isEmpty() && !lower(t.title).contains(q) && !lower(t.detail).contains(q) && !t.date.contains(q) &&
            !lower(t.status).contains(q))
            continue;
        out.push_back(t);
    }
    return out;
}

// Makes one row per entry from its Expense lines alone, adding debits and subtracting credits.
// Example: a debit of 5000 and a credit of 1200 give 3800. More credits than debits give a
// negative row.
QList<P::ExpenseRow> PlazaBooksPages::expenses(const QList<PlazaBooksRegisterEntry>& entries) {
    QList<ExpenseRow> rows;
    for (const PlazaBooksRegisterEntry& e : entries) {
        qint64 cents = 0;
        QStringList names;
        for (const PlazaBooksRegisterLine& l : e.lines) {
            if (l.type != QLatin1String("Expense")) continue;
            qint64 delta = 0;
            if (__builtin_sub_overflow(l.debit, l.credit, &delta))
                delta = l.debit > l.credit ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
            cents = addCents(cents, delta);
            // An account used on several lines is named once, in the order of first use.
            if (!names.contains(l.name)) names.push_back(l.name);
        }
        // Drops entries without Expense lines and those that cancel out, such as 900 moved from
        // one expense account to another.
        if (cents == 0) continue;
        rows.push_back({e.id, day(e.entry_date), e.memo.isEmpty() ? QStringLiteral("Expense") : e.memo,
                        names.join(QStringLiteral(", ")), cents});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ExpenseRow& a, const ExpenseRow& b) { return newestFirst(a.date, a.id, b.date, b.id); });
    return rows;
}

namespace {
template <class Item, class LabelOf, class CentsOf>
QList<P::Group> groupBy(const QList<Item>& items, LabelOf labelOf, CentsOf centsOf) {
    // The index keeps positions, not pointers, because the list may move its groups as it grows.
    // The sort at the end makes those positions stale, so nothing may look a group up after it.
    QList<P::Group> groups;
    QHash<QString, qsizetype> index;
    for (const Item& item : items) {
        const QString label = labelOf(item);
        auto it = index.constFind(label);
        if (it == index.constEnd()) {
            it = index.insert(label, groups.size());
            groups.push_back({label, 0, 0});
        }
        P::Group& g = groups[*it];
        ++g.count;
        g.cents = P::addCents(g.cents, centsOf(item));
    }
    // Largest sum first, and by label when sums are equal, so the result does not depend on the
    // order of the items.
    std::stable_sort(groups.begin(), groups.end(), [](const P::Group& a, const P::Group& b) {
        if (a.cents != b.cents) return a.cents > b.cents;
        return P::compareCodePoints(a.label, b.label) < 0;
    });
    return groups;
}
}  // namespace

// The key is the joined account text, so an entry split over "Fuel" and "Rent" falls in a group
// "Fuel, Rent" and adds to neither account's own group.
QList<P::Group> PlazaBooksPages::expensesByAccount(const QList<ExpenseRow>& rows) {
    return groupBy(rows, [](const ExpenseRow& r) { return r.account; }, [](const ExpenseRow& r) { return r.cents; });
}

// Grouping goes by the label, so a missing and an empty source type both count under "Manual
// entry".
QList<P::Group> PlazaBooksPages::entryGroups(const QList<PlazaBooksEntry>& entries) {
    return groupBy(entries, [](const PlazaBooksEntry& e) { return sourceLabel(e.source_type); },
                   [](const PlazaBooksEntry& e) { return e.amount; });
}

// The categories keep the order they come in; unlike the other groups they are not sorted by
// amount here.
QList<P::Group> PlazaBooksPages::mercuryGroups(const QList<PlazaMercuryCategory>& categories) {
    QList<Group> out;
    out.reserve(categories.size());
    for (const PlazaMercuryCategory& c : categories) out.push_back({c.category, c.count, c.amount});
    return out;
}

// Puts each account in exactly one section: its own type, matched exactly, or "Other" at the end.
// Sections without accounts are left out, so the result may be empty.
QList<P::AccountSection> PlazaBooksPages::chartOfAccounts(const QList<PlazaBooksAccount>& accounts) {
    // Codes are compared as text, not as numbers: "1000" comes before "200".
    auto byCode = [](const PlazaBooksAccount& a, const PlazaBooksAccount& b) { return compareCodePoints(a.code, b.code) < 0; };
    QList<AccountSection> out;
    for (const QString& type : accountTypes()) {
        AccountSection s{type, {}};
        for (const PlazaBooksAccount& a : accounts)
            if (a.type == type) s.accounts.push_back(a);
        std::stable_sort(s.accounts.begin(), s.accounts.end(), byCode);
        if (!s.accounts.isEmpty()) out.push_back(std::move(s));
    }
    AccountSection other{QStringLiteral("Other"), {}};
    for (const PlazaBooksAccount& a : accounts)
        if (!accountTypes().contains(a.type)) other.accounts.push_back(a);
    std::stable_sort(other.accounts.begin(), other.accounts.end(), byCode);
    if (!other.accounts.isEmpty()) out.push_back(std::move(other));
    return out;
}

// Types without a special form here, such as "Equity" and the section name "Other", serve as their
// own title.
QString PlazaBooksPages::accountGroupTitle(const QString& type) {
    if (type == QLatin1String("Asset")) return QStringLiteral("Assets");
    if (type == QLatin1String("Liability")) return QStringLiteral("Liabilities");
    if (type == QLatin1String("Income") || type == QLatin1String("Expense")) return type + QStringLiteral(" accounts");
    return type;
}

qint64 PlazaBooksPages::accountBalance(const PlazaBooksAccount& account) { return account.balance(); }
