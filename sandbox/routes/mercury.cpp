// Sandbox: the Mercury link. The connection lives in memory (not connected at start); a token is
// accepted when it looks like a Mercury API token ("secret-token:mercury_…") and is never kept.
// The summary covers the months that end with the current one, from made-up bank data.
#include "ops_records_util.h"

#include <QDate>

// The route set lives in the helpers' namespace rather than importing it, so that compiled in one
// batch with route sets that use the chat family's helpers (namespace sandbox) no call can pick
// the other family's helper of the same name.
namespace sandbox_ops {

namespace {

// Reads the stored connection afresh on each call. With nothing stored, toObject() gives an empty
// object, whose "connected" reads as false, so a missing entry and a disconnected one behave
// alike.
QJsonObject link(PlazaSandboxState& state) { return fileObject(state, "mercury_link"); }

// The connection as the client sees it, used as the reply of the GET, POST and DELETE connection
// routes so that they have one shape. While disconnected, the other members are left out rather
// than sent empty.
QJsonObject status(PlazaSandboxState& state) {
    const QJsonObject l = link(state);
    if (!l.value("connected").toBool()) return QJsonObject{{"connected", false}};
    // The last check time is not part of this reply; it goes out with the summary instead.
    return QJsonObject{{"connected", true}, {"connected_at", l.value("connected_at")}, {"legal_name", "Halvorn Digital LLC"}};
}

// Year and month with zero padding, such as "2031-04", so the keys sort as text in date order.
QString monthKey(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM")); }

// The made-up bank activity of the month `back` months before this one (0: this month).
struct MonthFigures {
    // Both are positive amounts; money out carries no minus sign, which is why the net below is a
    // subtraction.
    qint64 in, out;
};
// The table repeats after twelve months, so a longer range still has figures: back = 13 gives 13 %
// 12 = 1, the same pair as last month (2210450 in, 1398010 out). `back` must not be negative,
// since a negative remainder would index before the table.
MonthFigures figures(int back) {
    static constexpr MonthFigures kMonths[] = {{1843200, 1211575}, {2210450, 1398010}, {1975000, 1502240},
                                               {2398775, 1287660}, {2054300, 1654905}, {1889900, 1190435},
                                               {2120000, 1335000}, {1950500, 1409900}, {2250000, 1300000},
                                               {2011000, 1488800}, {1932000, 1265000}, {2190000, 1350000}};
    return kMonths[back % 12];
}

// Builds the whole reply from fixed figures. Three things vary: the month list with `months`, the
// dates with today's date, and "checked_at" with the stored connection. The caller checks the
// connection and the range first.
QJsonObject summary(PlazaSandboxState& state, int months) {
    const QDate today = QDate::currentDate();
    const QDate first(today.year(), today.month(), 1);
    QJsonArray monthList;
    // Counts down so that the oldest month comes first and the current one last. For months = 3 in
    // April it appends February, March and April, with back = 2, 1 and 0. Zero months gives an
    // empty list.
    for (int back = std::max(months, 0) - 1; back >= 0; --back) {
        const MonthFigures f = figures(back);
        monthList.append(QJsonObject{{"month", monthKey(first.addMonths(-back))}, {"money_in", f.in}, {"money_out", f.out}});
    }
    // Taken apart from the loop so that "this_month" is filled even when no months were asked for.
    // Its net is 1843200 - 1211575 = 631625.
    const MonthFigures now = figures(0);
    // The five balances, the card's negative one included, add up to the "balance" of 19248925 in
    // the reply. Change one and the total must change with it, as nothing computes it.
    const QJsonArray accounts = {
        QJsonObject{{"name", "Operating ••4417"}, {"kind", "checking"}, {"balance", 8423190}},
        QJsonObject{{"name", "Payroll ••2208"}, {"kind", "checking"}, {"balance", 2410055}},
        QJsonObject{{"name", "Tax reserve ••9031"}, {"kind", "savings"}, {"balance", 3600000}},
        QJsonObject{{"name", "Treasury ••5120"}, {"kind", "treasury"}, {"balance", 5000000}},
        QJsonObject{{"name", "Mercury IO card ••7742"}, {"kind", "creditCard"}, {"balance", -184320}},
    };
    // Dates count back from today, so the list looks recent whenever the sandbox runs; the time of
    // day is fixed.
    auto day = [&](int back) { return today.addDays(-back).toString(Qt::ISODate) + QStringLiteral("T15:04:00Z"); };
    // Listed newest first, with money in as positive amounts and money out as negative ones. The
    // rows differ on purpose in status, receipt, category and account, including empty texts that
    // a client has to show.
    const QJsonArray transactions = {
        QJsonObject{{"id", "mtx-1009"}, {"date", day(0)}, {"amount", -12900}, {"name", "Figma"}, {"category", "Software"},
                    {"status", "pending"}, {"account", "Mercury IO card ••7742"}, {"has_receipt", false}, {"link", ""}},
        QJsonObject{{"id", "mtx-1008"}, {"date", day(1)}, {"amount", 480000}, {"name", "Northwind Dental"},
                    {"category", "Client revenue"}, {"status", "sent"}, {"account", "Operating ••4417"}, {"has_receipt", false},
                    {"link", ""}},
        QJsonObject{{"id", "mtx-1007"}, {"date", day(2)}, {"amount", -325000}, {"name", "Harbor Lofts rent"},
                    {"category", "Rent"}, {"status", "sent"}, {"account", "Operating ••4417"}, {"has_receipt", true}, {"link", ""}},
        QJsonObject{{"id", "mtx-1006"}, {"date", day(4)}, {"amount", -8650}, {"name", "Google Workspace"},
                    {"category", "Software"}, {"status", "sent"}, {"account", "Mercury IO card ••7742"}, {"has_receipt", true},
                    {"link", ""}},
        QJsonObject{{"id", "mtx-1005"}, {"date", day(6)}, {"amount", 215000}, {"name", "Cedar Roofing"},
                    {"category", "Client revenue"}, {"status", "sent"}, {"account", "Operating ••4417"}, {"has_receipt", false},
                    {"link", ""}},
        QJsonObject{{"id", "mtx-1004"}, {"date", day(9)}, {"amount", -64215}, {"name", "Meta Ads"}, {"category", ""},
                    {"status", "sent"}, {"account", ""}, {"has_receipt", false}, {"link", ""}},
        QJsonObject{{"id", "mtx-1003"}, {"date", day(12)}, {"amount", -1200000}, {"name", "Gusto payroll"},
                    {"category", "Payroll"}, {"status", "sent"}, {"account", "Payroll ••2208"}, {"has_receipt", false},
                    {"link", ""}},
    };
    // Read at this point, after the summary route has stored a new check time, so a refresh shows
    // in its own reply.
    const QJsonObject l = link(state);
    return QJsonObject{
        {"balance", 19248925},
        {"available", 19064605},
        {"accounts", accounts},
        {"months", monthList},
        {"this_month", QJsonObject{{"money_in", now.in}, {"money_out", now.out}, {"net", now.in - now.out}}},
        {"spend_by_category",
         QJsonArray{QJsonObject{{"category", "Payroll"}, {"amount", 5400000}, {"count", 12}},
                    QJsonObject{{"category", "Rent"}, {"amount", 1950000}, {"count", 6}},
                    QJsonObject{{"category", "Advertising"}, {"amount", 842115}, {"count", 31}},
                    QJsonObject{{"category", "Software"}, {"amount", 310440}, {"count", 48}},
                    QJsonObject{{"category", "Travel"}, {"amount", 128300}, {"count", 5}}}},
        {"income_by_category",
         QJsonArray{QJsonObject{{"category", "Client revenue"}, {"amount", 11840000}, {"count", 64}},
                    QJsonObject{{"category", "Interest"}, {"amount", 52150}, {"count", 6}}}},
        {"uncategorized", 3},
        {"transactions", transactions},
        {"checked_at", l.value("checked_at").toString()},
    };
}

}  // namespace

PLAZA_SANDBOX_ROUTES(mercury) {
    // The stand-in for Mercury's web application ("Open Mercury").
    server.route("GET", "/mercury/", [](const PlazaHttpRequest&) {
        // Fixed HTML that reads no state, so this handler captures nothing and asks for no
        // session.
        return PlazaHttpResponse::raw(200, "text/html; charset=utf-8",
                                      "<!doctype html><title>Mercury (sandbox)</title><h1>Mercury</h1>"
                                      "<p>The sandbox's stand-in for Mercury's web application.</p>");
    });
    server.route("GET", "/api/accounting/mercury/connection", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(status(state));
    });
    server.route("POST", "/api/accounting/mercury/connection", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString token = req.json().value("token").toString();
        // Checks the form alone: the prefix has 21 characters, so a length of 30 asks for at least
        // nine more after it. A missing token reads as empty text and fails on the prefix.
        if (!token.startsWith(QLatin1String("secret-token:mercury_")) || token.size() < 30 || token.contains(u' '))
            return PlazaHttpResponse::error(
                400, QStringLiteral("Mercury did not accept this token. Create a read-only API token in Mercury and paste it again."));
        const QString now = nowText();
        // Replaces the whole entry, so connecting again restarts both times. Connecting counts as
        // the first check.
        putFile(state, "mercury_link", QJsonObject{{"connected", true}, {"connected_at", now}, {"checked_at", now}});
        return PlazaHttpResponse::json(status(state));
    });
    server.route("DELETE", "/api/accounting/mercury/connection", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // Storing a lone false drops the old times as well; the summary answers 409 from here on.
        putFile(state, "mercury_link", QJsonObject{{"connected", false}});
        return PlazaHttpResponse::json(status(state));
    });
    server.route("GET", "/api/accounting/mercury/summary", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // Comes before the range check, so a disconnected client gets 409 whatever months it asks
        // for.
        if (!link(state).value("connected").toBool())
            return PlazaHttpResponse::error(409, QStringLiteral("Connect Mercury first."));
        bool ok = false;
        // Text that is not a whole number, the empty text included, leaves ok false and is refused
        // rather than read as 0, which is a valid request.
        const int months = req.queryValue("months").toInt(&ok);
        if (!ok || months < 0 || months > 24) return PlazaHttpResponse::error(400, QStringLiteral("Ask for 0 to 24 months."));
        if (req.queryValue("refresh") == QLatin1String("1")) {
            // Changes a copy of the entry and puts it back, which keeps "connected" and
            // "connected_at" as they were.
            QJsonObject l = link(state);
            l.insert("checked_at", nowText());
            putFile(state, "mercury_link", l);
        }
        return PlazaHttpResponse::json(summary(state, months));
    });
}

}  // namespace sandbox_ops
