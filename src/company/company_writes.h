// The company settings writes, each stated once (the hold's key, the list a read shows it in,
// what the record holds there once it happened), and the reading of the team, the account and
// the Google connection that tells whether a held write happened. Every screen that reads the
// team (the settings screen, the HR page) hands its read to readTeam().
//
// Keys name the record written: "company.access/u-4", "company.member.update/u-4",
// "company.member.create/kai@halvorn.example", "company.account.rename/u-1",
// "company.account.sessions/u-1", "company.google.disconnect/u-1".
#pragma once

#include "api/write_holds.h"
#include "records/session.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace PlazaCompanyWrites {

// Key prefixes, by write.
extern const QString kAccess, kCreate, kUpdate, kRename, kSessions, kDisconnect;

// The member's areas are these (sorted) keys.
PlazaWrite access(const QString& memberID, const QString& name, const QStringList& sortedApps);
// A new member with this (trimmed, lower-cased) e-mail, among the members `before`. `shownName`
// is the name as typed, for the words.
PlazaWrite create(const QString& email, const QString& shownName, const QStringList& before);
PlazaWrite update(const QString& memberID, const QString& currentName, const QString& shownName, const QString& name,
                  const QString& role, bool active);
PlazaWrite rename(const QString& accountID, const QString& name);
PlazaWrite endSessions(const QString& accountID);
PlazaWrite disconnect(const QString& userID);

// Hands a read (started at `stamp`) to the holds stated on its list.
QList<PlazaWriteReading> readTeam(PlazaWriteHolds& holds, quint64 stamp, const PlazaTeamOverview& team);
QList<PlazaWriteReading> readAccount(PlazaWriteHolds& holds, quint64 stamp, const PlazaAccount& account);
QList<PlazaWriteReading> readGoogle(PlazaWriteHolds& holds, quint64 stamp, const QString& userID,
                                    const PlazaGoogleConnectionStatus& google);

}  // namespace PlazaCompanyWrites
