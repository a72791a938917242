// CRM (RIR360) records: list rows and the list filter, the client profile, the CRM meta, the
// activity timeline, the sales board record behind a client and the small replies of the CRM's
// writing operations.
//
// Deal values, proposal amounts and the money block's paid total are dollars as JSON numbers
// (double); a payment's amount is integer cents. Every record decodes strictly (decode.h): an
// absent optional list differs from an empty one.
#pragma once

#include "records/crm_contacts.h"
#include "records/decode.h"

#include <QPair>
#include <QStringList>
#include <variant>

// One row of the CRM list (GET /api/rir360/clients), identified by `id`.
struct PlazaRIR360Row {
    QString id;
    QString name;
    std::optional<QString> board;
    std::optional<QString> group;
    std::optional<QString> status;
    QString stage;
    QString stage_label;
    std::optional<QString> contact;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<QString> city;
    std::optional<QString> owner_id;
    std::optional<QString> owner;
    std::optional<QString> temperature;
    // Three states: absent, false and true. A caller that needs a plain yes or no has to decide
    // what absent means.
    std::optional<bool> temperature_derived;
    std::optional<QString> health;
    std::optional<QString> health_reason;
    std::optional<QString> last_contact;
    std::optional<qint64> days_since;
    std::optional<qint64> open_tasks;
    std::optional<qint64> overdue;
    std::optional<qint64> needs_reply;
    std::optional<QString> next_action;
    std::optional<QString> next_action_at;
    std::optional<double> value;  // dollars
    std::optional<QList<QString>> tags;
    std::optional<QString> source;
    std::optional<QString> created_at;
    std::optional<QString> updated_at;
    // The macro knows just the members named here, while the defaulted comparison takes in each
    // member by itself; a new field has to be added to this list as well.
    PLAZA_FIELDS(PlazaRIR360Row, id, name, board, group, status, stage, stage_label, contact, email, phone, city,
                 owner_id, owner, temperature, temperature_derived, health, health_reason, last_contact, days_since,
                 open_tasks, overdue, needs_reply, next_action, next_action_at, value, tags, source, created_at,
                 updated_at)
    bool operator==(const PlazaRIR360Row&) const = default;
    // Returns a reference into the row, so it is valid only while the row lives; copy the id
    // before the row is removed or replaced.
    const QString& listID() const { return id; }
};
// Rows compare by all their fields and not by id alone, so two states of one client are unequal.
// To find a client again after a reload, compare listID().
PLAZA_HASHABLE(PlazaRIR360Row)

// The list reply envelope.
struct PlazaRIR360ClientList {
    QList<PlazaRIR360Row> clients;
    qint64 total = 0;
    bool truncated = false;
    // Test the optional before looking up a key: an absent map says nothing about the numbers,
    // while QMap::value() on a present map gives 0 for a key it lacks.
    std::optional<QMap<QString, qint64>> view_counts;
    std::optional<QMap<QString, qint64>> stage_counts;
    PLAZA_FIELDS(PlazaRIR360ClientList, clients, total, truncated, view_counts, stage_counts)
};

// The list filter; lives in memory only. queryItems() gives the list request's items after
// `view`, keys in ascending order.
struct PlazaRIR360Filter {
    // An empty list or text means the field is not in use, and config() leaves it out. The order
    // within a list counts: {"a", "b"} and {"b", "a"} compare unequal and give "a,b" and "b,a" in
    // the request.
    QStringList stages;
    QStringList temperatures;
    QStringList health;
    QString owner;
    QString tag;
    QString lastContact;
    QString sort;
    // May hold blanks at its ends, since config() trims its own copy. "ann" and " ann " are
    // therefore unequal filters that still give the same request items.
    QString query;

