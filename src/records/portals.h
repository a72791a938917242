// Client portal records: the portal accounts with their people and sources, alerts, the
// access checklist, the dashboard of one portal, monthly reports and invitations. Analytics
// figures are decimal measurements.
#pragma once

#include "records/decode.h"

// Each word with its first letter upper case and the rest lower case; words are separated by
// white space (blanks, tabs, line breaks), which is kept as it is.
QString plazaCapitalizedWords(const QString& text);

// The short form of a person, as the account list carries it. The account detail has its own
// Person with invitation and login times, so a field added to one does not appear in the other.
struct PlazaPortalPerson {
    QString id;
    QString email;
    QString name;
    QString status;
    PLAZA_FIELDS(PlazaPortalPerson, id, email, name, status)
    bool operator==(const PlazaPortalPerson&) const = default;
    // Refers into this record: copy the text before the record changes or goes away, and do not
    // keep the reference from a temporary. The other listID methods that return a const QString&
    // work the same way.
    const QString& listID() const { return id; }
};

// The state of one data source of a portal.
struct PlazaPortalSource {
    QString status;  // "connected", "connecting", "error", or other words
    QString message;
    // The optional takes part in the comparison, so an unset time and a set but empty one are
    // different.
    std::optional<QString> checked_at;
    PLAZA_FIELDS(PlazaPortalSource, status, message, checked_at)
    bool operator==(const PlazaPortalSource&) const = default;
};

// Compared field by field, down into the people and sources. A new field whose type has no ==
// would delete the defaulted operator and break the code that compares accounts.
struct PlazaPortalAccount {
    QString id;
    std::optional<QString> item_id;
    QString name;
    QString domain;
    bool active = false;
    QList<PlazaPortalPerson> people;
    std::optional<QString> synced_at;
    // These connection settings are optional one by one, so a portal can have some and lack
    // others. A setting that is present does not say that the source works; the state is in
    // sources.
    std::optional<QString> ga4_property;
    std::optional<QString> gsc_site;
    std::optional<QString> ads_customer_id;
    std::optional<QString> calls_source;
    std::optional<QString> cms_site_id;
    std::optional<QString> cms_host;
    std::optional<QString> form_probe_url;
    // QMap iterates in key order, not in the order of the reply. No map and an empty map stay
    // distinct, so test the optional before looking up a source.
    std::optional<QMap<QString, PlazaPortalSource>> sources;
    PLAZA_FIELDS(PlazaPortalAccount, id, item_id, name, domain, active, people, synced_at, ga4_property, gsc_site,
                 ads_customer_id, calls_source, cms_site_id, cms_host, form_probe_url, sources)
    bool operator==(const PlazaPortalAccount&) const = default;
    const QString& listID() const { return id; }
};

// Used both beside the account list and inside an account's detail. It has no ==, so a record that
// holds alerts cannot have a defaulted comparison either.
struct PlazaPortalAlert {
    QString id;
    std::optional<QString> account_id;
    std::optional<QString> account_name;
    QString severity;  // "critical", "warning", anything else is information
    QString title;
    QString body;
    QString created_at;
    // There is no separate flag: whether an alert was acknowledged has to be read from this time.
    std::optional<QString> acknowledged_at;
    PLAZA_FIELDS(PlazaPortalAlert, id, account_id, account_name, severity, title, body, created_at, acknowledged_at)
    const QString& listID() const { return id; }
};

