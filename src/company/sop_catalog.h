// The company's standard operating procedures: the record, the decoder of the catalog file
// and the catalog compiled into the client (SOPs.json as a Qt resource), read once per process.
#pragma once

#include "records/decode.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// One procedure. Every key is required and none may be null; other keys are ignored.
struct PlazaSOP {
    QString id;
    QString title;
    QString category;
    QString owner;
    QString cadence;
    QString time;
    QString outcome;
    QString control;
    QList<QList<QString>> steps;  // each step: its heading, then its detail texts
    QList<QString> evidence;
    PLAZA_FIELDS(PlazaSOP, id, title, category, owner, cadence, time, outcome, control, steps, evidence)
    bool operator==(const PlazaSOP&) const = default;
};

namespace PlazaSOPCatalog {

// The catalog in a file's bytes: a JSON array of procedures in file order. Anything else (not
// JSON, not an array, one element missing a key, a null or a value of another kind) gives none.
std::optional<QList<PlazaSOP>> decode(const QByteArray& bytes);

// The catalog compiled into the client, decoded on first use and kept for the process; empty
// when the resource is missing or does not decode.
const QList<PlazaSOP>& catalog();

// The first procedure of `sops` with this id; none for none or no match.
const PlazaSOP* find(const QList<PlazaSOP>& sops, const std::optional<QString>& id);

// The procedures whose title, or else category, contains `search` ignoring letter case, in
// catalog order; all of them for an empty search. The search is used as typed (not trimmed).
QList<PlazaSOP> matches(const QList<PlazaSOP>& sops, const QString& search);

// A step's heading (its first text) and detail (the further texts joined by single spaces).
QString stepHeading(const QList<QString>& step);
QString stepDetail(const QList<QString>& step);

}  // namespace PlazaSOPCatalog
