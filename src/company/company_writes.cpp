/*
 * Describes each company write so that it can be held when its answer is lost, and turns later
 * reloads into readings that held writes are compared with. The builders fill in a key, the list
 * and record concerned, the values expected once the write is stored, and the texts for an
 * unknown, a confirmed and a missed outcome. The three read functions put freshly loaded data into
 * the same JSON shape and pass it to the holds with the load's stamp. Field names, list names and
 * value forms must therefore agree between a builder and its reader.
 */
#include "company/company_writes.h"

#include <QJsonArray>
#include <algorithm>

namespace PlazaCompanyWrites {

// A key is one of these prefixes plus an id or an email, so an access change and an account update
// of the same member are held apart.
const QString kAccess = QStringLiteral("company.access/");
const QString kCreate = QStringLiteral("company.member.create/");
const QString kUpdate = QStringLiteral("company.member.update/");
const QString kRename = QStringLiteral("company.account.rename/");
const QString kSessions = QStringLiteral("company.account.sessions/");
const QString kDisconnect = QStringLiteral("company.google.disconnect/");

namespace {

// The name a write carries in `list` is the one its reader passes to holdsOn and read; a differing
// name would leave the write without readings.
const QString kTeam = QStringLiteral("company.team");
const QString kAccount = QStringLiteral("company.account");
const QString kGoogle = QStringLiteral("company.google");

// For a write that changes a record already known by id. `match` names only the fields this write
// sets, although a reading carries others too.
PlazaWrite set(QString key, QString list, QString record, QJsonObject match) {
    PlazaWrite w;
    w.key = std::move(key);
    w.shows = PlazaWrite::Shows::set;
    w.list = std::move(list);
    w.record = std::move(record);
    w.match = std::move(match);
    return w;
}

// Takes the list by value and sorts the copy, leaving the caller's order alone. JSON arrays
// compare element by element, so {"b", "a"} and {"a", "b"} are equal only after this.
QJsonArray sortedArray(QStringList keys) {
    std::sort(keys.begin(), keys.end());
    return QJsonArray::fromStringList(keys);
}

}  // namespace

PlazaWrite access(const QString& memberID, const QString& name, const QStringList& sortedApps) {
    // Sorted again here, so the comparison does not depend on the order the caller passed.
    PlazaWrite w = set(kAccess + memberID, kTeam, memberID, QJsonObject{{QStringLiteral("apps"), sortedArray(sortedApps)}});
    w.notice = QStringLiteral("The access change for ") + name +
               QStringLiteral(" may have been saved, but the answer was lost. Refresh the team list to see what is stored "
                              "before changing it again.");
    w.happened = QStringLiteral("Access saved for ") + name + QLatin1Char('.');
    w.missed = QStringLiteral("The access change for ") + name + QStringLiteral(" was not saved.");
    return w;
}

PlazaWrite create(const QString& email, const QString& shownName, const QStringList& before) {
    // A new member has no id yet, so `record` stays unset and the email serves as both the key and
    // the value to look for.
    PlazaWrite w;
    w.key = kCreate + email;
    w.shows = PlazaWrite::Shows::made;
    w.list = kTeam;
    // The email goes in unchanged while readTeam lowers the listed ones, so an exact match needs
    // it in lower case already: "Ann@x" would not equal "ann@x".
    w.match = QJsonObject{{QStringLiteral("email"), email}};
    w.before = before;
    w.notice = QStringLiteral("The account for ") + email +
               QStringLiteral(" may have been created, but the answer was lost. Refresh the team list and look for it "
                              "before adding it again.");
    w.happened = QStringLiteral("Account created for ") + shownName +
                 QStringLiteral(". They can sign in with their work Google account.");
    w.missed = QStringLiteral("The account for ") + email + QStringLiteral(" was not created.");
    return w;
}

PlazaWrite update(const QString& memberID, const QString& currentName, const QString& shownName, const QString& name,
                  const QString& role, bool active) {
    // All three fields are expected together, whichever of them was edited. The texts name the
    // member by `currentName` while the change is uncertain or missed, and by `shownName` once it
    // is confirmed.
    PlazaWrite w = set(kUpdate + memberID, kTeam, memberID,
                       QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("role"), role}, {QStringLiteral("active"), active}});
    w.notice = QStringLiteral("The changes to ") + currentName +
               QStringLiteral("'s account may have been saved, but the answer was lost. Refresh the team list before "
                              "changing it again.");
    w.happened = QStringLiteral("Account updated for ") + shownName + QLatin1Char('.');
    w.missed = QStringLiteral("The changes to ") + currentName + QStringLiteral("'s account were not saved.");
    return w;
}

