// Small replies shared by many operations.
#pragma once

#include "records/decode.h"

// Acknowledgement of a change or deletion. The value of `ok` is never examined: a reply
// that decodes is success.
struct PlazaOK {
    bool ok = false;
    PLAZA_FIELDS(PlazaOK, ok)
    bool operator==(const PlazaOK&) const = default;
};

// Id of a record just created.
struct PlazaCreatedID {
    QString id;
    PLAZA_FIELDS(PlazaCreatedID, id)
    bool operator==(const PlazaCreatedID&) const = default;
};

// The service's error body: `{"error": "..."}`.
struct PlazaErrorBody {
    std::optional<QString> error;
    PLAZA_FIELDS(PlazaErrorBody, error)
};

struct PlazaPostRead {
    bool opened = false;
    PLAZA_FIELDS(PlazaPostRead, opened)
};

struct PlazaPostDecision {
    QString status;
    QString title;
    PLAZA_FIELDS(PlazaPostDecision, status, title)
};

PLAZA_EXTERN_DECODERS(PlazaOK, PlazaCreatedID, PlazaErrorBody, PlazaPostRead, PlazaPostDecision)
