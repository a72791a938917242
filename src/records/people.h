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

// One member of the team list (GET /api/team, a top-level array).
struct PlazaTeammate {
    QString id;
    QString name;
    std::optional<QString> email;
    std::optional<QString> role;
    bool active = false;
    std::optional<bool> online;
    PLAZA_FIELDS(PlazaTeammate, id, name, email, role, active, online)
    bool operator==(const PlazaTeammate&) const = default;
    const QString& listID() const { return id; }
};
PLAZA_HASHABLE(PlazaTeammate)

// One people-search hit, a client or a prospect. Decoded leniently: a field that is missing,
// null or of another kind takes its fallback; only a hit that is not an object fails.
struct PlazaPersonMatch {
    std::optional<QString> item_id;
    std::optional<QString> board_id;
    QString name;
    QString kind = QStringLiteral("prospect");
    QString board;
    QString email;
    QString phone;
    QString company;
    QString contact;
    QString status;
    std::optional<QString> domain;
    std::optional<bool> portal;

    static PlazaPersonMatch fromJson(const QJsonValue& v);
    template <class V> void visitFields(V&& v) const {
        v("item_id", item_id); v("board_id", board_id); v("name", name); v("kind", kind);
        v("board", board); v("email", email); v("phone", phone); v("company", company);
        v("contact", contact); v("status", status); v("domain", domain); v("portal", portal);
    }
    bool operator==(const PlazaPersonMatch&) const = default;

    // Second line of a hit: contact or company (when it differs from the name), board, status.
    QString detail() const;
    // How to reach the person: formatted phone, else e-mail, else the domain.
    QString reach() const;
    // "(555) 123-4567" for ten number characters (eleven with a leading 1); else unchanged.
    static QString formatPhone(const QString& text);
};
PLAZA_HASHABLE(PlazaPersonMatch)

// Reply of the people search. Each list falls back to empty when missing or not a valid array.
struct PlazaPeopleSearch {
    QList<PlazaPersonMatch> clients;
    QList<PlazaPersonMatch> prospects;

    static PlazaPeopleSearch fromJson(const QJsonValue& v);
    static const PlazaPeopleSearch& empty();
    template <class V> void visitFields(V&& v) const { v("clients", clients); v("prospects", prospects); }
    bool operator==(const PlazaPeopleSearch&) const = default;
};

PLAZA_EXTERN_DECODERS(PlazaPerson, PlazaTeammate)