    using Value = std::variant<QStringList, QString>;
    // Query key -> value, only for the fields in use.
    QMap<QString, Value> config() const;
    // Owner "u1" with stages "a" and "b" gives ("owner", "u1"), ("stage", "a,b"). The values are
    // not percent-encoded here, and a filter with no field in use gives an empty list.
    QList<QPair<QString, QString>> queryItems() const;
    bool operator==(const PlazaRIR360Filter&) const = default;
};

// One status option of a board with the CRM stage it counts as (the profile's stage options and
// the meta's status labels share this shape).
struct PlazaRIR360StatusLabel {
    // Doubles as the list id, so a list keyed by listID() needs labels that do not repeat.
    QString label;
    std::optional<QString> stage;
    QString stage_label;
    PLAZA_FIELDS(PlazaRIR360StatusLabel, label, stage, stage_label)
    const QString& listID() const { return label; }
};

// A client's full CRM record (GET /api/rir360/clients/<id> and the profile-changing writes).
struct PlazaRIR360Profile {
    // Close to PlazaRIR360Row but a type of its own: stage and stage_label are optional here and
    // plain there, so code that fills a row from a client must handle their absence. The row's
    // task and reply counters have no counterpart in this struct.
    struct Client {
        QString id;
        QString name;
        std::optional<QString> board;
        std::optional<QString> group;
        std::optional<QString> status;
        std::optional<QString> stage;
        std::optional<QString> stage_label;
        std::optional<QString> contact;
        std::optional<QString> email;
        std::optional<QString> phone;
        std::optional<QString> website;
        std::optional<QString> city;
        std::optional<QString> state;
        std::optional<QString> owner_id;
        std::optional<QString> owner;
        std::optional<QString> temperature;
        std::optional<bool> temperature_derived;
        std::optional<QString> health;
        std::optional<QString> health_reason;
        std::optional<QString> last_contact;
        std::optional<qint64> days_since;
        std::optional<QString> next_action;
        std::optional<QString> next_action_at;
        std::optional<double> value;  // dollars
        std::optional<QString> close_date;
        std::optional<QList<QString>> tags;
        std::optional<QMap<QString, QString>> custom;
        PLAZA_FIELDS(Client, id, name, board, group, status, stage, stage_label, contact, email, phone, website, city,
                     state, owner_id, owner, temperature, temperature_derived, health, health_reason, last_contact,
                     days_since, next_action, next_action_at, value, close_date, tags, custom)
    };
    struct Record {
        QString id;
        std::optional<QString> board_id;
        // Absent can be told from 0 here, unlike in Details, whose plain version starts at 0. The
        // two are decoded apart, and neither stands in for the other.
        std::optional<qint64> version;
        // Starts as false, so a record that was built without decoding does not offer editing.
        bool can_edit = false;
        PLAZA_FIELDS(Record, id, board_id, version, can_edit)
    };
    using StageOption = PlazaRIR360StatusLabel;
    struct Proposal {
        QString id;
        QString title;
        std::optional<QString> kind;
        QString status;
        std::optional<double> amount;  // dollars
        PLAZA_FIELDS(Proposal, id, title, kind, status, amount)
        const QString& listID() const { return id; }
    };
    // Entries carry no id and so have no listID(); a view that needs a key for them has to use
    // something else, such as the position.
    struct History {
        QString text;
        std::optional<QString> actor;
        std::optional<QString> at;
        PLAZA_FIELDS(History, text, actor, at)
    };
    struct Deal {
        QString stage;
        QString stage_label;
        std::optional<QString> status;
        // A plain list, unlike proposals and history below: being empty is its only way to say
        // that there are no options.
        QList<PlazaRIR360StatusLabel> stage_options;
        // Client has a value and a close_date too. Nothing here keeps the two pairs equal, so a
        // change made to one copy in memory does not reach the other.
        std::optional<double> value;  // dollars
        std::optional<QString> close_date;
        std::optional<QList<Proposal>> proposals;
        std::optional<QList<History>> history;
        std::optional<QString> won_at;
        PLAZA_FIELDS(Deal, stage, stage_label, status, stage_options, value, close_date, proposals, history, won_at)
    };
    struct Task {
        QString id;
        std::optional<QString> parent_id;
        QString name;
        QString status;
        QString assignee;
        // The date stays text; this struct neither parses nor checks it, and `overdue` is a field
        // of its own that is not worked out from it.
        QString due_date;
        // Best read through isDone(). A present false wins over the status, so done = false with
        // status "Done" is still open; with `done` absent the status must match "Done" exactly,
        // and "done" in lower case counts as open.
        std::optional<bool> done;
        bool overdue = false;
        std::optional<QString> where;
        std::optional<qint64> version;
        std::optional<bool> readonly;
        PLAZA_FIELDS(Task, id, parent_id, name, status, assignee, due_date, done, overdue, where, version, readonly)
        const QString& listID() const { return id; }
        // `done` decides when present; else the status "Done".
        bool isDone() const { return done ? *done : status == QLatin1String("Done"); }
    };
    struct Field {
        QString id;
        QString title;
        std::optional<QString> type;
        // Held as text whatever `type` says, so a caller that wants a number or a date has to
        // convert it and handle text that does not convert.
        QString value;
        PLAZA_FIELDS(Field, id, title, type, value)
        const QString& listID() const { return id; }
    };
    struct File {
        QString id;
        QString name;
        qint64 size = 0;
        std::optional<QString> author;
        std::optional<QString> created_at;
        PLAZA_FIELDS(File, id, name, size, author, created_at)
        const QString& listID() const { return id; }
    };
    struct Thread {
        QString id;
        QString kind;
        std::optional<QString> subject;
        std::optional<bool> needs_reply;
        std::optional<QString> customer_address;
        PLAZA_FIELDS(Thread, id, kind, subject, needs_reply, customer_address)
        const QString& listID() const { return id; }
    };
    struct Suggestion {
        struct Draft {
            QString channel;
            std::optional<QString> subject;
            std::optional<QString> body;
            PLAZA_FIELDS(Draft, channel, subject, body)
        };
        struct NewTask {
            QString name;
            std::optional<QString> due_date;
            PLAZA_FIELDS(NewTask, name, due_date)
        };
        QString id;
        std::optional<QString> tone;
        QString title;
        std::optional<QString> reason;
        QString action;
        std::optional<Draft> draft;
        std::optional<QString> task_id;
        std::optional<NewTask> task;
        PLAZA_FIELDS(Suggestion, id, tone, title, reason, action, draft, task_id, task)
        const QString& listID() const { return id; }
        // A draft counts only together with the action "draft": that action without a draft, or a
        // draft under another action, is not enough by itself. A task_id or a task is enough under
        // any action. The test is for presence, so even an empty task_id gives true.
        bool canTakeUp() const {
            return (action == QLatin1String("draft") && draft.has_value()) || task_id.has_value() || task.has_value();
        }
    };
    struct Money {
        struct Payment {
            QString id;
            // Convert before mixing with paid_total: 12345 here is the same sum as 123.45 there.
            // Integer cents add up exactly, which doubles do not promise.
            qint64 amount = 0;  // cents
            QString status;
            std::optional<QString> paid_on;
            PLAZA_FIELDS(Payment, id, amount, status, paid_on)
            const QString& listID() const { return id; }
        };
        struct Schedule {
            QString id;
            QString title;
            std::optional<QString> cadence;
            std::optional<QString> next_date;
            PLAZA_FIELDS(Schedule, id, title, cadence, next_date)
            const QString& listID() const { return id; }
        };
        QList<Payment> payments;
        // Read from the reply and not added up from `payments`, so changing that list in memory
        // leaves this total as it was.
        double paid_total = 0;  // dollars
        QList<Schedule> schedules;
        PLAZA_FIELDS(Money, payments, paid_total, schedules)
    };
    // These are optionals, so `if (can.money)` asks whether the value is present and passes for a
    // present false. Read the value itself, for example with value_or(false) where absent should
    // count as no.
    struct Can {
        std::optional<bool> money;
        std::optional<bool> docs;
        std::optional<bool> portal;
        std::optional<bool> send;
        PLAZA_FIELDS(Can, money, docs, portal, send)
    };
    struct Details {
        QString name;
        qint64 version = 0;
        // Uses the same Field type as the profile's own `fields`, but is a separate list; an edit
        // to one is not seen in the other.
        QList<Field> fields;
        PLAZA_FIELDS(Details, name, version, fields)
    };

