// Session, account and team records.
#pragma once

#include "records/decode.h"

struct PlazaSession {
    QString id;
    QString name;
    QString email;
    QString csrf;
    QList<QString> apps;
    std::optional<QString> role;
    std::optional<bool> owner;
    std::optional<bool> books_owner;
    std::optional<QString> background;
    std::optional<QString> accent;
    std::optional<QString> text_size;
    PLAZA_FIELDS(PlazaSession, id, name, email, csrf, apps, role, owner, books_owner, background, accent, text_size)
    bool operator==(const PlazaSession&) const = default;
};
