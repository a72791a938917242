// CRM contact persons and client search hits, shared by many screens.
#pragma once

#include "records/decode.h"

// A client's contact person. `is_primary` is the service's 0/1 integer.
struct PlazaCRMContact {
    std::optional<QString> id;
    QString name;
    std::optional<QString> title;
    std::optional<QString> email;
    std::optional<QString> phone;
    std::optional<qint64> is_primary;
    PLAZA_FIELDS(PlazaCRMContact, id, name, title, email, phone, is_primary)

    // Identity in lists: the id when there is one (empty text stays empty), else "record-" + name.
    QString listID() const { return id ? *id : QStringLiteral("record-") + name; }
    bool isPrimary() const { return is_primary.value_or(0) != 0; }
};

// One client found by the client search (the reply is a top-level array of these).
struct PlazaClientSearchHit {
    QString id;
    QString name;
    QString board;
    PLAZA_FIELDS(PlazaClientSearchHit, id, name, board)
    const QString& listID() const { return id; }
};

PLAZA_EXTERN_DECODERS(PlazaCRMContact, PlazaClientSearchHit)
