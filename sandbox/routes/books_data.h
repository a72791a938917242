// The sandbox's books as data, for the benchmarks: the generated data set of --generate N and
// the overview and register replies the routes derive from it.
#pragma once

#include <QJsonObject>

namespace PlazaSandboxBooks {

// The books file with N bills and invoices (three stored lines each), N payments and receipts,
// 2N/3 unmatched bank rows and a journal of N entries over `base`'s chart of accounts.
QJsonObject generated(const QJsonObject& base, int n);
// GET /api/accounting for these books.
QJsonObject overview(const QJsonObject& books);
// One register page (all accounts, the whole of 2026) from `offset`.
QJsonObject registerPage(const QJsonObject& books, qint64 offset, qint64 limit);

}  // namespace PlazaSandboxBooks
