/*
 * Turns payments, payment plans and document summaries into what the screens draw. Money runs from
 * months, which gives the keys to choose from, to scheduleLines, which picks one month's entries,
 * sorts them and only then adds the running total, to totals, which reads those finished lines.
 * Both the list of months and the lines of a month go through monthView, so a date counts under
 * the same key in each. Documents go through documentKind, which sorts free text into a kind for
 * both board and typeLabel, and board then spreads them over the stages. Nothing is kept between
 * calls apart from constant tables.
 */
#include "money/money_home.h"

#include "money/money_rules.h"
#include "platform/desktop_seams.h"

#include <QSet>
#include <algorithm>

namespace {

// Indexed by month number minus one, so callers check for 1 to 12 first. Short names are the first
// three letters of these.
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// A decimal integer with at most one leading sign, as the month rules read numbers.
std::optional<int> readInteger(QStringView text) {
    // QString::toInt takes surrounding spaces; the rules do not.
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return std::nullopt;
    // A value too large for an int also clears ok, so it reads as no number rather than a wrapped
    // one.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

// The month key of a text as a view into it (no copy), or an empty view. The month lines run
// over whole ledgers each time they are drawn.
QStringView monthView(QStringView text) {
    // A longer text is cut, so "2024-03-15" gives "2024-03"; a shorter one fails the size check,
    // which must come before key[4] is read. The result points into the caller's text and must not
    // outlive it.
    const QStringView key = text.left(7);
    if (key.size() != 7 || key[4] != u'-') return {};
    // Plain digits need no further reading; anything else goes through the number rules.
    const auto digits = [](QStringView v) {
        for (QChar c : v)
            if (c < u'0' || c > u'9') return false;
        return true;
    };
    if (digits(key.left(4)) && digits(key.right(2))) return key;
    // Only the form is checked, not the range: "2024-13" is still a key here, and monthTitle does
    // the 1 to 12 check itself.
    if (!readInteger(key.left(4)) || !readInteger(key.right(2))) return {};
    return key;
}

}  // namespace

// totals fills debits through plazaAbsCents, so the value is not negative and negating it cannot
// overflow.
qint64 PlazaMoneyHome::Totals::net() const { return plazaAddCents(credits, -debits); }

QString PlazaMoneyHome::todayString(const QDateTime& instant) {
    // The day is taken after the change to local time: 23:30 UTC on March 5 is already March 6 on
    // a machine two hours ahead. An invalid instant falls back to a fixed day, so callers still
    // get text in the usual form.
    const QDate day = instant.toLocalTime().date();
    if (!day.isValid()) return QStringLiteral("1970-01-01");
    return QString::asprintf("%04d-%02d-%02d", day.year(), day.month(), day.day());
}

QString PlazaMoneyHome::todayString(const PlazaClock* clock) {
    return todayString(clock ? clock->now() : QDateTime::currentDateTimeUtc());
}

// Copies the view, so the result may outlive the text it was read from.
QString PlazaMoneyHome::monthKey(const QString& text) { return monthView(text).toString(); }

QString PlazaMoneyHome::monthTitle(const QString& month, bool shortName) {
    // Only an exact key goes on: "2024-03-15" has the key "2024-03" and comes back as it was. An
    // empty text equals its empty key and passes, but is returned below because it holds no
    // number.
    if (monthKey(month) != month) return month;
    const std::optional<int> number = readInteger(QStringView(month).right(2));
    if (!number || *number < 1 || *number > 12) return month;
    QString name = QString::fromLatin1(kMonthNames[*number - 1]);
    if (shortName) name = name.left(3);
    return name + u' ' + month.left(4);
}

QStringList PlazaMoneyHome::months(const QList<PlazaPayment>& payments, const QList<PlazaPaymentSchedule>& plans,
                                   const QString& today) {
    // The set holds views into the payments, the plans and today, compared by their characters, so
    // many payments of one month leave one key. The views are copied into strings before the
    // function returns.
    QSet<QStringView> keys;
    for (const PlazaPayment& p : payments) keys.insert(monthView(p.paid_on));
    for (const PlazaPaymentSchedule& plan : plans)
        if (plan.status == QLatin1String("Active")) keys.insert(monthView(plan.next_date));
    keys.insert(monthView(today));
    // Dates that do not read all give the empty view, which is dropped here so that no blank month
    // is offered.
    keys.remove(QStringView());
    QStringList sorted;
    sorted.reserve(keys.size());
    for (QStringView k : keys)
        if (!k.isEmpty()) sorted.push_back(k.toString());
    // Year first and fixed width make text order the same as time order; the swapped comparison
    // puts "2024-03" before "2023-12".
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return b < a; });
    return sorted;
}

