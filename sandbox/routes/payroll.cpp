// Sandbox: payroll overview, period notes, approval, reopening, export and adjustments.
#include "ops_records_util.h"

#include <QDate>
#include <QRegularExpression>

// The route set lives in the helpers' namespace rather than importing it, so that compiled in one
// batch with route sets that use the chat family's helpers (namespace sandbox) no call can pick
// the other family's helper of the same name.
namespace sandbox_ops {

namespace {
// Returns a copy, so changes must go back through putPeriod. An unknown start gives an empty
// object, which the routes use as their test for a missing period.
QJsonObject periodOf(PlazaSandboxState& state, const QString& start) {
    return fileObject(state, "payroll").value("period_list").toObject().value(start).toObject();
}
// A period lives in two places: the full record in "period_list", keyed by its start, and a
// summary in the "periods" array. Saving through here keeps the status in both the same. The
// payroll is read anew on each call, so a caller must not afterwards store a payroll object it
// read earlier, or this change would be lost.
void putPeriod(PlazaSandboxState& state, const QJsonObject& period) {
    QJsonObject payroll = fileObject(state, "payroll");
    QJsonObject list = payroll.value("period_list").toObject();
    list.insert(period.value("start").toString(), period);
    payroll.insert("period_list", list);
    QJsonArray periods = payroll.value("periods").toArray();
    const qsizetype i = indexOf(periods, period.value("start").toString(), "start");
    // Only the status is copied to the summary. Without a summary entry the full record is still
    // stored.
    if (i >= 0) {
        QJsonObject s = periods.at(i).toObject();
        s.insert("status", period.value("status"));
        periods.replace(i, s);
        payroll.insert("periods", periods);
    }
    putFile(state, "payroll", payroll);
}

// Works a draft period's lines out again from the people's pay settings and the adjustments:
// one line per included person (hours kept), regular pay from the rate (an hourly rate times the
// hours; an annual salary over the periods of a year), bonuses from the adjustments, and the
// totals. A person without a usable rate needs one before the period can be approved.
QJsonObject recomputed(const QJsonObject& period, const QJsonArray& people, const QString& frequency) {
    // The old lines are indexed by person so that hours, adjustments and other stored fields carry
    // over. Someone with no old line starts from an empty object, which means zero seconds and no
    // adjustments.
    QHash<QString, QJsonObject> before;
    for (const QJsonValue& l : period.value("lines").toArray()) before.insert(l.toObject().value("user_id").toString(), l.toObject());
    // Every frequency other than "biweekly", a missing one included, counts as 52 periods a year.
    const qint64 periodsPerYear = frequency == QLatin1String("biweekly") ? 26 : 52;
    QJsonArray lines;
    qint64 seconds = 0, regular = 0, bonus = 0, gross = 0;
    for (const QJsonValue& pv : people) {
        const QJsonObject person = pv.toObject();
        if (!person.value("included").toBool()) continue;
        const QString id = person.value("id").toString();
        QJsonObject line = before.value(id);
        const qint64 rate = person.value("rate_cents").toInteger();
        const bool salary = person.value("pay_type").toString() == QLatin1String("salary");
        const qint64 worked = line.value("seconds").toInteger();
        // A salary ignores the hours, and its division drops the fraction: 5000000 cents over 26
        // periods is 192307. Hourly pay is rounded to the nearest cent by adding half of 3600
        // first: 5400 seconds at 2501 cents is 3751.5, which becomes 3752.
        const qint64 pay = salary ? rate / periodsPerYear : (worked * rate + 1800) / 3600;
        qint64 extra = 0;
        const QJsonArray adjustments = line.value("adjustments").toArray();
        // Bonuses and commissions are summed alike, so both end up in bonus_cents.
        for (const QJsonValue& a : adjustments) extra += a.toObject().value("amount_cents").toInteger();
        line.insert("user_id", id);
        line.insert("name", person.value("name"));
        line.insert("pay_type", person.value("pay_type"));
        line.insert("rate_cents", rate);
        line.insert("seconds", worked);
        line.insert("regular_cents", pay);
        line.insert("bonus_cents", extra);
        line.insert("gross_cents", pay + extra);
        line.insert("needs_rate", rate <= 0);
        // No adjustments is stored as null rather than an empty array. Code that reads the field
        // uses toArray(), which turns null back into an empty array.
        if (adjustments.isEmpty()) line.insert("adjustments", QJsonValue::Null);
        lines.append(line);
        // The totals add up the already rounded line values, so they match the sum of the lines to
        // the cent.
        seconds += worked;
        regular += pay;
        bonus += extra;
        gross += pay + extra;
    }
    // Starting from the old period keeps its start, status, notes and other fields; only the lines
    // and totals are replaced.
    QJsonObject out = period;
    out.insert("lines", lines);
    out.insert("totals", QJsonObject{{"seconds", seconds}, {"regular_cents", regular}, {"bonus_cents", bonus},
                                     {"gross_cents", gross}, {"people", lines.size()}});
    return out;
}

// Works from what is stored, so a caller must save its own change before calling this. The loop
// runs over a snapshot, while putPeriod reads the store again for each save, so one draft's result
// does not overwrite another's.
void recomputeDrafts(PlazaSandboxState& state) {
    const QJsonObject payroll = fileObject(state, "payroll");
    const QString frequency = payroll.value("settings").toObject().value("frequency").toString();
    for (const QJsonValue& v : payroll.value("period_list").toObject()) {
        const QJsonObject p = v.toObject();
        // Periods that are no longer drafts keep the figures they had when approved, even if a
        // rate changes later.
        if (p.value("status").toString() == QLatin1String("Draft"))
            putPeriod(state, recomputed(p, payroll.value("people").toArray(), frequency));
    }
}

// The pattern fixes the shape and the round trip checks the calendar: 2026-02-30 matches the
// pattern but parses to an invalid date, whose text is empty and so differs from the input.
bool isPayrollDay(const QString& text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    return pattern.match(text).hasMatch() && QDate::fromString(text, Qt::ISODate).toString(Qt::ISODate) == text;
}

// The period comes in as a copy that the route has already found to exist. All checks come before
// the first save, so a refused request changes nothing.
PlazaHttpResponse addAdjustment(PlazaSandboxState& state, const PlazaHttpRequest& req, QJsonObject p) {
    if (p.value("status").toString() != QLatin1String("Draft"))
        return PlazaHttpResponse::error(409, QStringLiteral("Reopen the period to change its adjustments."));
    const QJsonObject body = req.json();
    const QString user = body.value("user_id").toString();
    const QString kind = body.value("kind").toString();
    const QJsonValue amount = body.value("amount_cents");
    if (kind != QLatin1String("Bonus") && kind != QLatin1String("Commission"))
        return PlazaHttpResponse::error(400, QStringLiteral("Choose a bonus or a commission."));
    // JSON numbers arrive as doubles, so a whole number is recognised by comparing both readings.
    // For 10.5 toInteger() falls back to 0, which differs, and the amount is refused.
    if (!amount.isDouble() || amount.toDouble() != double(amount.toInteger()) || amount.toInteger() < 1)
        return PlazaHttpResponse::error(400, QStringLiteral("Enter an amount of at least one cent."));
    if (!body.value("note").isString()) return PlazaHttpResponse::error(400, QStringLiteral("Add a reason."));
    QJsonArray lines = p.value("lines").toArray();
    // An adjustment hangs on an existing line, so the person must already have one in this period.
    const qsizetype i = indexOf(lines, user, "user_id");
    if (i < 0) return PlazaHttpResponse::error(409, QStringLiteral("This person has no pay line in this period."));
    QJsonObject line = lines.at(i).toObject();
    QJsonArray adjustments = line.value("adjustments").toArray();
    const QString id = newId("adj-");
    adjustments.append(QJsonObject{{"id", id}, {"user_id", user}, {"kind", kind}, {"amount_cents", amount.toInteger()},
                                   {"note", body.value("note").toString()}, {"deal_id", QJsonValue::Null}});
    // Qt's JSON values are copies, so the change is put back level by level: adjustments into the
    // line, the line into the lines, the lines into the period.
    line.insert("adjustments", adjustments);
    lines.replace(i, line);
    p.insert("lines", lines);
    // The save must come first, because recomputeDrafts reads the store. It then brings the bonus,
    // gross and total figures up to date.
    putPeriod(state, p);
    recomputeDrafts(state);
    return PlazaHttpResponse::json(QJsonObject{{"id", id}});
}

}  // namespace

PLAZA_SANDBOX_ROUTES(payroll) {
    server.route("PATCH", "/api/payroll/people/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject payroll = fileObject(state, "payroll");
        QJsonArray people = payroll.value("people").toArray();
        const qsizetype i = indexOf(people, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This person"));
        // The body must carry included, pay_type and a whole rate_cents each time, even when only
        // one of them changes.
        const QJsonObject body = req.json();
        const QJsonValue rate = body.value("rate_cents");
        const QString payType = body.value("pay_type").toString();
        const QString start = body.value("start_date").toString();
        if (!body.value("included").isBool()) return PlazaHttpResponse::error(400, QStringLiteral("Say whether this person is on payroll."));
        if (payType != QLatin1String("hourly") && payType != QLatin1String("salary"))
            return PlazaHttpResponse::error(400, QStringLiteral("Choose hourly or annual salary."));
        // Zero is accepted here, and the person's draft lines are then marked with needs_rate.
        if (!rate.isDouble() || rate.toDouble() != double(rate.toInteger()) || rate.toInteger() < 0)
            return PlazaHttpResponse::error(400, QStringLiteral("Enter a rate of zero or more."));
        if (!start.isEmpty() && !isPayrollDay(start)) return PlazaHttpResponse::error(400, QStringLiteral("Enter the start date as YYYY-MM-DD."));
        QJsonObject person = people.at(i).toObject();
        person.insert("included", body.value("included").toBool());
        person.insert("pay_type", payType);
        person.insert("rate_cents", rate.toInteger());
        person.insert("hubstaff_name", body.value("hubstaff_name").toString());
        // An empty or missing start date removes the stored one.
        if (start.isEmpty()) person.remove("start_date");
        else person.insert("start_date", start);
        people.replace(i, person);
        payroll.insert("people", people);
        // The new settings must be in the store before the drafts are worked out again from them.
        putFile(state, "payroll", payroll);
        recomputeDrafts(state);
        return PlazaHttpResponse::json(ok());
    });
    server.route("GET", "/api/payroll", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject payroll = fileObject(state, "payroll");
        QString start = req.queryValue("start");
        // A missing or unknown start falls back to the first entry of "periods". If that list is
        // empty too, the reply carries an empty period.
        if (start.isEmpty() || periodOf(state, start).isEmpty()) start = payroll.value("periods").toArray().at(0).toObject().value("start").toString();
        return PlazaHttpResponse::json(QJsonObject{{"banner", payroll.value("banner")}, {"settings", payroll.value("settings")},
                                                   {"people", payroll.value("people")}, {"periods", payroll.value("periods")},
                                                   {"period", periodOf(state, start)}});
    });
    server.route("PATCH", "/api/payroll/periods/:start", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = periodOf(state, req.params.at(0));
        if (p.isEmpty()) return notFound(QStringLiteral("This pay period"));
        // Notes can be changed in any status. No figure depends on them, so nothing is recomputed.
        p.insert("notes", req.json().value("notes").toString());
        putPeriod(state, p);
        return PlazaHttpResponse::json(ok());
    });
    server.route("POST", "/api/payroll/periods/:start/:action", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject p = periodOf(state, req.params.at(0));
        if (p.isEmpty()) return notFound(QStringLiteral("This pay period"));
        const QString action = req.params.at(1);
        // Adding an adjustment shares this route because :action matches any last segment. It does
        // its own status check and saving.
        if (action == QLatin1String("adjustments")) return addAdjustment(state, req, p);
        const QString status = p.value("status").toString();
        if (action == QLatin1String("approve")) {
            // Only a draft can be approved, so an exported period is refused here as well.
            if (status != QLatin1String("Draft")) return PlazaHttpResponse::error(409, QStringLiteral("This period is already approved."));
            p.insert("status", "Approved");
            p.insert("approved_at", nowText());
        } else if (action == QLatin1String("reopen")) {
            // Reopening works from any status and clears both time stamps, leaving the period as
            // an ordinary draft.
            p.insert("status", "Draft");
            p.remove("approved_at");
            p.remove("exported_at");
            // The period must be stored as a draft first, since recomputeDrafts skips any other
            // status. This picks up pay settings changed while the period was closed.
            putPeriod(state, p);
            recomputeDrafts(state);
            // Read back from the store, because p still holds the figures from before the
            // recomputation.
            return PlazaHttpResponse::json(periodOf(state, p.value("start").toString()));
        } else if (action == QLatin1String("export")) {
            // An exported period may be exported again, which renews exported_at. The lines are
            // written as stored, without a new calculation.
            if (status == QLatin1String("Draft")) return PlazaHttpResponse::error(409, QStringLiteral("Approve the period before exporting."));
            p.insert("status", "Exported");
            p.insert("exported_at", nowText());
            putPeriod(state, p);
            QString csv = QStringLiteral("name,pay_type,hours,regular,bonus,gross\n");
            for (const QJsonValue& l : p.value("lines").toArray()) {
                const QJsonObject o = l.toObject();
                // The first call fills %1 and %2, and each later one fills the lowest marker left,
                // so the calls must keep the header's order. Seconds become hours and cents become
                // whole units with two decimals: 5400 gives 1.50 and 12345 gives 123.45.
                csv += QStringLiteral("%1,%2,%3,%4,%5,%6\n")
                           .arg(o.value("name").toString(), o.value("pay_type").toString())
                           .arg(double(o.value("seconds").toInteger()) / 3600.0, 0, 'f', 2)
                           .arg(double(o.value("regular_cents").toInteger()) / 100.0, 0, 'f', 2)
                           .arg(double(o.value("bonus_cents").toInteger()) / 100.0, 0, 'f', 2)
                           .arg(double(o.value("gross_cents").toInteger()) / 100.0, 0, 'f', 2);
            }
            return PlazaHttpResponse::json(QJsonObject{
                {"filename", QStringLiteral("payroll-") + p.value("start").toString() + QStringLiteral(".csv")},
                {"csv", csv}, {"period", p}});
        } else {
            return notFound(QStringLiteral("This action"));
        }
        // Only approve gets here; the other branches have returned by now.
        putPeriod(state, p);
        return PlazaHttpResponse::json(p);
    });
    server.route("DELETE", "/api/payroll/adjustments/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject payroll = fileObject(state, "payroll");
        QJsonObject list = payroll.value("period_list").toObject();
        // The request names just the adjustment, so every period and line is searched until the id
        // turns up. The loop walks a local copy, which putPeriod does not touch.
        for (auto it = list.begin(); it != list.end(); ++it) {
            QJsonObject p = it.value().toObject();
            QJsonArray lines = p.value("lines").toArray();
            for (qsizetype i = 0; i < lines.size(); ++i) {
                QJsonObject line = lines.at(i).toObject();
                QJsonArray adj = line.value("adjustments").toArray();
                const qsizetype k = indexOf(adj, req.params.at(0));
                if (k < 0) continue;
                // The status is checked only once the adjustment is found, so an id in a closed
                // period gives 409 and an unknown id gives not found.
                if (p.value("status").toString() != QLatin1String("Draft"))
                    return PlazaHttpResponse::error(409, QStringLiteral("Reopen the period to change its adjustments."));
                // Removing the last adjustment leaves an empty array, which the recomputation
                // below stores as null.
                adj.removeAt(k);
                line.insert("adjustments", adj);
                lines.replace(i, line);
                p.insert("lines", lines);
                putPeriod(state, p);
                recomputeDrafts(state);
                return PlazaHttpResponse::json(ok());
            }
        }
        return notFound(QStringLiteral("This adjustment"));
    });
}

}  // namespace sandbox_ops