    Client client;
    Record record;
    Deal deal;
    // Check before dereferencing: reading through an absent optional is undefined behavior. Where
    // absent and empty should look alike, value_or({}) style defaults belong in the caller, so the
    // difference is kept here.
    std::optional<QList<Task>> tasks;
    QList<PlazaCRMContact> contacts;
    std::optional<QList<Field>> fields;
    std::optional<QList<File>> files;
    // Decoded independently of `can`: the presence of this block does not imply that can->money is
    // present or true, nor the other way round.
    std::optional<Money> money;
    std::optional<QList<Thread>> threads;
    std::optional<QList<Suggestion>> suggestions;
    std::optional<Can> can;
    std::optional<Details> details;
    PLAZA_FIELDS(PlazaRIR360Profile, client, record, deal, tasks, contacts, fields, files, money, threads, suggestions,
                 can, details)
};

// The CRM's reference data for the signed-in user (GET /api/rir360/meta).
struct PlazaRIR360Meta {
    struct Me {
        QString id;
        QString name;
        std::optional<bool> admin;
        PLAZA_FIELDS(Me, id, name, admin)
    };
    // Shared by the stages and the health list. The key is what records refer to and the label is
    // what healthLabel() hands back.
    struct Keyed {
        QString key;
        QString label;
        PLAZA_FIELDS(Keyed, key, label)
        const QString& listID() const { return key; }
    };
    struct User {
        QString id;
        QString name;
        PLAZA_FIELDS(User, id, name)
        const QString& listID() const { return id; }
    };
    struct View {
        QString id;
        QString name;
        std::optional<bool> custom;
        PLAZA_FIELDS(View, id, name, custom)
        const QString& listID() const { return id; }
    };
    struct Board {
        QString id;
        QString name;
        PLAZA_FIELDS(Board, id, name)
        const QString& listID() const { return id; }
    };
    using StatusLabel = PlazaRIR360StatusLabel;
    // Not the same type as PlazaRIR360Profile::Can, which lacks `owner`; the two cannot be
    // assigned to each other, and a right added to one is not added to the other.
    struct Can {
        std::optional<bool> money;
        std::optional<bool> docs;
        std::optional<bool> portal;
        std::optional<bool> send;
        std::optional<bool> owner;
        PLAZA_FIELDS(Can, money, docs, portal, send, owner)
    };