// What a list of reports needs and no more; the summary text and the sections are in
// PlazaPortalReport.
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
    // The two figures are optional separately. A count without a change is a known count with
    // nothing to compare it to, while a change of 0 says that the figure held steady.
    struct Trend {
        std::optional<double> value;   // a count over the last seven days
        std::optional<double> change;  // percent against the previous period
        PLAZA_FIELDS(Trend, value, change)
        bool operator==(const Trend&) const = default;
    };
    struct Uptime {
        // Together with the optional around Uptime this gives three states: no check known, check
        // failed, check passed. Reading an unset uptime as false would report an outage that
        // nobody measured.
        bool ok = false;
        std::optional<QString> checked_at;
        std::optional<double> latency_ms;
        PLAZA_FIELDS(Uptime, ok, checked_at, latency_ms)
        bool operator==(const Uptime&) const = default;
    };
    std::optional<QString> level;  // "red", "amber", "green"
    std::optional<QList<QString>> reasons;
    std::optional<qint64> live_sources;
    // Each trend can be missing without the others, so test them one at a time.
    std::optional<Trend> traffic;
    std::optional<Trend> leads;
    std::optional<Trend> clicks;
    std::optional<Uptime> uptime;
    PLAZA_FIELDS(PlazaPortalHealth, level, reasons, live_sources, traffic, leads, clicks, uptime)
    bool operator==(const PlazaPortalHealth&) const = default;
};

// GET /api/portal-admin/access
struct PlazaPortalAccess {
    // One client's checklist. An item is identified by its source, which repeats from client to
    // client; a list that mixes clients needs the client's id as well.
    struct Client {
        struct Item {
            QString source;
            QString label;
            // live and soon are separate flags and nothing in the record keeps both from being
            // true, so code that shows one state must choose which to test first.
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
    // Shared by the report, the dashboard and the client performance records, so a change here
    // reaches all three. It has no ==, and so the types that hold it have none.
    struct KPI {
        std::optional<double> value;
        std::optional<double> previous;
        // Read from the reply, not worked out from the two fields above, so it can be set while
        // they are empty, or the other way round.
        std::optional<double> change;  // percent against the previous period
        PLAZA_FIELDS(KPI, value, previous, change)
    };
    struct Source {
        QString status;
        std::optional<QString> needs;
        // An unset map means that the source sent no figures at all; within a map, a figure can
        // still be there with an empty value.
        std::optional<QMap<QString, KPI>> kpis;
        PLAZA_FIELDS(Source, status, needs, kpis)
    };
    // Without a single check there is nothing to take a percentage of, so uptime_pct may be empty
    // while checks is 0. Do not show that as 0 percent.
    struct Website {
        std::optional<double> uptime_pct;
        qint64 checks = 0;
        PLAZA_FIELDS(Website, uptime_pct, checks)
    };
    // These entries have no id, so listID joins day and title into a new string. Two entries with
    // the same day and title share an identity; the Work of the account detail has a real id
    // instead.
    struct Work {
        QString day;
        QString title;
        QString detail;
        QString category;
        PLAZA_FIELDS(Work, day, title, detail, category)
        QString listID() const { return day + title; }
    };
    // Each section can be left out of a report. The website has its own type because its figures
    // are an uptime and a number of checks, not a map of KPIs.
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
    // Not optional itself: a report without any content still has this object, with every member
    // unset, so test the members.
    Sections sections;
    PLAZA_FIELDS(PlazaPortalReport, id, published, month, account, domain, summary, sections)
    const QString& listID() const { return id; }
};

// The dashboard of one portal over a range of days.
struct PlazaPortalDashboard {
    // One day with its value and the value it is compared to. Both are plain numbers that start at
    // 0, so a point cannot tell a missing figure from a real zero. PlazaClientPerformance uses the
    // same type for its series.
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
            // Optional where the counts above are plain numbers: an unknown position stays apart
            // from any number and must not be sorted or averaged as 0.
            std::optional<double> position;
            PLAZA_FIELDS(Query, query, clicks, impressions, position)
            const QString& listID() const { return query; }
        };
        // A lead has no id, so its identity is the time followed by the name, built anew on each
        // call. An unset name adds nothing, and two unnamed leads of the same time share an
        // identity.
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
            // Use wasAnswered rather than testing this optional for presence: a stored 0 is
            // present too and would pass as answered. An unset optional compares unequal to 1, so
            // the method needs no extra check.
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
        // Neither of the two readings looks at the other's result, so both lists can be set, as
        // with an empty array, or both unset. Choose the list by the source being shown, not by
        // which one has a value.
        std::optional<QList<Lead>> recent;
        std::optional<QList<Call>> recent_calls;  // read from "recent"