PlazaWrite rename(const QString& accountID, const QString& name) {
    PlazaWrite w = set(kRename + accountID, kAccount, accountID, QJsonObject{{QStringLiteral("name"), name}});
    w.notice = QStringLiteral("Your new name may have been saved, but the answer was lost. Refresh your account before saving "
                              "it again.");
    w.happened = QStringLiteral("Name saved.");
    w.missed = QStringLiteral("Your new name was not saved.");
    return w;
}

PlazaWrite endSessions(const QString& accountID) {
    // Done, no other sign-in is left.
    PlazaWrite w = set(kSessions + accountID, kAccount, accountID, QJsonObject{{QStringLiteral("other_sessions"), 0}});
    w.notice = QStringLiteral("Your other sign-ins may have been ended, but the answer was lost. Refresh your account before "
                              "trying again.");
    w.happened = QStringLiteral("Your other sign-ins were ended.");
    w.missed = QStringLiteral("Your other sign-ins were not ended.");
    return w;
}

PlazaWrite disconnect(const QString& userID) {
    // An explicit null stands for no connected address; readGoogle writes the same null when the
    // status has no email, so the two compare equal.
    PlazaWrite w = set(kDisconnect + userID, kGoogle, userID, QJsonObject{{QStringLiteral("email"), QJsonValue::Null}});
    w.notice = QStringLiteral("Google may have been disconnected, but the answer was lost. Refresh the connections before "
                              "trying again.");
    w.happened = QStringLiteral("Google disconnected.");
    w.missed = QStringLiteral("Google was not disconnected.");
    return w;
}

QList<PlazaWriteReading> readTeam(PlazaWriteHolds& holds, quint64 stamp, const PlazaTeamOverview& team) {
    // With nothing held on the team there is nothing to compare, and the member list is not
    // converted.
    if (!holds.holdsOn(kTeam)) return {};
    // Areas are a set: compared in one order whatever order the service lists them in.
    QList<PlazaSeen> seen;
    for (const PlazaTeamMember& m : team.members)
        seen << PlazaSeen{m.id, QJsonObject{{QStringLiteral("email"), m.email.toLower()},
                                            {QStringLiteral("name"), m.name},
                                            {QStringLiteral("role"), m.role},
                                            {QStringLiteral("active"), m.active},
                                            {QStringLiteral("apps"), sortedArray(m.apps)}}};
    // Runs before the release below, so held writes are compared with this list before any of them
    // is let go.
    QList<PlazaWriteReading> out = holds.read(kTeam, stamp, seen);
    // A member the team no longer lists cannot be changed any more: a held change of theirs has
    // nothing left to tell, and is let go of.
    for (const QString& id : holds.unseen(kTeam, seen))
        for (const QString& key : {kAccess + id, kUpdate + id})
            if (holds.canSettle(key, stamp)) holds.release(key);
    return out;
}

QList<PlazaWriteReading> readAccount(PlazaWriteHolds& holds, quint64 stamp, const PlazaAccount& account) {
    if (!holds.holdsOn(kAccount)) return {};
    // One reading carries both fields, so it serves a held rename as well as a held ending of
    // sessions; both builders use the account's id as the record.
    return holds.read(kAccount, stamp,
                      {PlazaSeen{account.id, QJsonObject{{QStringLiteral("name"), account.name},
                                                         {QStringLiteral("other_sessions"), double(account.other_sessions)}}}});
}

QList<PlazaWriteReading> readGoogle(PlazaWriteHolds& holds, quint64 stamp, const QString& userID,
                                    const PlazaGoogleConnectionStatus& google) {
    if (!holds.holdsOn(kGoogle)) return {};
    // The status is filed under the caller's `userID`, which must be the id given to disconnect
    // for the two to meet.
    return holds.read(kGoogle, stamp,
                      {PlazaSeen{userID, QJsonObject{{QStringLiteral("email"), google.email ? QJsonValue(*google.email)
                                                                                            : QJsonValue(QJsonValue::Null)}}}});
}

}  // namespace PlazaCompanyWrites
