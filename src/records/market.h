// Market scan records: the user's scans with the daily allowance, one scan and its report.
#pragma once

#include "records/decode.h"

// The findings of a finished scan.
struct PlazaMarketReport {
    struct Market {
        qint64 count = 0;
        std::optional<double> avg_rating;
        std::optional<qint64> median_reviews;
        PLAZA_FIELDS(Market, count, avg_rating, median_reviews)
    };
    struct Opportunity {
        QString title;
        QString detail;
        QString service_name;
        std::optional<QString> source;
        PLAZA_FIELDS(Opportunity, title, detail, service_name, source)
        QString listID() const { return title + detail; }
    };
    struct Prospect {
        QString name;
        QString summary;
        QList<QString> gaps;
        QList<QString> services;
        PLAZA_FIELDS(Prospect, name, summary, gaps, services)
        QString listID() const { return name + summary; }
    };
    struct Competitor {
        qint64 position = 0;
        QString name;
        std::optional<double> rating;
        std::optional<qint64> reviews;
        std::optional<QString> website;
        PLAZA_FIELDS(Competitor, position, name, rating, reviews, website)
        QString listID() const { return name + QString::number(position); }
    };
    struct Source {
        QString key;
        QString label;
        QString source;
        QString status;
        std::optional<QString> message;
        PLAZA_FIELDS(Source, key, label, source, status, message)
        const QString& listID() const { return key; }
    };

    Market market;
    QList<Opportunity> opportunities;
    QList<Prospect> prospects;
    QList<Competitor> competitors;
    QList<Source> sources;
    QString pitch;
    PLAZA_FIELDS(PlazaMarketReport, market, opportunities, prospects, competitors, sources, pitch)
};

// One scan. Its `error` is the scan's own failure text (data, not a failed request), and its
// report is read only when the report object says it is usable (`ok` true).
struct PlazaMarketScan {
    // The one member read from "report" before the report itself.
    struct ReportMarker {
        bool ok = false;
        PLAZA_FIELDS(ReportMarker, ok)
    };

    QString id;
    QString business;
    QString city;
    QString website;
    QString service;
    QString status;  // "queued", "running", "done", "failed"
    QString mode;    // "business" or "market"
    QString created_at;
    std::optional<QString> error;
    std::optional<PlazaMarketReport> report;

    static PlazaMarketScan fromJson(const QJsonValue& v) {
        using plaza::decode::field;
        const QJsonObject o = plaza::decode::object(v);
        PlazaMarketScan r;
        field(o, QLatin1StringView("id"), r.id);
        field(o, QLatin1StringView("business"), r.business);
        field(o, QLatin1StringView("city"), r.city);
        field(o, QLatin1StringView("website"), r.website);
        field(o, QLatin1StringView("service"), r.service);
        field(o, QLatin1StringView("status"), r.status);
        field(o, QLatin1StringView("mode"), r.mode);
        field(o, QLatin1StringView("created_at"), r.created_at);
        field(o, QLatin1StringView("error"), r.error);
        std::optional<ReportMarker> marker;
        field(o, QLatin1StringView("report"), marker);
        if (marker && marker->ok) r.report = PlazaMarketReport::fromJson(o.value(QLatin1StringView("report")));
        return r;
    }
    template <class V> void visitFields(V&& v) const {
        v("id", id); v("business", business); v("city", city); v("website", website); v("service", service);
        v("status", status); v("mode", mode); v("created_at", created_at); v("error", error); v("report", report);
    }

    // "Plumbing around Austin, TX" for a market scan, the business otherwise.
    QString title() const {
        return mode == QLatin1String("market") ? service + QStringLiteral(" around ") + city : business;
    }
    bool isWorking() const { return status == QLatin1String("queued") || status == QLatin1String("running"); }
    const QString& listID() const { return id; }
};

// GET /api/market-scan
struct PlazaMarketScanIndex {
    bool online = false;
    qint64 daily_limit = 0;
    qint64 used_today = 0;
    QList<PlazaMarketScan> scans;
    PLAZA_FIELDS(PlazaMarketScanIndex, online, daily_limit, used_today, scans)
    bool canStartScan() const { return used_today < daily_limit; }
};

// Reply of POST /api/market-scan, which starts a scan.
struct PlazaMarketScanStarted {
    QString id;
    QString status;
    PLAZA_FIELDS(PlazaMarketScanStarted, id, status)
};

PLAZA_EXTERN_DECODERS(PlazaMarketReport::Market, PlazaMarketReport::Opportunity, PlazaMarketReport::Prospect, PlazaMarketReport::Competitor, PlazaMarketReport::Source, PlazaMarketReport, PlazaMarketScan::ReportMarker, PlazaMarketScanIndex, PlazaMarketScanStarted)
