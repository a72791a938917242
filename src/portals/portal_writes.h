// The portal writes that make a record (a work-log entry, a month's report, an invite), each
// stated once for every screen that sends it, and the one reading of a portal's lists that tells
// whether such a write happened after its answer was lost.
//
// Keys name the portal and, for a report, its month: "portals.work/pa1", "portals.report/pa1/
// 2026-11", "portals.invite/pa1". A read recognises the write by a record of the sent fields
// whose id was not in the list when the write was sent (its `before`).
#pragma once

#include "api/write_holds.h"
#include "records/portals.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace PlazaPortalWrites {

// The lists a portal's detail shows.
QString workList(const QString& account);
QString reportList(const QString& account);
QString peopleList(const QString& account);

QString workKey(const QString& account);
QString reportKey(const QString& account, const QString& month);
QString inviteKey(const QString& account);
// The prefix of every report key of one portal.
QString reportKeys(const QString& account);

// A new work-log entry of these (trimmed) fields, among the entries `before`.
PlazaWrite work(const QString& account, const QString& title, const QString& detail, const QString& category,
                const QString& day, const QStringList& before);
// The report of `month`, among the reports `before`.
PlazaWrite report(const QString& account, const QString& month, const QStringList& before);
// An e-mail address as the service stores and compares it: trimmed and lower-cased.
QString storedEmail(const QString& email);
// A new portal person with this (trimmed) e-mail, among the people `before`; recognised by the
// address as the service stores it.
PlazaWrite invite(const QString& account, const QString& name, const QString& email, const QStringList& before);

// The list a write of this file goes to, from its key (empty for another key).
QString listOf(const QString& key);

// The portal a write of this file was stated for, and which of the three it is ("work",
// "report", "invite"; empty for another write).
QString accountOf(const PlazaWrite& write);
QString kindOf(const PlazaWrite& write);

// Hands a read of one portal (started at `stamp`) to the holds stated on its lists; what each
// held write came to.
QList<PlazaWriteReading> read(PlazaWriteHolds& holds, quint64 stamp, const PlazaPortalAccountDetail& detail);
// The same for the people that the portal list shows of each portal.
QList<PlazaWriteReading> read(PlazaWriteHolds& holds, quint64 stamp, const PlazaPortalAccounts& portals);

}  // namespace PlazaPortalWrites
