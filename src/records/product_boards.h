// The product boards' two replies: the support board with each task's kind and source
// (GET /api/support/board) and the fulfillment overview (GET /api/fulfillment).
#pragma once

#include "records/decode.h"
#include "records/support.h"

// The kind and origin of one task ("source" is "fulfillment" for onboarding work).
struct PlazaProductTaskMeta {
    QString id;
    std::optional<QString> kind;
    std::optional<QString> source;
    PLAZA_FIELDS(PlazaProductTaskMeta, id, kind, source)
    bool operator==(const PlazaProductTaskMeta&) const = default;
};

// The support board and its tasks' meta, keyed by task id. The board decodes strictly; a
// "tasks" list whose meta does not read (a kind or source that is no text) gives no meta
// instead of failing the board. The first meta of an id stays.
struct PlazaProductBoardPayload {
    PlazaSupportBoard board;
    QHash<QString, PlazaProductTaskMeta> meta;
    static PlazaProductBoardPayload fromJson(const QJsonValue& v);
};

// GET /api/fulfillment
struct PlazaFulfillmentOverview {
    struct Stage {
        QString id;
        QString title;
        PLAZA_FIELDS(Stage, id, title)
        bool operator==(const Stage&) const = default;
        const QString& listID() const { return id; }
    };
    struct Client {
        QString id;
        QString name;
        std::optional<QString> group_id;
        std::optional<QString> status;
        std::optional<QString> services;
        std::optional<qint64> onboarding_done;
        std::optional<qint64> onboarding_total;
        std::optional<qint64> overdue;
        PLAZA_FIELDS(Client, id, name, group_id, status, services, onboarding_done, onboarding_total, overdue)
        bool operator==(const Client&) const = default;
        const QString& listID() const { return id; }
    };
    std::optional<QString> today;
    std::optional<QList<Stage>> stages;
    std::optional<QList<Client>> clients;
    PLAZA_FIELDS(PlazaFulfillmentOverview, today, stages, clients)
    bool operator==(const PlazaFulfillmentOverview&) const = default;
};
