// Client portal records: the portal accounts with their people and sources, alerts, the
// access checklist, the dashboard of one portal, monthly reports and invitations. Analytics
// figures are decimal measurements.
#pragma once

#include "records/decode.h"

struct PlazaPortalPerson {
    QString id;
    QString email;
    QString name;
    QString status;
    PLAZA_FIELDS(PlazaPortalPerson, id, email, name, status)
    const QString& listID() const { return id; }
};

// The state of one data source of a portal.
struct PlazaPortalSource {
    QString status;  // "connected", "connecting", "error", or other words
    QString message;
    std::optional<QString> checked_at;
    PLAZA_FIELDS(PlazaPortalSource, status, message, checked_at)
};

struct PlazaPortalAccount {
    QString id;
    std::optional<QString> item_id;
    QString name;
    QString domain;
    bool active = false;
    QList<PlazaPortalPerson> people;
    std::optional<QString> synced_at;
    std::optional<QString> ga4_property;
    std::optional<QString> gsc_site;
    std::optional<QString> ads_customer_id;
    std::optional<QString> calls_source;
    std::optional<QString> cms_site_id;
    std::optional<QString> cms_host;
    std::optional<QString> form_probe_url;
    std::optional<QMap<QString, PlazaPortalSource>> sources;
    PLAZA_FIELDS(PlazaPortalAccount, id, item_id, name, domain, active, people, synced_at, ga4_property, gsc_site,
                 ads_customer_id, calls_source, cms_site_id, cms_host, form_probe_url, sources)
    const QString& listID() const { return id; }
};

struct PlazaPortalAlert {
    QString id;
    std::optional<QString> account_id;
    std::optional<QString> account_name;
    QString severity;  // "critical", "warning", anything else is information
    QString title;
    QString body;
    QString created_at;
    std::optional<QString> acknowledged_at;
    PLAZA_FIELDS(PlazaPortalAlert, id, account_id, account_name, severity, title, body, created_at, acknowledged_at)
    const QString& listID() const { return id; }
};

struct PlazaPortalReportSummary {
    QString id;
    QString month;
    bool published = false;
    QString created_at;
    QString created_by;
    PLAZA_FIELDS(PlazaPortalReportSummary, id, month, published, created_at, created_by)
    const QString& listID() const { return id; }
};

// The service's health summary of a portal; every key optional.
struct PlazaPortalHealth {
    struct Trend {
        std::optional<double> value;   // a count over the last seven days
        std::optional<double> change;  // percent against the previous period
        PLAZA_FIELDS(Trend, value, change)
        bool operator==(const Trend&) const = default;
    };
    struct Uptime {
        bool ok = false;
        std::optional<QString> checked_at;
        std::optional<double> latency_ms;
        PLAZA_FIELDS(Uptime, ok, checked_at, latency_ms)
        bool operator==(const Uptime&) const = default;
    };
    std::optional<QString> level;  // "red", "amber", "green"
    std::optional<QList<QString>> reasons;
    std::optional<qint64> live_sources;
    std::optional<Trend> traffic;
    std::optional<Trend> leads;
    std::optional<Trend> clicks;
    std::optional<Uptime> uptime;
    PLAZA_FIELDS(PlazaPortalHealth, level, reasons, live_sources, traffic, leads, clicks, uptime)
    bool operator==(const PlazaPortalHealth&) const = default;
};

// GET /api/portal-admin/access
struct PlazaPortalAccess {
    struct Client {
        struct Item {
            QString source;
            QString label;
            bool live = false;
            bool soon = false;
            QString action;
            PLAZA_FIELDS(Item, source, label, live, soon, action)
            const QString& listID() const { return source; }
        };
        QString id;
        QList<Item> items;
        PLAZA_FIELDS(Client, id, items)
        const QString& listID() const { return id; }
    };
    QList<Client> clients;
    PLAZA_FIELDS(PlazaPortalAccess, clients)
};

// One monthly portal report.
struct PlazaPortalReport {
    struct KPI {
        std::optional<double> value;
        std::optional<double> previous;
        std::optional<double> change;  // percent against the previous period
        PLAZA_FIELDS(KPI, value, previous, change)
    };
    struct Source {
        QString status;
        std::optional<QString> needs;
        std::optional<QMap<QString, KPI>> kpis;
        PLAZA_FIELDS(Source, status, needs, kpis)
    };
    struct Website {
        std::optional<double> uptime_pct;
        qint64 checks = 0;
        PLAZA_FIELDS(Website, uptime_pct, checks)
    };
    struct Work {
        QString day;
        QString title;
        QString detail;
        QString category;
        PLAZA_FIELDS(Work, day, title, detail, category)
        QString listID() const { return day + title; }
    };
    struct Sections {
        std::optional<Source> ga4;
        std::optional<Source> gsc;
        std::optional<Source> ads;
        std::optional<Source> leads;
        std::optional<Website> website;
        std::optional<QList<Work>> work;
        PLAZA_FIELDS(Sections, ga4, gsc, ads, leads, website, work)
    };

    QString id;
    bool published = false;
    QString month;
    QString account;
    QString domain;
    QString summary;
    Sections sections;
    PLAZA_FIELDS(PlazaPortalReport, id, published, month, account, domain, summary, sections)
    const QString& listID() const { return id; }
};

// The dashboard of one portal over a range of days.
struct PlazaPortalDashboard {
    struct Point {
        QString date;
        double value = 0;
        double previous = 0;
        PLAZA_FIELDS(Point, date, value, previous)
        const QString& listID() const { return date; }
    };

