// Support board and post records: the board with its tasks, posts, clients, counters, saved
// views and recurring deliverables; a task in detail; a client's support page; the feed of
// posts waiting for review.
#pragma once

#include "records/decode.h"
#include "records/people.h"

#include <QUrl>

// The signed-in user as the support board sees them.
struct PlazaSupportMe {
    QString id;
    QString name;
    std::optional<bool> can_approve;
    std::optional<bool> admin;
    PLAZA_FIELDS(PlazaSupportMe, id, name, can_approve, admin)
    bool operator==(const PlazaSupportMe&) const = default;
};
PLAZA_HASHABLE(PlazaSupportMe)

struct PlazaSupportPulse {
    qint64 late = 0;
    qint64 due_today = 0;
    qint64 review = 0;
    PLAZA_FIELDS(PlazaSupportPulse, late, due_today, review)
};

// One support task or subtask.
struct PlazaSupportTask {
    QString id;
    QString title;
    QString client;
    QString client_key;
    QString description;
    QString status;    // "To do", "In progress", "Needs review", "Done"
    QString priority;  // "Urgent", "High", "Normal", "Low"
    QString due_date;  // "YYYY-MM-DD" or empty
    qint64 version = 0;
    bool review_required = false;
    std::optional<QString> parent_id;
    std::optional<QList<QString>> assignees;
    std::optional<QList<QString>> tags;
    std::optional<QString> updated_at;
    std::optional<double> position;
    PLAZA_FIELDS(PlazaSupportTask, id, title, client, client_key, description, status, priority, due_date, version,
                 review_required, parent_id, assignees, tags, updated_at, position)
    bool operator==(const PlazaSupportTask&) const = default;
    const QString& listID() const { return id; }
};
PLAZA_HASHABLE(PlazaSupportTask)

// A post waiting on the board.
struct PlazaSupportPost {
    QString id;
    QString title;
    QString client;
    QString post_status;
    std::optional<QString> client_key;
    PLAZA_FIELDS(PlazaSupportPost, id, title, client, post_status, client_key)
    bool operator==(const PlazaSupportPost&) const = default;
    // Post ids are unique only within a client: the client (its key, else its name) and the id.
    QString listID() const { return client_key.value_or(client) + u':' + id; }
};
PLAZA_HASHABLE(PlazaSupportPost)

// A client of the board, identified by its key.
struct PlazaSupportClient {
    QString key;
    QString name;
    bool writable = false;
    std::optional<QString> item_id;
    PLAZA_FIELDS(PlazaSupportClient, key, name, writable, item_id)
    bool operator==(const PlazaSupportClient&) const = default;
    const QString& listID() const { return key; }
};
PLAZA_HASHABLE(PlazaSupportClient)

struct PlazaSupportViewFilters {
    std::optional<QList<QString>> status;
    std::optional<QList<QString>> assignees;  // "none" stands for unassigned tasks
    std::optional<QList<QString>> clients;
    std::optional<QList<QString>> priority;
    std::optional<QList<QString>> tags;
    std::optional<QString> due;  // "late", "today", "week", "none"
    PLAZA_FIELDS(PlazaSupportViewFilters, status, assignees, clients, priority, tags, due)
};

// The saved query of a view; the screens fill a missing layout, grouping and sort with
// "list", "status" and "due".
struct PlazaSupportViewConfig {
    std::optional<QString> q;
    std::optional<PlazaSupportViewFilters> filters;
    std::optional<QString> layout;
    std::optional<QString> group;
    std::optional<QString> sort;
    std::optional<bool> me;
    std::optional<bool> show_done;
    std::optional<bool> show_subtasks;
    PLAZA_FIELDS(PlazaSupportViewConfig, q, filters, layout, group, sort, me, show_done, show_subtasks)
};