        // Written by hand because one key fills two fields, which a plain field list does not
        // express. A new field therefore has to be added in three places: as a member, here and in
        // visitFields.
        static Source fromJson(const QJsonValue& v) {
            using plaza::decode::field;
            // Outside any try: a value the decoder does not take as an object fails the reading of
            // this source.
            const QJsonObject o = plaza::decode::object(v);
            Source r;
            // Errors from these field calls are not caught here either and leave fromJson. Only
            // the two readings of "recent" below turn a failure into an unset field.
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
        // Passes on the calls under "recent_calls", a name that fromJson does not look for.
        // Writing the visited fields out and reading them back would therefore lose the calls.
        template <class V> void visitFields(V&& v) const {
            v("status", status); v("needs", needs); v("kpis", kpis); v("series", series); v("through", through);
            v("top_pages", top_pages); v("top_queries", top_queries); v("recent", recent);
            v("recent_calls", recent_calls);
        }

    private:
        // "recent" as a whole list of T, or nothing when any part of it does not read.
        template <class T> static std::optional<QList<T>> lenientList(const QJsonObject& o) {
            const auto it = o.constFind(QLatin1StringView("recent"));
            // A null under "recent" is not an array, so it ends here like a missing key. An empty
            // array goes on to the decoder.
            if (it == o.constEnd() || !it->isArray()) return std::nullopt;
            try {
                // The list is read as a whole: if one entry of ten fails, all ten are dropped and
                // no partial list is returned. Only PlazaDecodeError is caught; anything else
                // passes through.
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
        // Three states: up, down and not known. Testing the optional alone would take a site that
        // is down for one that is up, since false is a value too.
        std::optional<bool> up;
        std::optional<QString> checked_at;
        std::optional<double> latency_ms;
        // The form check is reported apart from the site itself, so a site can be up while its
        // form's ok is false.
        std::optional<Form> form;
        PLAZA_FIELDS(Website, status, up, checked_at, latency_ms, form)
    };

    qint64 range = 0;
    bool sample = false;
    QString generated_at;
    Source ga4;
    Source gsc;
    Source leads;
    // Calls and ads can be missing altogether, while ga4, gsc and leads are there in every
    // dashboard and tell their state through status. Test these two before reading their status.
    std::optional<Source> calls;
    std::optional<Source> ads;
    Website website;
    PLAZA_FIELDS(PlazaPortalDashboard, range, sample, generated_at, ga4, gsc, leads, calls, ads, website)
};

// GET /api/portal-admin/accounts/<id> (and the settings update): one client portal in detail.
struct PlazaPortalAccountDetail {
    // The fuller form of PlazaPortalPerson. Both times are optional on their own, so a person can
    // have been invited and not yet signed in.
    struct Person {
        QString id;
        QString email;
        QString name;
        QString status;
        std::optional<QString> invited_at;
        std::optional<QString> last_login_at;  // empty: the login was never used
        PLAZA_FIELDS(Person, id, email, name, status, invited_at, last_login_at)
        bool operator==(const Person&) const = default;
        const QString& listID() const { return id; }
    };
    // The staff's note to the client for one month ("YYYY-MM").
    struct Note {
        // The month is also the note's identity, which works because a note list belongs to one
        // account; notes of several accounts put together would collide.
        QString month;
        QString body;
        // A number, not a bool, inside an optional: compare the value, because a stored 0 counts
        // as present and would otherwise show a staff note as published.
        std::optional<qint64> published;  // 0 or empty: staff only
        std::optional<QString> updated_by;
        std::optional<QString> updated_at;
        PLAZA_FIELDS(Note, month, body, published, updated_by, updated_at)
        bool operator==(const Note&) const = default;
        const QString& listID() const { return month; }
    };
    struct Event {
        QString id;
        QString kind;
        QString actor;
        std::optional<QString> detail;
        QString created_at;
        PLAZA_FIELDS(Event, id, kind, actor, detail, created_at)
        bool operator==(const Event&) const = default;
        const QString& listID() const { return id; }
    };
    // Has an id and a creator, unlike the Work of a monthly report, so entries with the same day
    // and title stay apart here.
    struct Work {
        QString id;
        QString day;
        QString title;
        QString detail;
        QString category;
        std::optional<QString> created_by;
        PLAZA_FIELDS(Work, id, day, title, detail, category, created_by)
        bool operator==(const Work&) const = default;
        const QString& listID() const { return id; }
    };
    // The client record the portal belongs to.
    struct Record {
        QString name;
        QString board;
        PLAZA_FIELDS(Record, name, board)
        bool operator==(const Record&) const = default;
    };
    QString id;
    std::optional<QString> item_id;
    QString name;
    QString domain;
    bool active = false;
    std::optional<QString> ga4_property;
    std::optional<QString> gsc_site;
    std::optional<QString> ads_customer_id;
    // A decimal amount in whole dollars and fractions, so 1500.5 is 1,500 dollars and 50 cents. It
    // must be converted before it is combined with amounts kept in integer cents.
    std::optional<double> ads_monthly_budget;  // dollars
    std::optional<QString> calls_source;
    std::optional<QString> cms_site_id;
    std::optional<QString> cms_host;
    std::optional<QString> form_probe_url;
    // These two flags say only whether a key is set. The keys themselves arrive in
    // PlazaPortalLeadKey and PlazaPortalQuillKey, in the replies that issue them.
    std::optional<bool> lead_key_set;
    std::optional<bool> quill_key_set;
    QList<Person> people;
    std::optional<QMap<QString, PlazaPortalSource>> sources;
    std::optional<QString> synced_at;
    std::optional<Record> record;
    std::optional<PlazaPortalHealth> health;
    // Each of the lists below is optional, and an unset list is not the same as an empty one: the
    // first says nothing about the portal, the second says that there are no entries.
    std::optional<QList<Note>> notes;
    std::optional<QList<Event>> events;
    std::optional<QList<PlazaPortalAlert>> alerts;
    std::optional<QList<Work>> work;
    // Summaries only: opening a report takes a PlazaPortalReport, found by the summary's id.
    std::optional<QList<PlazaPortalReportSummary>> reports;
    PLAZA_FIELDS(PlazaPortalAccountDetail, id, item_id, name, domain, active, ga4_property, gsc_site, ads_customer_id,
                 ads_monthly_budget, calls_source, cms_site_id, cms_host, form_probe_url, lead_key_set, quill_key_set,
                 people, sources, synced_at, record, health, notes, events, alerts, work, reports)
    const QString& listID() const { return id; }
};

// GET /api/portal-admin/accounts
struct PlazaPortalAccounts {
    QList<PlazaPortalAccount> accounts;
    QString portal_url;
    // The alerts stand beside the accounts and not inside them, so account_id and account_name are
    // what ties an alert to its portal; both can be unset.
    std::optional<QList<PlazaPortalAlert>> alerts;
    PLAZA_FIELDS(PlazaPortalAccounts, accounts, portal_url, alerts)
};

// Reply of a portal invitation.
struct PlazaPortalInvite {
    QString link;
    qint64 expires_days = 0;
    // When this is false the service has not mailed the link, and the link in this reply still has
    // to reach the person some other way.
    bool emailed = false;
    PLAZA_FIELDS(PlazaPortalInvite, link, expires_days, emailed)
};

// A newly issued website lead key: it exists only in this reply.
struct PlazaPortalLeadKey {
    QString key;
    QString endpoint;  // where the client's website posts each lead
    PLAZA_FIELDS(PlazaPortalLeadKey, key, endpoint)
    bool operator==(const PlazaPortalLeadKey&) const = default;
};

// Reply of the Quill dashboard key issue (with the key) and revoke (with ok).
struct PlazaPortalQuillKey {
    // One type serves both replies, so nothing in it guarantees that either field is set. After an
    // issue check key before use; after a revoke look at the value of ok, not just its presence.
    std::optional<QString> key;
    std::optional<bool> ok;
    PLAZA_FIELDS(PlazaPortalQuillKey, key, ok)
    bool operator==(const PlazaPortalQuillKey&) const = default;
};

// A fresh sign-in link for one portal user (the service does not e-mail it).
struct PlazaPortalLink {
    QString link;
    // Starts at 0 like the same field of the invitation, so a record that was not filled from a
    // reply shows no days left.
    qint64 expires_days = 0;
    PLAZA_FIELDS(PlazaPortalLink, link, expires_days)
    bool operator==(const PlazaPortalLink&) const = default;
};

// GET /api/portal-admin/performance/<id>?range=<days> (and the settings write): a client's
// Google sources, blog cadence and connection settings.
struct PlazaClientPerformance {
    struct Account {
        QString id;
        QString name;
        QString domain;
        std::optional<QString> item_id;
        PLAZA_FIELDS(Account, id, name, domain, item_id)
        bool operator==(const Account&) const = default;
    };
    struct Window {
        QString start;
        QString end;
        PLAZA_FIELDS(Window, start, end)
        bool operator==(const Window&) const = default;
    };
    // One row of top pages or top queries; identity query|path|page.
    struct Row {
        // One type covers both pages and queries, so every field is optional and a row fills just
        // those that fit its kind.
        std::optional<QString> path;
        std::optional<QString> page;
        std::optional<QString> query;
        std::optional<double> views;
        std::optional<double> sessions;
        std::optional<double> clicks;
        std::optional<double> impressions;
        std::optional<double> ctr;
        std::optional<double> position;
        PLAZA_FIELDS(Row, path, page, query, views, sessions, clicks, impressions, ctr, position)
        bool operator==(const Row&) const = default;
        // The bars stay even when a part is unset, which keeps the kinds apart: the query "roof
        // repair" gives "roof repair||" and the path "/about" gives "|/about|". Without them a
        // query and a path with the same text would share an identity.
        QString listID() const {
            return query.value_or(QString()) + u'|' + path.value_or(QString()) + u'|' + page.value_or(QString());
        }
    };
    struct Channel {
        QString channel;
        double sessions = 0;
        // An unset number of conversions means that none was reported, which differs from a
        // reported 0.
        std::optional<double> conversions;
        std::optional<double> change;
        PLAZA_FIELDS(Channel, channel, sessions, conversions, change)
        bool operator==(const Channel&) const = default;
        const QString& listID() const { return channel; }
    };
    struct Conversion {
        QString event;
        double count = 0;
        PLAZA_FIELDS(Conversion, event, count)
        bool operator==(const Conversion&) const = default;
        const QString& listID() const { return event; }
    };
    struct Split {
        double search = 0;
        double maps = 0;
        PLAZA_FIELDS(Split, search, maps)
        bool operator==(const Split&) const = default;
    };
    // The stars are not part of listID, so a review whose rating changes keeps its place in a list
    // but no longer compares equal. The same holds for an edit after the first 20 characters of
    // the comment.
    struct Review {
        qint64 stars = 0;
        QString name;
        QString comment;
        QString date;
        PLAZA_FIELDS(Review, stars, name, comment, date)
        bool operator==(const Review&) const = default;
        // The date, the name and the comment's first 20 characters as the reader sees them.
        QString listID() const;
    };
    struct Reviews {
        // The reviews have their own status and message, so they can have a problem while the
        // other figures of the same source are in order.
        QString status;
        std::optional<QString> message;
        std::optional<double> rating;
        std::optional<qint64> total;
        // The underscore is there because new is a C++ keyword. PLAZA_KEY in the list below ties
        // the member to the JSON key "new"; keep the two together when renaming.
        std::optional<qint64> new_;
        std::optional<QList<Review>> latest;
        PLAZA_FIELDS(Reviews, status, message, rating, total, PLAZA_KEY(new_, "new"), latest)
        bool operator==(const Reviews&) const = default;
    };
    // The figures of one source.
    struct Payload {
        // One shape for all sources: each fills the parts that apply to it and leaves the rest
        // unset, so the parts that are present decide what can be shown. It cannot be compared,
        // since KPI and Point have no ==.
        std::optional<QMap<QString, PlazaPortalReport::KPI>> kpis;
        std::optional<QList<PlazaPortalDashboard::Point>> series;
        std::optional<QList<Row>> top_pages;
        std::optional<QList<Row>> top_queries;
        // Not to be confused with the sources map of PlazaClientPerformance: these are rows inside
        // one source's figures.
        std::optional<QList<Channel>> sources;  // traffic by channel
        std::optional<QList<Conversion>> conversions;
        std::optional<Split> views_split;
        std::optional<Reviews> reviews;
        PLAZA_FIELDS(Payload, kpis, series, top_pages, top_queries, sources, conversions, views_split, reviews)
    };
    struct Source {
        QString source;
        QString label;
        // One of the words that statusLabel turns into display text. Compare this raw word in
        // code, not the label, since several unknown spellings can give the same label.
        QString status;
        std::optional<QString> checked_at;
        // Unset when the source came without figures. Status does not stand in for this test,
        // because nothing here ties the two together.
        std::optional<Payload> data;
        std::optional<Window> range;
        std::optional<Window> previous_range;
        std::optional<QString> fetched_at;
        // Old figures can still be in data while this is true, so it is a remark on the figures
        // and not a sign that they are missing.
        std::optional<bool> stale;
        std::optional<QString> fix;
        std::optional<QString> message;
        PLAZA_FIELDS(Source, source, label, status, checked_at, data, range, previous_range, fetched_at, stale, fix,
                     message)
    };
    struct Post {
        QString id;
        QString title;
        std::optional<QString> published_at;
        std::optional<QString> live_url;
        std::optional<QString> approved_by;
        PLAZA_FIELDS(Post, id, title, published_at, live_url, approved_by)
        bool operator==(const Post&) const = default;
        const QString& listID() const { return id; }
    };
    // Separate from Post because a draft has other times: when it was submitted and, if set, when
    // it will be published without further action.
    struct Draft {
        QString id;
        QString title;
        std::optional<QString> submitted_at;
        std::optional<qint64> words;
        std::optional<QString> review_url;
        std::optional<QString> auto_publish_at;
        PLAZA_FIELDS(Draft, id, title, submitted_at, words, review_url, auto_publish_at)
        bool operator==(const Draft&) const = default;
        const QString& listID() const { return id; }
    };
    struct Blog {
        // Every field of Blog is optional, so a reply that has nothing but an error still fits the
        // type. Look at this one before taking unset fields below as facts about the blog.
        std::optional<QString> error;
        std::optional<bool> cms;
        std::optional<bool> connected;
        std::optional<bool> stale;
        std::optional<qint64> cadence_days;
        std::optional<bool> auto_publish;
        std::optional<QString> last_post;
        // The due date, overdue and days_late are taken from the reply as they are. Nothing here
        // recomputes them from cadence_days and last_post, so changing those locally leaves these
        // three as they were.
        std::optional<QString> next_due;
        std::optional<bool> overdue;
        std::optional<qint64> days_late;
        std::optional<qint64> waiting;
        std::optional<QList<Post>> published;
        std::optional<QList<Draft>> drafts;
        std::optional<QString> review_url;
        std::optional<QString> source;
        PLAZA_FIELDS(Blog, error, cms, connected, stale, cadence_days, auto_publish, last_post, next_due, overdue,
                     days_late, waiting, published, drafts, review_url, source)
        bool operator==(const Blog&) const = default;
    };
    // The same ga4_property and gsc_site names appear in the account records; these are separate
    // copies, so a change saved through one record does not update another that is already loaded.
    struct Settings {
        std::optional<QString> ga4_property;
        std::optional<QString> gsc_site;
        std::optional<QString> gbp_location;
        PLAZA_FIELDS(Settings, ga4_property, gsc_site, gbp_location)
        bool operator==(const Settings&) const = default;
    };

    Account account;
    qint64 days = 0;
    std::optional<QList<qint64>> ranges;
    std::optional<QString> synced_at;
    // A plain map, so a reply without sources and one with none look alike. Look a source up with
    // contains or constFind: value() gives an empty Source for an unknown key, and [] on a
    // non-const map inserts one.
    QMap<QString, Source> sources;
    std::optional<Blog> blog;
    std::optional<Settings> settings;
    std::optional<QString> service_account;
    std::optional<bool> service_account_installed;
    std::optional<QString> gbp_subject;
    // Unset means that the reply did not say, which is not the same as false; code that opens an
    // editor has to decide what to do with that third case.
    std::optional<bool> can_edit;
    std::optional<QList<QString>> changed;
    PLAZA_FIELDS(PlazaClientPerformance, account, days, ranges, synced_at, sources, blog, settings, service_account,
                 service_account_installed, gbp_subject, can_edit, changed)

    // The display text of a source status word.
    static QString statusLabel(const QString& status);
};

// GET /api/portal-admin/profiles/<id>: the client's outside accounts (links only, never a
// password).
struct PlazaClientProfile {
    struct Link {
        std::optional<QString> id;  // absent for accounts the service manages itself
        QString kind;
        QString label;
        QString url;
        QString handle;
        QString onepassword_url;
        QString status;
        // rowID goes by whether id is set and does not look at this flag, so setting managed alone
        // does not change a link's identity.
        bool managed = false;
        std::optional<QString> group;
        PLAZA_FIELDS(Link, id, kind, label, url, handle, onepassword_url, status, managed, group)
        bool operator==(const Link&) const = default;
        // The identity in lists: the id, or "managed:" and the kind without one. Links of one
        // kind without an id share it, so their lists are keyed by position.
        QString rowID() const { return id ? *id : QStringLiteral("managed:") + kind; }
    };
    struct Kind {
        QString kind;
        QString label;
        QString group;
        PLAZA_FIELDS(Kind, kind, label, group)
        bool operator==(const Kind&) const = default;
    };
    QString id;
    QString name;
    QString domain;
    bool active = false;
    std::optional<QString> website;
    std::optional<QString> edit_site_url;
    // The links themselves, despite the name; they are not portal accounts. Since rowID can repeat
    // among them, do not use it as the key of a map.
    QList<Link> accounts;
    QList<Kind> kinds;
    PLAZA_FIELDS(PlazaClientProfile, id, name, domain, active, website, edit_site_url, accounts, kinds)
    bool operator==(const PlazaClientProfile&) const = default;
};
// Hash containers need == as well as a hash, so the defaulted operator of Kind has to stay for as
// long as this line does.
PLAZA_HASHABLE(PlazaClientProfile::Kind)

PLAZA_EXTERN_DECODERS(PlazaPortalPerson, PlazaPortalSource, PlazaPortalAccount, PlazaPortalAlert, PlazaPortalReportSummary, PlazaPortalAccess::Client::Item, PlazaPortalAccess::Client, PlazaPortalAccess, PlazaPortalReport::KPI, PlazaPortalReport::Source, PlazaPortalReport::Website, PlazaPortalReport::Work, PlazaPortalReport::Sections, PlazaPortalReport, PlazaPortalDashboard::Point, PlazaPortalDashboard::Source::Page, PlazaPortalDashboard::Source::Query, PlazaPortalDashboard::Source::Lead, PlazaPortalDashboard::Source::Call, PlazaPortalDashboard::Website::Form, PlazaPortalDashboard::Website, PlazaPortalDashboard, PlazaPortalAccounts, PlazaPortalInvite)
PLAZA_EXTERN_DECODERS(PlazaPortalLeadKey, PlazaPortalQuillKey, PlazaPortalLink, PlazaClientPerformance::Account, PlazaClientPerformance::Window, PlazaClientPerformance::Row, PlazaClientPerformance::Channel, PlazaClientPerformance::Conversion, PlazaClientPerformance::Split, PlazaClientPerformance::Review, PlazaClientPerformance::Reviews, PlazaClientPerformance::Payload, PlazaClientPerformance::Source, PlazaClientPerformance::Post, PlazaClientPerformance::Draft, PlazaClientPerformance::Blog, PlazaClientPerformance::Settings, PlazaClientPerformance, PlazaClientProfile::Link, PlazaClientProfile::Kind, PlazaClientProfile)