    // One source of the dashboard. The service sends one array under "recent": leads for the
    // leads source, calls for the calls source. It is read twice, once as leads and once as
    // calls; a reading that fails leaves its field empty instead of failing the dashboard.
    struct Source {
        struct Page {
            QString path;
            double views = 0;
            PLAZA_FIELDS(Page, path, views)
            const QString& listID() const { return path; }
        };
        struct Query {
            QString query;
            double clicks = 0;
            double impressions = 0;
            std::optional<double> position;
            PLAZA_FIELDS(Query, query, clicks, impressions, position)
            const QString& listID() const { return query; }
        };
        struct Lead {
            QString received_at;
            std::optional<QString> name;
            std::optional<QString> source;
            std::optional<QString> page;
            PLAZA_FIELDS(Lead, received_at, name, source, page)
            QString listID() const { return received_at + name.value_or(QString()); }
        };
        struct Call {
            QString id;
            QString started_at;
            std::optional<QString> customer_phone;
            std::optional<QString> source;
            std::optional<qint64> answered;  // 1 answered; 0, another value or none: missed
            std::optional<qint64> duration;
            PLAZA_FIELDS(Call, id, started_at, customer_phone, source, answered, duration)
            bool wasAnswered() const { return answered == 1; }
            const QString& listID() const { return id; }
        };

        QString status;
        std::optional<QString> needs;
        std::optional<QMap<QString, PlazaPortalReport::KPI>> kpis;
        std::optional<QList<Point>> series;
        std::optional<QString> through;
        std::optional<QList<Page>> top_pages;
        std::optional<QList<Query>> top_queries;
        std::optional<QList<Lead>> recent;
        std::optional<QList<Call>> recent_calls;  // read from "recent"

        static Source fromJson(const QJsonValue& v) {
            using plaza::decode::field;
            const QJsonObject o = plaza::decode::object(v);
            Source r;
            field(o, QLatin1StringView("status"), r.status);
            field(o, QLatin1StringView("needs"), r.needs);
            field(o, QLatin1StringView("kpis"), r.kpis);
            field(o, QLatin1StringView("series"), r.series);
            field(o, QLatin1StringView("through"), r.through);
            field(o, QLatin1StringView("top_pages"), r.top_pages);
            field(o, QLatin1StringView("top_queries"), r.top_queries);
            r.recent = lenientList<Lead>(o);
            r.recent_calls = lenientList<Call>(o);
            return r;
        }
        template <class V> void visitFields(V&& v) const {
            v("status", status); v("needs", needs); v("kpis", kpis); v("series", series); v("through", through);
            v("top_pages", top_pages); v("top_queries", top_queries); v("recent", recent);
            v("recent_calls", recent_calls);
        }

    private:
        // "recent" as a whole list of T, or nothing when any part of it does not read.
        template <class T> static std::optional<QList<T>> lenientList(const QJsonObject& o) {
            const auto it = o.constFind(QLatin1StringView("recent"));
            if (it == o.constEnd() || !it->isArray()) return std::nullopt;
            try {
                return plaza::decode::Decoder<QList<T>>::read(*it);
            } catch (const PlazaDecodeError&) {
                return std::nullopt;
            }
        }
    };

    struct Website {
        struct Form {
            bool ok = false;
            std::optional<QString> checked_at;
            PLAZA_FIELDS(Form, ok, checked_at)
        };
        QString status;
        std::optional<bool> up;
        std::optional<QString> checked_at;
        std::optional<double> latency_ms;
        std::optional<Form> form;
        PLAZA_FIELDS(Website, status, up, checked_at, latency_ms, form)
    };

    qint64 range = 0;
    bool sample = false;
    QString generated_at;
    Source ga4;
    Source gsc;
    Source leads;
    std::optional<Source> calls;
    std::optional<Source> ads;
    Website website;
    PLAZA_FIELDS(PlazaPortalDashboard, range, sample, generated_at, ga4, gsc, leads, calls, ads, website)
};

// GET /api/portal-admin/accounts
struct PlazaPortalAccounts {
    QList<PlazaPortalAccount> accounts;
    QString portal_url;
    std::optional<QList<PlazaPortalAlert>> alerts;
    PLAZA_FIELDS(PlazaPortalAccounts, accounts, portal_url, alerts)
};

// Reply of a portal invitation.
struct PlazaPortalInvite {
    QString link;
    qint64 expires_days = 0;
    bool emailed = false;
    PLAZA_FIELDS(PlazaPortalInvite, link, expires_days, emailed)
};

PLAZA_EXTERN_DECODERS(PlazaPortalPerson, PlazaPortalSource, PlazaPortalAccount, PlazaPortalAlert, PlazaPortalReportSummary, PlazaPortalAccess::Client::Item, PlazaPortalAccess::Client, PlazaPortalAccess, PlazaPortalReport::KPI, PlazaPortalReport::Source, PlazaPortalReport::Website, PlazaPortalReport::Work, PlazaPortalReport::Sections, PlazaPortalReport, PlazaPortalDashboard::Point, PlazaPortalDashboard::Source::Page, PlazaPortalDashboard::Source::Query, PlazaPortalDashboard::Source::Lead, PlazaPortalDashboard::Source::Call, PlazaPortalDashboard::Website::Form, PlazaPortalDashboard::Website, PlazaPortalDashboard, PlazaPortalAccounts, PlazaPortalInvite)