struct PlazaSupportSavedView {
    QString id;
    QString name;
    PlazaSupportViewConfig config;
    bool mine = false;
    bool shared = false;
    std::optional<QString> owner;
    std::optional<bool> can_edit;
    std::optional<QString> updated_at;
    PLAZA_FIELDS(PlazaSupportSavedView, id, name, config, mine, shared, owner, can_edit, updated_at)
    // "Private", "Shared by you", "Shared by <owner>" or "Shared with the team".
    QString sharingLabel() const {
        if (!shared) return QStringLiteral("Private");
        if (mine) return QStringLiteral("Shared by you");
        if (owner && !owner->isEmpty()) return QStringLiteral("Shared by ") + *owner;
        return QStringLiteral("Shared with the team");
    }
    const QString& listID() const { return id; }
};

// A recurring deliverable that creates tasks on a schedule.
struct PlazaSupportRecurring {
    QString id;
    QString client;
    QString title;
    QString kind;
    qint64 every_days = 0;
    QString next_due;
    QString source;  // "fulfillment" deliverables cannot be stopped here
    bool active = false;
    bool writable = false;
    bool needs_review = false;
    PLAZA_FIELDS(PlazaSupportRecurring, id, client, title, kind, every_days, next_due, source, active, writable,
                 needs_review)
    const QString& listID() const { return id; }
};

// GET /api/support/board: the whole board. The optional lists stay optional (none is not
// an empty list).
struct PlazaSupportBoard {
    QString today;
    QList<PlazaSupportTask> tasks;
    QList<PlazaSupportPost> posts;
    QList<PlazaSupportClient> clients;
    PlazaSupportPulse pulse;
    QList<QString> statuses;
    QList<QString> priorities;
    std::optional<QList<PlazaPerson>> users;
    std::optional<QList<QString>> tags;
    std::optional<QList<PlazaSupportSavedView>> views;
    std::optional<QList<PlazaSupportRecurring>> recurring;
    std::optional<PlazaSupportMe> me;
    PLAZA_FIELDS(PlazaSupportBoard, today, tasks, posts, clients, pulse, statuses, priorities, users, tags, views,
                 recurring, me)
};

struct PlazaSupportTimer {
    bool mine = false;
    QString started_at;
    PLAZA_FIELDS(PlazaSupportTimer, mine, started_at)
};

struct PlazaSupportTime {
    QString id;
    QString user_name;
    QString started_at;
    std::optional<QString> ended_at;
    qint64 minutes = 0;
    QString note;
    PLAZA_FIELDS(PlazaSupportTime, id, user_name, started_at, ended_at, minutes, note)
    const QString& listID() const { return id; }
};

struct PlazaSupportFile {
    QString id;
    QString name;
    qint64 size = 0;
    QString author;
    QString created_at;
    PLAZA_FIELDS(PlazaSupportFile, id, name, size, author, created_at)
    const QString& listID() const { return id; }
};

struct PlazaSupportComment {
    QString id;
    QString author;
    QString body;
    QString created_at;
    PLAZA_FIELDS(PlazaSupportComment, id, author, body, created_at)
    const QString& listID() const { return id; }
};

// A task opened in detail.
struct PlazaSupportTaskDetail {
    QString id;
    bool writable = false;
    QList<PlazaSupportComment> comment_list;
    QList<PlazaSupportTime> time;
    QList<PlazaSupportFile> file_list;
    QList<PlazaSupportTask> subtask_list;
    std::optional<PlazaSupportTimer> timer;
    qint64 minutes = 0;
    PLAZA_FIELDS(PlazaSupportTaskDetail, id, writable, comment_list, time, file_list, subtask_list, timer, minutes)
    // The timer action: "stop" while the user's own timer runs, else "start".
    QString timerAction() const { return (timer && timer->mine) ? QStringLiteral("stop") : QStringLiteral("start"); }
};

