// The sandbox's generated payment ledger (plaza-sandbox --generate N): N payments and N/10
// refund requests over the agency's clients, the same every time. Also used by the payments
// benchmark.
#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace sandbox_payments {

// Each field is worked out from the index i, with no clock or random source, so equal arguments
// give equal arrays. An n of zero or less gives an empty array.
inline QJsonArray generatedPayments(int n, const QJsonArray& clients) {
    const QStringList statuses{"Paid", "Paid", "Paid", "Pending", "Refunded"};
    const QStringList prefixes{"provider-", "saved-", "pay-g"};
    QJsonArray payments;
    for (int i = 0; i < n; ++i) {
        // Clients are dealt out in turn. The empty check also prevents a modulo by zero, and the
        // empty object it yields makes the client fields drop out below.
        const QJsonObject c = clients.isEmpty() ? QJsonObject{} : clients.at(i % clients.size()).toObject();
        // Days count back from a fixed date and wrap, so payment 720 has the same day as payment
        // 0.
        const QDate day = QDate(2026, 12, 16).addDays(-(i % 720));
        // The number makes the id unique, the prefix only varies its form. For i = 4 this gives
        // "saved-100004", amount 5000 + 31676 = 36676 and status "Refunded".
        QJsonObject p{{"id", prefixes.at(i % 3) + QString::number(100000 + i)},
                      {"amount", 5000 + (i * 7919) % 400000},
                      {"currency", "USD"},
                      {"status", statuses.at(i % statuses.size())},
                      {"reference", QStringLiteral("Ref %1").arg(200000 + i)},
                      {"paid_on", day.toString(Qt::ISODate)}};
        if (!c.isEmpty()) {
            p.insert("client_id", c.value("id"));
            p.insert("client_name", c.value("name"));
        }
        payments.append(p);
    }
    return payments;
}

inline QJsonArray generatedRefundRequests(const QJsonArray& payments) {
    QJsonArray requests;
    const int n = int(payments.size());
    // Integer division keeps i * 10 inside the array: 25 payments give two requests, for payments
    // 0 and 10.
    for (int i = 0; i < n / 10; ++i) {
        const QJsonObject pay = payments.at(i * 10).toObject();
        requests.append(QJsonObject{{"id", QStringLiteral("rrg%1").arg(i)},
                                    {"payment_id", pay.value("id")},
                                    {"amount", 1000},
                                    {"reason", "Generated request"},
                                    {"status", i % 3 == 0 ? "Refunded" : (i % 3 == 1 ? "Requested" : "Declined")},
                                    {"requested_by_id", "u-2"},
                                    {"requested_by_name", "Tobias Lindqvist"},
                                    {"requested_at", "2026-12-01T10:00:00Z"},
                                    {"client_name", pay.value("client_name").toString()},
                                    {"reference", pay.value("reference")},
                                    {"paid_amount", pay.value("amount")},
                                    {"mine", false}});
    }
    return requests;
}

}  // namespace sandbox_payments