    std::optional<Me> me;
    QList<Keyed> stages;
    // An absent list and an empty one both make healthLabel() give no label; on a repeated key the
    // first entry wins.
    std::optional<QList<Keyed>> health;
    QList<User> users;
    QList<View> views;
    QList<QString> tags;
    std::optional<QList<Board>> boards;
    QList<StatusLabel> status_labels;
    std::optional<Can> can;
    PLAZA_FIELDS(PlazaRIR360Meta, me, stages, health, users, views, tags, boards, status_labels, can)

    // The label of a health key (exact key match); none when the meta does not list it.
    std::optional<QString> healthLabel(const QString& key) const;
};

// One page of a client's activity, newest first.
struct PlazaRIR360Timeline {
    // Has no PLAZA_FIELDS line: fromJson() reads each key by hand, so a new member stays at its
    // default until a line for it is added there.
    struct Event {
        QString id;
        QString kind;
        QString at;
        QString title;
        QString body;
        QString actor;
        std::optional<QString> message_id;
        std::optional<bool> draft;
        std::optional<QString> recipient;
        std::optional<QString> file_id;
        std::optional<bool> upcoming;
        std::optional<bool> signed_;  // JSON "signed"
        std::optional<bool> missed;
        std::optional<QString> thread_id;
        std::optional<QString> subject;
        std::optional<bool> replyable;
        static Event fromJson(const QJsonValue& v);
        const QString& listID() const { return id; }
    };
    QList<Event> events;
    // `more` and the two cursors describe the page read last and not the whole list, so they have
    // to be replaced together, as appending() does.
    bool more = false;
    std::optional<QString> next_before;
    std::optional<QString> next_before_id;
    // Survives a chain of pages: first.appending(second).appending(third) keeps the counts of the
    // first, while `more` and the cursors come from the third.
    std::optional<QMap<QString, qint64>> counts;
    PLAZA_FIELDS(PlazaRIR360Timeline, events, more, next_before, next_before_id, counts)

