// Replies of the team-account operations.
#pragma once

#include "records/decode.h"

struct PlazaSessionsEnded {
    // False until set, so a default-constructed reply does not read as a success.
    bool ok = false;
    qint64 signed_out = 0;
    PLAZA_FIELDS(PlazaSessionsEnded, ok, signed_out)
};

struct PlazaTeamAccessChanged {
    QList<QString> apps;
    bool custom_access = false;
    PLAZA_FIELDS(PlazaTeamAccessChanged, apps, custom_access)
};

struct PlazaAccountNameChanged {
    bool ok = false;
    QString name;
    PLAZA_FIELDS(PlazaAccountNameChanged, ok, name)
};

// Keep this list equal to the one in team.cpp when a record is added or removed.
PLAZA_EXTERN_DECODERS(PlazaSessionsEnded, PlazaTeamAccessChanged, PlazaAccountNameChanged)
