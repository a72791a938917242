// Sandbox: payroll overview, period notes, approval, reopening, export and adjustments.
#include "ops_records_util.h"

using namespace sandbox_ops;

namespace {
QJsonObject periodOf(PlazaSandboxState& state, const QString& start) {
    return fileObject(state, "payroll").value("period_list").toObject().value(start).toObject();
}
void putPeriod(PlazaSandboxState& state, const QJsonObject& period) {
    QJsonObject payroll = fileObject(state, "payroll");
    QJsonObject list = payroll.value("period_list").toObject();
    list.insert(period.value("start").toString(), period);
    payroll.insert("period_list", list);
    QJsonArray periods = payroll.value("periods").toArray();
    const qsizetype i = indexOf(periods, period.value("start").toString(), "start");
    if (i >= 0) {
        QJsonObject s = periods.at(i).toObject();
        s.insert("status", period.value("status"));
        periods.replace(i, s);
        payroll.insert("periods", periods);
    }
    putFile(state, "payroll", payroll);
}
}  // namespace

PLAZA_SANDBOX_ROUTES(payroll) {
    server.route("GET", "/api/payroll", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        const QJsonObject payroll = fileObject(state, "payroll");
        QString start = req.queryValue("start");
        if (start.isEmpty() || periodOf(state, start).isEmpty()) start = payroll.value("periods").toArray().at(0).toObject().value("start").toString();
        return PlazaHttpResponse::json(QJsonObject{{"banner", payroll.value("banner")}, {"settings", payroll.value("settings")},
                                                   {"people", payroll.value("people")}, {"periods", payroll.value("periods")},
                                                   {"period", periodOf(state, start)}});
    });
    server.route("PATCH", "/api/payroll/periods/:start", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        QJsonObject p = periodOf(state, req.params.at(0));
        if (p.isEmpty()) return notFound(QStringLiteral("This pay period"));
        p.insert("notes", req.json().value("notes").toString());
        putPeriod(state, p);
        return PlazaHttpResponse::json(ok());
    });
    server.route("POST", "/api/payroll/periods/:start/:action", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        QJsonObject p = periodOf(state, req.params.at(0));
        if (p.isEmpty()) return notFound(QStringLiteral("This pay period"));
        const QString action = req.params.at(1);
        const QString status = p.value("status").toString();
        if (action == QLatin1String("approve")) {
            if (status != QLatin1String("Draft")) return PlazaHttpResponse::error(409, QStringLiteral("This period is already approved."));
            p.insert("status", "Approved");
            p.insert("approved_at", nowText());
        } else if (action == QLatin1String("reopen")) {
            p.insert("status", "Draft");
            p.remove("approved_at");
            p.remove("exported_at");
        } else if (action == QLatin1String("export")) {
            if (status == QLatin1String("Draft")) return PlazaHttpResponse::error(409, QStringLiteral("Approve the period before exporting."));
            p.insert("status", "Exported");
            p.insert("exported_at", nowText());
            putPeriod(state, p);
            QString csv = QStringLiteral("name,pay_type,hours,regular,bonus,gross\n");
            for (const QJsonValue& l : p.value("lines").toArray()) {
                const QJsonObject o = l.toObject();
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
        putPeriod(state, p);
        return PlazaHttpResponse::json(p);
    });
    server.route("DELETE", "/api/payroll/adjustments/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(req);
        QJsonObject payroll = fileObject(state, "payroll");
        QJsonObject list = payroll.value("period_list").toObject();
        for (auto it = list.begin(); it != list.end(); ++it) {
            QJsonObject p = it.value().toObject();
            QJsonArray lines = p.value("lines").toArray();
            for (qsizetype i = 0; i < lines.size(); ++i) {
                QJsonObject line = lines.at(i).toObject();
                QJsonArray adj = line.value("adjustments").toArray();
                const qsizetype k = indexOf(adj, req.params.at(0));
                if (k < 0) continue;
                if (p.value("status").toString() != QLatin1String("Draft"))
                    return PlazaHttpResponse::error(409, QStringLiteral("Reopen the period to change its adjustments."));
                adj.removeAt(k);
                line.insert("adjustments", adj);
                lines.replace(i, line);
                p.insert("lines", lines);
                putPeriod(state, p);
                return PlazaHttpResponse::json(ok());
            }
        }
        return notFound(QStringLiteral("This adjustment"));
    });
}
