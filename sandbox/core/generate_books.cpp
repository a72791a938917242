// Generated books and payments for the bookkeeping benchmark.
#include "core/generate.h"

#include <QDate>
#include <QStringList>

namespace {
// The modulo keeps each day inside the 184-day span: 0 gives 2026-07-01, 183 gives 2026-12-31 and
// 184 would wrap to the start.
QString dayOf(int i) { return QDate(2026, 7, 1).addDays(i % 184).toString(Qt::ISODate); }
const QStringList kClients = {"Cedar Roofing Co.", "Bluebird Bakery", "Summit Legal", "Harbor Auto", "Maple Pediatrics",
                              "Ironwood Fitness", "Lakeside Realty", "Northwind Dental", "Red Mesa Grill", "Pecan Street Pediatrics"};
const QStringList kMemos = {"Retainer", "Website care", "Ad spend", "Hosting", "Software", "Contractor", "Office rent", ""};
const QStringList kEntrySources = {"", "payment", "customer_receipt", "bill_payment", "bank", "invoice"};
}  // namespace

QJsonArray PlazaSandboxGenerate::booksEntries(int n, quint64 seed) {
    PlazaSandboxRandom random(seed);
    QJsonArray out;
    for (int i = 1; i <= n; ++i) {
        // Every fifth entry sets its source without a draw, so adding or moving a draw in this
        // loop changes the rows after it.
        const QString source = i % 5 == 0 ? QStringLiteral("payment") : random.pick(kEntrySources);
        // The amount runs from -100000 to 399999, so some entries are negative.
        QJsonObject e{{"id", QStringLiteral("ge-%1").arg(i)},
                      {"entry_date", dayOf(int(random.below(184)))},
                      {"memo", random.pick(kMemos) + (i % 3 ? QStringLiteral(" — ") + random.pick(kClients) : QString())},
                      {"amount", qint64(random.below(500000)) - 100000}};
        e.insert("source_type", source.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(source));
        // A "payment" source that was drawn rather than forced gets an id too, built from the
        // row's own number: entry ge-5 names gp-5.
        e.insert("source_id", source == QLatin1String("payment") ? QJsonValue(QStringLiteral("gp-%1").arg(i)) : QJsonValue(QJsonValue::Null));
        out.append(e);
    }
    return out;
}

QJsonArray PlazaSandboxGenerate::payments(int n, quint64 seed) {
    // The offset starts a different sequence from the one booksEntries() draws with the same seed.
    PlazaSandboxRandom random(seed + 7);
    QJsonArray out;
    for (int i = 1; i <= n; ++i) {
        // One draw out of twenty settles both the id and the status: 0 makes a "refund-" line
        // whose status still falls through to "Paid", 1 is Pending, 2 is Refunded and 3 to 19 are
        // Paid.
        const quint32 kind = random.below(20);
        const bool refund = kind == 0;
        const QString status = kind == 1 ? QStringLiteral("Pending") : kind == 2 ? QStringLiteral("Refunded") : QStringLiteral("Paid");
        QJsonObject p{{"id", refund ? QStringLiteral("refund-gp-%1").arg(i) : QStringLiteral("gp-%1").arg(i)},
                      {"amount", qint64(random.below(300000)) + 500},
                      {"currency", "usd"},
                      {"status", status},
                      {"reference", QStringLiteral("Ref %1").arg(1000 + i)},
                      {"paid_on", dayOf(int(random.below(184))) + QStringLiteral("T15:00:00Z")},
                      {"client_name", random.pick(kClients)}};
        p.insert("client_id", QJsonValue(QJsonValue::Null));
        p.insert("document_id", i % 2 ? QJsonValue(QStringLiteral("doc-%1").arg(i)) : QJsonValue(QJsonValue::Null));
        out.append(p);
    }
    return out;
}
