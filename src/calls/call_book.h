// The rules of the calls page without widgets: the call book mode, the number key, the split
// of the call log into team and work calls, the team and work books, their search and
// sections, the recents groups, the favourites and the video-meeting link rules.
#pragma once

#include "records/calls.h"
#include "records/crm_contacts.h"
#include "records/people.h"
#include "records/rir360.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

enum class PlazaCallMode { team, work };
inline size_t qHash(PlazaCallMode m, size_t seed = 0) { return ::qHash(static_cast<int>(m), seed); }

namespace PlazaCallModes {
// The preference that keeps the mode.
inline constexpr const char* settingsKey = "plaza.calls.mode";
// "team" reads as team; anything else (also nothing) as work.
PlazaCallMode fromRaw(const QString& raw);
QString raw(PlazaCallMode mode);
// The Show choices of a mode: "Calls", "Missed", "Voicemail" (and "Texts" in work mode).
QStringList filters(PlazaCallMode mode);
// The stored mode (work when none is stored); reading never writes.
PlazaCallMode stored();
void store(PlazaCallMode mode);
// What the router does when it builds the Calls page: a mode never stored is stored as "work";
// a stored text, even one that is not a mode, stays as it is.
void installDefault();
}  // namespace PlazaCallModes

struct PlazaCallBookEntry {
    QString id;
    QString name;
    QString detail;
    QString phone;
    QString group;
    bool online = false;
    bool operator==(const PlazaCallBookEntry&) const = default;
};

// Consecutive calls of one number with the same missed state; the first call stands for it.
struct PlazaRecentGroup {
    QList<PlazaCustomerCall> calls;
    const QString& id() const { return calls.first().id; }
    // The first call's display name, then " (<count>)" for two or more calls.
    QString title() const;
    bool operator==(const PlazaRecentGroup&) const = default;
};

// One favourite: the calls of one number text, newest first.
struct PlazaPhoneContact {
    QString number;
    QString name;
    QList<PlazaCustomerCall> calls;
    bool operator==(const PlazaPhoneContact&) const = default;

    // At most `limit` contacts, the most called first (ties: the newer latest call first).
    static QList<PlazaPhoneContact> frequent(const QList<PlazaCustomerCall>& calls, int limit);
};

namespace PlazaCallBook {
// The last ten number characters of a phone text (fewer when there are fewer).
QString lastTen(const QString& phone);
// The number keys of every employee's number and cell.
QSet<QString> teamNumbers(const QList<PlazaCallEmployee>& employees);
// The calls of a mode: team keeps the calls with a team number, work all others.
QList<PlazaCustomerCall> calls(const QList<PlazaCustomerCall>& calls, PlazaCallMode mode, const QSet<QString>& teamNumbers);
// Runs of adjacent calls with one non-empty number key and one missed state.
QList<PlazaRecentGroup> recents(const QList<PlazaCustomerCall>& calls);
// A shared mailbox or department account (left out of the team book).
bool isSharedAccount(const PlazaTeammate& teammate);
// The team book: active teammates other than oneself and shared accounts; online first, then
// by lower-cased name.
QList<PlazaCallBookEntry> team(const QList<PlazaTeammate>& teammates, const QList<PlazaCallEmployee>& employees,
                               const QString& selfID);
// The rows of all lists in order, the first row of each id.
QList<PlazaRIR360Row> merged(const QList<QList<PlazaRIR360Row>>& lists);
// The work book: clients and prospects, one per name key, with the best phone known.
QList<PlazaCallBookEntry> work(const QList<PlazaRIR360Row>& rows, const QHash<QString, QString>& phones);
// The name lower-cased, keeping only letters, marks and numbers.
QString nameKey(const QString& name);
// The ids of the "Clients" entries without a dialable phone, in order.
QStringList clientsWithoutPhone(const QList<PlazaCallBookEntry>& entries);
// The phone of the primary contact with a phone, else of the first contact with one; empty.
QString primaryPhone(const QList<PlazaCRMContact>& contacts);
// Entries whose name or detail holds the trimmed lower-cased query, or (queries with more than
// two number characters) whose phone's number characters hold the query's as one run.
QList<PlazaCallBookEntry> search(const QList<PlazaCallBookEntry>& entries, const QString& query);
// The entries by group, groups in order of first occurrence.
QList<QPair<QString, QList<PlazaCallBookEntry>>> sections(const QList<PlazaCallBookEntry>& entries);
// Has at least one number character or "+" (the dialer's test).
bool isDialable(const QString& phone);
}  // namespace PlazaCallBook

namespace PlazaTeamMeet {
// "Call with <name trimmed>", or "Team call" when nothing remains.
QString eventTitle(const QString& name);
// The link rebuilt from its parts when it is an https link on the meeting host, with no user,
// password or port, and a path of letters, numbers and "-" only (leading and trailing "/"
// aside); none otherwise. `host` is the meeting service's host.
std::optional<QUrl> meetURL(const std::optional<QString>& text, const QString& host);
// The meeting host of the deployment (the host of the dialer's new-meeting page).
QString host();
}  // namespace PlazaTeamMeet