QList<PlazaMoneyHome::ScheduleLine> PlazaMoneyHome::scheduleLines(const QList<PlazaPayment>& payments,
                                                                  const QList<PlazaPaymentSchedule>& plans,
                                                                  const QString& month) {
    QList<ScheduleLine> lines;
    for (const PlazaPayment& p : payments) {
        // The month should be a key as months returns it. An empty one would match the payments
        // whose date does not read, since their key is empty too.
        if (monthView(p.paid_on) != month) continue;
        ScheduleLine line;
        line.date = p.paid_on.left(10);
        line.title = p.client_name.value_or(QStringLiteral("Payment"));
        // The stored sign is dropped here; each branch below sets the sign from the side of the
        // table the line belongs to.
        const qint64 magnitude = plazaAbsCents(p.amount);
        // Asked before the status, so a refund line is a debit whatever its status says. A payment
        // that fits none of the three branches, such as a pending one, adds no line.
        if (p.isRefundLine()) {
            line.id = p.id;
            line.detail = p.reference.isEmpty() ? QStringLiteral("Refund") : p.reference;
            line.kind = ScheduleLine::Kind::debit;
            line.cents = -magnitude;
            lines.push_back(line);
        } else if (p.status == QLatin1String("Paid")) {
            line.id = p.id;
            line.detail = p.reference;
            line.cents = magnitude;
            lines.push_back(line);
        } else if (p.status == QLatin1String("Refunded")) {
            // A payment refunded in full shows as two lines on the same day: 12000 cents gives
            // +12000 and -12000. The month's net is unchanged, but both its credits and its debits
            // grow by 12000.
            line.id = p.id;
            line.detail = p.reference;
            line.cents = magnitude;
            lines.push_back(line);
            // The same object is reused for the second line, keeping date and title; the first was
            // copied into the list already. The suffix keeps the two ids apart.
            line.id = p.id + QStringLiteral("#refund");
            line.detail = QStringLiteral("Refunded in full");
            line.kind = ScheduleLine::Kind::debit;
            line.cents = -magnitude;
            lines.push_back(line);
        }
    }
    for (const PlazaPaymentSchedule& plan : plans) {
        // A plan adds one line at most, for its next charge; later charges in the same month are
        // not worked out from the cadence.
        if (plan.status != QLatin1String("Active") || monthView(plan.next_date) != month) continue;
        ScheduleLine line;
        line.id = QStringLiteral("plan-") + plan.id;
        line.date = plan.next_date.left(10);
        line.title = plan.client_name;
        line.detail = plan.title + QStringLiteral(" \u00B7 ") + plan.cadence;
        line.cents = plazaAbsCents(plan.amount);
        // Marks the line as not yet paid. It stays a credit, so it counts in the running total and
        // in totals like money received.
        line.scheduled = true;
        lines.push_back(line);
    }
    // Credits come first within a day so that a refund is taken off after the payment it belongs
    // to, and the running total does not dip in between. The id settles the remaining ties, which
    // keeps the order the same from one draw to the next.
    std::stable_sort(lines.begin(), lines.end(), [](const ScheduleLine& a, const ScheduleLine& b) {
        if (a.date != b.date) return a.date < b.date;
        if (a.kind != b.kind) return a.kind == ScheduleLine::Kind::credit;
        return a.id < b.id;
    });
    // Must follow the sort, because each value depends on the lines above it: 5000, +12000, -12000
    // gives 5000, 17000, 5000.
    qint64 running = 0;
    for (ScheduleLine& line : lines) {
        running = plazaAddCents(running, line.cents);
        line.running = running;
    }
    return lines;
}

// Debit lines carry negative cents, so they are summed as they are and lose the sign once at the
// end. Lines of 5000, 12000 and -12000 give credits 17000, debits 12000 and a net of 5000.
PlazaMoneyHome::Totals PlazaMoneyHome::totals(const QList<ScheduleLine>& lines) {
    Totals totals;
    qint64 debitSum = 0;
    for (const ScheduleLine& line : lines) {
        if (line.kind == ScheduleLine::Kind::credit) totals.credits = plazaAddCents(totals.credits, line.cents);
        else debitSum = plazaAddCents(debitSum, line.cents);
    }
    totals.debits = plazaAbsCents(debitSum);
    return totals;
}

// ---- documents ---------------------------------------------------------------------------

const QList<PlazaMoneyHome::DocumentKind>& PlazaMoneyHome::allDocumentKinds() {
    // The lookups by label and by page title search this list, so a kind left out of it could not
    // be found by either.
    static const QList<DocumentKind> all{DocumentKind::worksheet, DocumentKind::invoice, DocumentKind::workOrderChange,
                                         DocumentKind::cancellation};
    return all;
}

