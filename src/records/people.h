// People records: people-search hits, the team list, and the id-and-name pair other replies embed.
#pragma once

#include "records/decode.h"

// A person named inside another record (work plans, company tasks, call pages, team snapshots,
// the support board).
struct PlazaPerson {
    QString id;
    QString name;
    PLAZA_FIELDS(PlazaPerson, id, name)
    bool operator==(const PlazaPerson&) const = default;
    const QString& listID() const { return id; }
};
PLAZA_HASHABLE(PlazaPerson)
