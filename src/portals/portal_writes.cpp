/*
 * Describes the three portal writes (a work entry, a report build, an invite) so that one with an
 * unclear result can be recognised in a later read. Each builder goes through made(), which sets
 * the write's key, the list its row should turn up in and the fields that row must match. The
 * read() overloads pass loaded portals to the holds under the same list names and return the
 * readings. The key, list and detail names tie the two halves together, so a change to one has to
 * be made wherever it is built or parsed.
 */
#include "portals/portal_writes.h"

#include "api/write_seen.h"

namespace PlazaPortalWrites {

namespace {

// `before` is passed on as given. The kind and account stored in the detail are what kindOf() and
// accountOf() read back, so those two names must stay the same.
PlazaWrite made(const QString& kind, const QString& account, QString key, QString list, QJsonObject match,
                const QStringList& before) {
    PlazaWrite w;
    w.key = std::move(key);
    w.shows = PlazaWrite::Shows::made;
    w.list = std::move(list);
    w.match = std::move(match);
    w.before = before;
    w.detail = QJsonObject{{QStringLiteral("kind"), kind}, {QStringLiteral("account"), account}};
    return w;
}

// A portal person as a read shows them, the address as the service compares it.
template <class Person> QList<PlazaSeen> seenPeople(const QList<Person>& people) {
    QList<PlazaSeen> seen = plazaSeenAll(people);
    for (PlazaSeen& p : seen)
        if (const QJsonValue email = p.fields.value(QStringLiteral("email")); email.isString())
            p.fields.insert(QStringLiteral("email"), storedEmail(email.toString()));
    return seen;
}

// Asks first whether anything is held on the list, which saves converting the people of each
// portal when there is nothing to compare.
template <class Person>
QList<PlazaWriteReading> readPeople(PlazaWriteHolds& holds, const QString& account, quint64 stamp, const QList<Person>& people) {
    const QString list = peopleList(account);
    if (!holds.holdsOn(list)) return {};
    return holds.read(list, stamp, seenPeople(people));
}

}  // namespace

// QString's own trimmed() also removes line breaks, unlike the field rule of the same name.
QString storedEmail(const QString& email) { return email.trimmed().toLower(); }

// A list is named by portal, so the same row in another portal's list is not taken for this one's.
QString workList(const QString& account) { return QStringLiteral("portals.work/") + account; }
QString reportList(const QString& account) { return QStringLiteral("portals.reports/") + account; }
QString peopleList(const QString& account) { return QStringLiteral("portals.people/") + account; }

// A portal has one key for work entries and one for invites, whatever they contain, while reports
// have a key for each month. listOf() parses these prefixes and must change with them.
QString workKey(const QString& account) { return QStringLiteral("portals.work/") + account; }
// The closing slash ends the account id, so the prefix for account a1 does not also cover the keys
// of a12.
QString reportKeys(const QString& account) { return QStringLiteral("portals.report/") + account + u'/'; }
QString reportKey(const QString& account, const QString& month) { return reportKeys(account) + month; }
QString inviteKey(const QString& account) { return QStringLiteral("portals.invite/") + account; }

// All four fields go into the match as passed, so entries that differ in any of them are told
// apart.
PlazaWrite work(const QString& account, const QString& title, const QString& detail, const QString& category,
                const QString& day, const QStringList& before) {
    PlazaWrite w = made(QStringLiteral("work"), account, workKey(account), workList(account),
                        QJsonObject{{QStringLiteral("title"), title},
                                    {QStringLiteral("detail"), detail},
                                    {QStringLiteral("category"), category},
                                    {QStringLiteral("day"), day}},
                        before);
    w.notice = QStringLiteral("The last work entry's result is unclear. Reload this client and check the log before adding "
                              "another.");
    w.happened = QStringLiteral("Work logged.");
    w.missed = QStringLiteral("The work entry was not logged. You can log it again.");
    return w;
}

// The month alone identifies the report within the portal's list.
PlazaWrite report(const QString& account, const QString& month, const QStringList& before) {
    PlazaWrite w = made(QStringLiteral("report"), account, reportKey(account, month), reportList(account),
                        QJsonObject{{QStringLiteral("month"), month}}, before);
    w.notice = QStringLiteral("The last build of the ") + month +
               QStringLiteral(" report has an unclear result. Reload this client and check its reports before building "
                              "again.");
    w.happened = QStringLiteral("The ") + month +
                 QStringLiteral(" report is built as a private draft. Open it from the portal's reports.");
    w.missed = QStringLiteral("The ") + month + QStringLiteral(" report was not built. You can build it again.");
    return w;
}

PlazaWrite invite(const QString& account, const QString& name, const QString& email, const QStringList& before) {
    // The person is recognised by the address alone: it is what the invite is for, and the one
    // field of the person the service keeps as sent, but for its case (it stores addresses
    // trimmed and lower-cased). The status and the id are the service's own.
    PlazaWrite w = made(QStringLiteral("invite"), account, inviteKey(account), peopleList(account),
                        QJsonObject{{QStringLiteral("email"), storedEmail(email)}}, before);
    // The detail and the messages keep the address as typed; the match holds the stored form.
    w.detail.insert(QStringLiteral("name"), name);
    w.detail.insert(QStringLiteral("email"), email);
    w.notice = QStringLiteral("The last invite's result is unclear. Reload this client and check its people before inviting "
                              "again.");
    w.happened = QStringLiteral("Invite created for ") + email +
                 QStringLiteral(". Make a new sign-in link for them to copy; Plaza has not emailed it.");
    w.missed = QStringLiteral("The invite for ") + email + QStringLiteral(" was not created. You can invite them again.");
    return w;
}

// Finds the list from a key alone. An unknown prefix gives an empty name.
QString listOf(const QString& key) {
    static const QString work = QStringLiteral("portals.work/");
    static const QString report = QStringLiteral("portals.report/");
    static const QString invite = QStringLiteral("portals.invite/");
    if (key.startsWith(work)) return workList(key.mid(work.size()));
    if (key.startsWith(invite)) return peopleList(key.mid(invite.size()));
    if (key.startsWith(report)) {
        // The month is the key's last part.
        const QString rest = key.mid(report.size());
        // Splitting at the last slash keeps an account id whole even if it contains one:
        // "portals.report/a1/2025-03" leaves "a1/2025-03" and gives "portals.reports/a1". With no
        // slash, or nothing before it, there is no account and the name is empty.
        const qsizetype slash = rest.lastIndexOf(u'/');
        return slash > 0 ? reportList(rest.left(slash)) : QString();
    }
    return {};
}

// A write without these details gives an empty text.
QString accountOf(const PlazaWrite& write) { return write.detail.value(QStringLiteral("account")).toString(); }
QString kindOf(const PlazaWrite& write) { return write.detail.value(QStringLiteral("kind")).toString(); }

// One portal's full detail can settle all three kinds of write, and the three lists share the
// stamp of the load they came from.
QList<PlazaWriteReading> read(PlazaWriteHolds& holds, quint64 stamp, const PlazaPortalAccountDetail& detail) {
    QList<PlazaWriteReading> out;
    // An absent list is an empty one.
    out << plazaReadList(holds, workList(detail.id), stamp, detail.work.value_or(QList<PlazaPortalAccountDetail::Work>{}));
    out << plazaReadList(holds, reportList(detail.id), stamp, detail.reports.value_or(QList<PlazaPortalReportSummary>{}));
    out << readPeople(holds, detail.id, stamp, detail.people);
    return out;
}

// The account list is read for people alone, so it gives readings for invites; work entries and
// reports need the overload above.
QList<PlazaWriteReading> read(PlazaWriteHolds& holds, quint64 stamp, const PlazaPortalAccounts& portals) {
    QList<PlazaWriteReading> out;
    for (const PlazaPortalAccount& a : portals.accounts) out << readPeople(holds, a.id, stamp, a.people);
    return out;
}

}  // namespace PlazaPortalWrites