const QList<PlazaMoneyHome::DocumentStage>& PlazaMoneyHome::allDocumentStages() {
    // The order must match the enum's, because board uses a stage's enum value as the index of its
    // column.
    static const QList<DocumentStage> all{DocumentStage::draft, DocumentStage::sent, DocumentStage::opened,
                                          DocumentStage::signed_};
    return all;
}

QString PlazaMoneyHome::kindLabel(DocumentKind kind) {
    switch (kind) {
    case DocumentKind::worksheet: return QStringLiteral("Worksheet");
    case DocumentKind::invoice: return QStringLiteral("Invoice");
    case DocumentKind::workOrderChange: return QStringLiteral("Work order change");
    case DocumentKind::cancellation: return QStringLiteral("Cancellation form");
    }
    return {};
}

QString PlazaMoneyHome::kindPageTitle(DocumentKind kind) {
    switch (kind) {
    case DocumentKind::worksheet: return QStringLiteral("Worksheets");
    case DocumentKind::invoice: return QStringLiteral("Invoices");
    case DocumentKind::workOrderChange: return QStringLiteral("Work orders");
    case DocumentKind::cancellation: return QStringLiteral("Cancellations");
    }
    return {};
}

// Compares the exact text, case included, so changing a label in kindLabel also changes what is
// accepted here.
std::optional<PlazaMoneyHome::DocumentKind> PlazaMoneyHome::kindFromLabel(const QString& label) {
    for (DocumentKind kind : allDocumentKinds())
        if (kindLabel(kind) == label) return kind;
    return std::nullopt;
}

std::optional<PlazaMoneyHome::DocumentKind> PlazaMoneyHome::kindFromPage(const QString& pageTitle) {
    for (DocumentKind kind : allDocumentKinds())
        if (kindPageTitle(kind) == pageTitle) return kind;
    return std::nullopt;
}

// Keywords must be lower case, since templateFor lowers the template's id and name before it
// searches them. Earlier words take precedence.
QStringList PlazaMoneyHome::keywords(DocumentKind kind) {
    switch (kind) {
    case DocumentKind::worksheet: return {QStringLiteral("worksheet")};
    case DocumentKind::invoice: return {QStringLiteral("invoice")};
    case DocumentKind::workOrderChange:
        return {QStringLiteral("work order"), QStringLiteral("change order"), QStringLiteral("service_change"),
                QStringLiteral("service change")};
    case DocumentKind::cancellation: return {QStringLiteral("cancellation"), QStringLiteral("cancel")};
    }
    return {};
}

QString PlazaMoneyHome::stageLabel(DocumentStage stage) {
    switch (stage) {
    case DocumentStage::draft: return QStringLiteral("Draft");
    case DocumentStage::sent: return QStringLiteral("Sent");
    case DocumentStage::opened: return QStringLiteral("Opened");
    case DocumentStage::signed_: return QStringLiteral("Signed");
    }
    return {};
}

std::optional<PlazaDocumentTemplate> PlazaMoneyHome::templateFor(DocumentKind kind,
                                                                 const QList<PlazaDocumentTemplate>& templates) {
    // Holds pointers into the caller's list to avoid copies; only the match is copied on return. A
    // template whose builder flag is unset counts as a non-builder.
    QList<const PlazaDocumentTemplate*> kept;
    for (const PlazaDocumentTemplate& t : templates)
        if (!t.builder.value_or(false)) kept.push_back(&t);
    // The keyword loop is the outer one: for a work order change, a template named "Work order"
    // wins over a "Change order" listed before it.
    for (const QString& keyword : keywords(kind))
        for (const PlazaDocumentTemplate* t : kept)
            if (t->id.toLower().contains(keyword) || t->name.toLower().contains(keyword)) return *t;
    return std::nullopt;
}

// Looks for the words in both texts at once, and the first test that hits decides. A "Proposal"
// made from an invoice template is therefore an invoice, and "Work order cancellation" is a work
// order change, because cancellation is tried last.
std::optional<PlazaMoneyHome::DocumentKind> PlazaMoneyHome::documentKind(const QString& kind,
                                                                         const QString& templateName) {
    const QString a = kind.toLower();
    const QString b = templateName.toLower();
    const auto has = [&](std::initializer_list<const char*> words) {
        for (const char* w : words) {
            const QString word = QString::fromLatin1(w);
            if (a.contains(word) || b.contains(word)) return true;
        }
        return false;
    };
    if (has({"invoice"})) return DocumentKind::invoice;
    if (has({"worksheet", "proposal", "quote"})) return DocumentKind::worksheet;
    if (has({"work order", "change order", "service change", "service_change"})) return DocumentKind::workOrderChange;
    if (has({"cancellation", "cancel"})) return DocumentKind::cancellation;
    return std::nullopt;
}

