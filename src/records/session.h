// Session, account and team records.
#pragma once

#include "records/decode.h"

// The signed-in user as the service sees this session. A missing or null owner or
// books_owner flag counts as false (see isOwner()/isBooksOwner()).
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

    bool isOwner() const { return owner.value_or(false); }
    bool isBooksOwner() const { return books_owner.value_or(false); }
    bool isAdmin() const { return role.value_or(QString()) == QLatin1String("admin"); }
    bool canOpenHome() const { return apps.contains(QStringLiteral("Home")); }
};

// The appearance choices as saved on the account (reply of POST /api/appearance).
struct PlazaAppearanceSaved {
    QString background;
    std::optional<QString> accent;
    std::optional<QString> text_size;
    PLAZA_FIELDS(PlazaAppearanceSaved, background, accent, text_size)
    bool operator==(const PlazaAppearanceSaved&) const = default;
};

// The signed-in user's own account (GET /api/team/me).
struct PlazaAccount {
    QString id;
    QString name;
    QString email;
    QString role;
    bool owner = false;
    QList<QString> apps;
    qint64 other_sessions = 0;
    PLAZA_FIELDS(PlazaAccount, id, name, email, role, owner, apps, other_sessions)
    bool operator==(const PlazaAccount&) const = default;
};

// One member of the team. Identified by `id`.
struct PlazaTeamMember {
    QString id;
    QString name;
    QString email;
    QString role;
    bool owner = false;
    bool active = false;
    bool online = false;
    bool signed_in = false;
    QList<QString> apps;
    bool custom_access = false;
    PLAZA_FIELDS(PlazaTeamMember, id, name, email, role, owner, active, online, signed_in, apps, custom_access)
    bool operator==(const PlazaTeamMember&) const = default;
};

// One group of grantable areas. Identified by `group`.
struct PlazaTeamArea {
    // One grantable area. Identified by `key`.
    struct Item {
        QString key;
        QString label;
        QString description;
        bool owner_only = false;
        PLAZA_FIELDS(Item, key, label, description, owner_only)
        bool operator==(const Item&) const = default;
    };
    QString group;
    QList<Item> items;
    PLAZA_FIELDS(PlazaTeamArea, group, items)
    bool operator==(const PlazaTeamArea&) const = default;
};

// The team with its access areas (GET /api/team/overview).
struct PlazaTeamOverview {
    QList<PlazaTeamMember> members;
    QList<PlazaTeamArea> areas;
    QList<QString> default_apps;
    PLAZA_FIELDS(PlazaTeamOverview, members, areas, default_apps)
    bool operator==(const PlazaTeamOverview&) const = default;
};

// The state of the user's Google connection (GET /api/google/status). A service missing
// from `services` counts as not connected.
struct PlazaGoogleConnectionStatus {
    bool configured = false;
    std::optional<QString> email;
    QMap<QString, bool> services;
    std::optional<QString> last_sync;
    bool email_sending = false;
    bool calendar_writes = false;
    PLAZA_FIELDS(PlazaGoogleConnectionStatus, configured, email, services, last_sync, email_sending, calendar_writes)
    bool operator==(const PlazaGoogleConnectionStatus&) const = default;

    bool mailConnected() const { return services.value(QStringLiteral("gmail"), false); }
    bool calendarConnected() const { return services.value(QStringLiteral("calendar"), false); }
};

PLAZA_EXTERN_DECODERS(PlazaSession, PlazaAppearanceSaved, PlazaAccount, PlazaTeamMember, PlazaTeamArea::Item, PlazaTeamArea, PlazaTeamOverview, PlazaGoogleConnectionStatus)