struct PlazaSupportClientInfo {
    QString key;
    QString name;
    QString status;
    QString services;
    QString email;
    QString phone;
    QString website;
    QString domain;
    qint64 open = 0;
    qint64 overdue = 0;
    qint64 open_requests = 0;
    bool writable = false;
    PLAZA_FIELDS(PlazaSupportClientInfo, key, name, status, services, email, phone, website, domain, open, overdue,
                 open_requests, writable)
};

struct PlazaSupportClientTask {
    QString id;
    QString title;
    QString description;
    QString status;
    QString priority;
    QString due_date;
    qint64 version = 0;
    QList<PlazaSupportComment> comments;
    PLAZA_FIELDS(PlazaSupportClientTask, id, title, description, status, priority, due_date, version, comments)
    const QString& listID() const { return id; }
};

struct PlazaSupportRequest {
    QString id;
    QString name;
    QString status;
    QString description;
    PLAZA_FIELDS(PlazaSupportRequest, id, name, status, description)
    const QString& listID() const { return id; }
};

struct PlazaSupportActivity {
    QString title;
    QString text;
    QString actor;
    QString at;
    PLAZA_FIELDS(PlazaSupportActivity, title, text, actor, at)
    QString listID() const { return at + title + actor; }
};

// A stored access link of a client.
struct PlazaSupportLogin {
    QString id;
    QString label;
    QString vault;
    QString link;
    PLAZA_FIELDS(PlazaSupportLogin, id, label, vault, link)
    // The link offered as "Open in 1Password": only an https or onepassword URL.
    std::optional<QUrl> openableLink() const {
        const QUrl url(link, QUrl::StrictMode);
        if (!url.isValid() || url.isRelative()) return std::nullopt;
        if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("onepassword")) return std::nullopt;
        return url;
    }
    const QString& listID() const { return id; }
};

// GET /api/support/clients/<key>
struct PlazaSupportClientDetail {
    PlazaSupportClientInfo client;
    QList<PlazaSupportClientTask> tasks;
    QList<PlazaSupportRequest> requests;
    QList<PlazaSupportActivity> activity;
    QList<PlazaSupportLogin> logins;
    PLAZA_FIELDS(PlazaSupportClientDetail, client, tasks, requests, activity, logins)
};

// A client blog post drafted by the agent, waiting for review.
struct PlazaReviewPost {
    QString id;
    QString client_key;
    QString client;
    QString title;
    QString status;  // "failed": the blog run failed and there is no post to approve
    QString source;
    std::optional<QString> body;
    std::optional<QString> excerpt;
    std::optional<bool> can_act;
    std::optional<bool> opened;
    std::optional<QString> review_url;
    std::optional<QString> auto_publish_at;
    PLAZA_FIELDS(PlazaReviewPost, id, client_key, client, title, status, source, body, excerpt, can_act, opened,
                 review_url, auto_publish_at)
    bool operator==(const PlazaReviewPost&) const = default;
    // The post's identity in the board's post lists: "<client_key>:<id>", nothing trimmed.
    QString listID() const { return client_key + u':' + id; }
};

// GET /api/posts
struct PlazaPostsFeed {
    QList<PlazaReviewPost> posts;
    bool can_approve = false;
    bool approve_ready = false;
    PLAZA_FIELDS(PlazaPostsFeed, posts, can_approve, approve_ready)
};

PLAZA_EXTERN_DECODERS(PlazaSupportMe, PlazaSupportPulse, PlazaSupportTask, PlazaSupportPost, PlazaSupportClient, PlazaSupportViewFilters, PlazaSupportViewConfig, PlazaSupportSavedView, PlazaSupportRecurring, PlazaSupportBoard, PlazaSupportTimer, PlazaSupportTime, PlazaSupportFile, PlazaSupportComment, PlazaSupportTaskDetail, PlazaSupportClientInfo, PlazaSupportClientTask, PlazaSupportRequest, PlazaSupportActivity, PlazaSupportLogin, PlazaSupportClientDetail, PlazaReviewPost, PlazaPostsFeed)