QList<PlazaMoneyHome::StageColumn> PlazaMoneyHome::board(const QList<PlazaDocumentSummary>& summaries,
                                                         std::optional<DocumentKind> kind, const QString& query) {
    const QString q = query.trimmed();
    QList<PlazaDocumentSummary> kept;
    for (const PlazaDocumentSummary& s : summaries) {
        if (isTest(s.title)) continue;
        // A document of no known kind differs from every requested kind, so it shows only when no
        // kind is asked for.
        if (kind && documentKind(s.kind, s.template_) != kind) continue;
        if (!q.isEmpty() && !s.title.contains(q, Qt::CaseInsensitive) && !s.client_name.contains(q, Qt::CaseInsensitive) &&
            !s.signer_name.contains(q, Qt::CaseInsensitive))
            continue;
        kept.push_back(s);
    }
    // Sorted before the split, so each column takes over this order by plain appending.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const PlazaDocumentSummary& a, const PlazaDocumentSummary& b) { return b.updated_at < a.updated_at; });
    // Declined and expired documents go back to the draft column, and paid ones count as signed.
    // The match is case-sensitive, and a status not named here puts the document in no column.
    const auto stageOf = [](const QString& status) -> std::optional<DocumentStage> {
        if (status == QLatin1String("Draft") || status == QLatin1String("Declined") || status == QLatin1String("Expired"))
            return DocumentStage::draft;
        if (status == QLatin1String("Sent")) return DocumentStage::sent;
        if (status == QLatin1String("Viewed") || status == QLatin1String("Opened")) return DocumentStage::opened;
        if (status == QLatin1String("Signed") || status == QLatin1String("Completed") || status == QLatin1String("Paid"))
            return DocumentStage::signed_;
        return std::nullopt;
    };
    QList<StageColumn> columns;
    // Made before any document is placed, so a stage without documents still has its column.
    for (DocumentStage stage : allDocumentStages()) columns.push_back({stage, {}});
    for (const PlazaDocumentSummary& s : kept)
        if (const auto stage = stageOf(s.status)) columns[int(*stage)].second.push_back(s);
    return columns;
}

QList<PlazaMoneyHome::DocumentKind> PlazaMoneyHome::documentKinds(bool booksAccess) {
    QList<DocumentKind> kinds{DocumentKind::worksheet};
    // Added in second place so the result keeps the order of allDocumentKinds, with or without
    // invoices.
    if (booksAccess) kinds.push_back(DocumentKind::invoice);
    kinds.push_back(DocumentKind::workOrderChange);
    kinds.push_back(DocumentKind::cancellation);
    return kinds;
}

QString PlazaMoneyHome::shortDate(const QString& day, const QString& today) {
    QList<int> numbers;
    // Pieces that are not numbers are left out, so the count of three below fails for them.
    // "2024-03-05T10:00" is cut to the day and gives 2024, 3, 5, which becomes "Mar 5".
    for (const QString& piece : day.left(10).split(u'-', Qt::SkipEmptyParts))
        if (const auto n = readInteger(piece)) numbers.push_back(*n);
    if (numbers.size() != 3 || numbers[1] < 1 || numbers[1] > 12) return {};
    QString text = QString::fromLatin1(kMonthNames[numbers[1] - 1]).left(3) + u' ' + QString::number(numbers[2]);
    const QString year = QString::number(numbers[0]);
    if (!today.startsWith(year)) text += QStringLiteral(", ") + year;
    return text;
}

QString PlazaMoneyHome::typeLabel(const PlazaDocumentSummary& summary) {
    if (const auto kind = documentKind(summary.kind, summary.template_)) return kindLabel(*kind);
    return summary.kind;
}

// Trims spaces and tabs and ignores case. The word must stand alone or be followed by a space or a
// long dash, so "test run" is a test and "Testimonial" is not; "[TEST]" counts with anything after
// it.
bool PlazaMoneyHome::isTest(const QString& title) {
    qsizetype start = 0;
    qsizetype end = title.size();
    while (start < end && (title[start] == u' ' || title[start] == u'\t')) ++start;
    while (end > start && (title[end - 1] == u' ' || title[end - 1] == u'\t')) --end;
    const QString t = title.mid(start, end - start).toUpper();
    return t == QLatin1String("TEST") || t.startsWith(QLatin1String("TEST ")) || t.startsWith(QStringLiteral("TEST\u2014")) ||
           t.startsWith(QLatin1String("[TEST]"));
}