    // This timeline followed by the events of an earlier page whose ids it does not hold yet;
    // cursors and `more` from the page, `counts` from this timeline.
    PlazaRIR360Timeline appending(const PlazaRIR360Timeline& page) const;
};

// The sales board record behind a client (GET /api/sales-hub/records/<id>).
struct PlazaSalesRecordActions {
    struct Option {
        QString label;
        std::optional<QString> stage;
        PLAZA_FIELDS(Option, label, stage)
        bool operator==(const Option&) const = default;
    };
    struct Status {
        QString column_id;
        // Nothing here checks that this text is among `options`, so a caller that looks it up must
        // allow for no match.
        std::optional<QString> current;
        std::optional<QList<Option>> options;
        PLAZA_FIELDS(Status, column_id, current, options)
    };
    struct FollowUp {
        QString column_id;
        QString title;
        std::optional<QString> current;
        PLAZA_FIELDS(FollowUp, column_id, title, current)
    };
    QString id;
    QString name;
    QString board;
    std::optional<QString> group;
    qint64 version = 0;
    bool can_edit = false;
    std::optional<QList<QString>> owners;
    // Two optionals are nested here, the status and its options; statusOptions() folds the absence
    // of either into an empty list.
    std::optional<Status> status;
    std::optional<FollowUp> follow_up;
    PLAZA_FIELDS(PlazaSalesRecordActions, id, name, board, group, version, can_edit, owners, status, follow_up)

    // The status options in the board's order; empty without a status column or options.
    QList<Option> statusOptions() const {
        // The order of the test matters: `status` must be known to be present before its options
        // are read. The list is returned by value, so it stays usable after the record is gone.
        return status && status->options ? *status->options : QList<Option>();
    }
};

// Small replies of the CRM's writes.
struct PlazaRIR360StageResult {
    // Holds a whole profile and not just the new stage, in the type the profile request gives, so
    // a caller can put it in place of the one it shows.
    PlazaRIR360Profile client;
    PLAZA_FIELDS(PlazaRIR360StageResult, client)
};
struct PlazaRIR360DraftSaved {
    QString id;
    // Absent is not the same as false: `if (sent)` on the optional only tells that the reply
    // carried the key.
    std::optional<bool> sent;
    PLAZA_FIELDS(PlazaRIR360DraftSaved, id, sent)
};
struct PlazaDeliveryStatus {
    // Plain text with no fixed set of values in the type, so a caller needs a branch for a status
    // it does not know.
    QString status;
    PLAZA_FIELDS(PlazaDeliveryStatus, status)
};
struct PlazaItemSaved {
    QString id;
    // Also 0 in an object that was never decoded, so 0 by itself does not prove that a reply was
    // read.
    qint64 version = 0;
    PLAZA_FIELDS(PlazaItemSaved, id, version)
};
struct PlazaArchived {
    // A number and not a flag; a caller that treats it as success or failure has to decide what 0
    // means to it.
    qint64 updated = 0;
    PLAZA_FIELDS(PlazaArchived, updated)
};
