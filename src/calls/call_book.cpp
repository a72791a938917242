/*
 * Builds the lists for calling (recent calls, frequent contacts, team, clients and prospects) and
 * checks meeting links. Calls are matched to people and to each other by lastTen(), so number
 * formatting and a country prefix make no difference; clients and prospects are matched by
 * nameKey(). The directory runs from work() to search() and sections(), with clientsWithoutPhone()
 * giving the ids that still lack a number and work() accepting extra numbers by row id. Apart from
 * the mode kept in QSettings and the host taken from NativeDialer, results depend on the arguments
 * alone.
 */
#include "calls/call_book.h"

#include "crm/crm_edit.h"
#include "crm/dialer.h"

#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <vector>

namespace {

// Walks code points rather than UTF-16 units, so number characters stored as surrogate pairs are
// kept whole. Digits of other scripts are kept as they are, not converted.
QString numberCharacters(const QString& text) {
    QString out;
    for (const char32_t c : text.toUcs4())
        if (QChar::isNumber(c)) out.append(QString::fromUcs4(&c, 1));
    return out;
}

// Upper-cases the first letter of each blank-separated word and lower-cases the rest.
QString capitalised(const QString& text) {
    QString out = text.toLower();
    bool start = true;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isSpace()) {
            start = true;
        } else if (start) {
            out[i] = out[i].toUpper();
            start = false;
        }
    }
    return out;
}

// work() writes this group name and clientsWithoutPhone() selects on it, so both have to use the
// same text.
const QString kClients = QStringLiteral("Clients");

}  // namespace

namespace PlazaCallModes {

// Anything but "team" reads as work, including the empty string that stored() passes when nothing
// is saved.
PlazaCallMode fromRaw(const QString& raw) { return raw == QLatin1String("team") ? PlazaCallMode::team : PlazaCallMode::work; }
QString raw(PlazaCallMode mode) { return mode == PlazaCallMode::team ? QStringLiteral("team") : QStringLiteral("work"); }
QStringList filters(PlazaCallMode mode) {
    QStringList f{QStringLiteral("Calls"), QStringLiteral("Missed"), QStringLiteral("Voicemail")};
    if (mode == PlazaCallMode::work) f << QStringLiteral("Texts");
    return f;
}
PlazaCallMode stored() { return fromRaw(QSettings().value(QLatin1String(settingsKey)).toString()); }
void store(PlazaCallMode mode) { QSettings().setValue(QLatin1String(settingsKey), raw(mode)); }
void installDefault() {
    QSettings settings;
    // Writes only when the key is absent, so a choice already stored is kept.
    if (!settings.contains(QLatin1String(settingsKey))) settings.setValue(QLatin1String(settingsKey), raw(PlazaCallMode::work));
}

}  // namespace PlazaCallModes

QString PlazaRecentGroup::title() const {
    // Needs at least one call, since first() may not be used on an empty list; recents() makes no
    // empty group. Three calls from Ann give "Ann (3)".
    const QString base = calls.first().displayName();
    if (calls.size() < 2) return base;
    return base + QStringLiteral(" (") + QString::number(calls.size()) + QStringLiteral(")");
}

// Groups calls by the number exactly as written and ranks the contacts by how many calls they
// have, then by their newest call. Calls without a number are left out.
QList<PlazaPhoneContact> PlazaPhoneContact::frequent(const QList<PlazaCustomerCall>& calls, int limit) {
    QList<PlazaPhoneContact> contacts;
    // Holds positions rather than pointers, because contacts may move its elements as it grows.
    QHash<QString, qsizetype> index;
    for (const PlazaCustomerCall& c : calls) {
        if (c.customer_number.isEmpty()) continue;
        auto it = index.constFind(c.customer_number);
        if (it == index.constEnd()) {
            it = index.insert(c.customer_number, contacts.size());
            contacts.append(PlazaPhoneContact{c.customer_number, {}, {}});
        }
        PlazaPhoneContact& contact = contacts[*it];
        // The first genuine name in input order wins; a contact that never gets one shows its
        // number.
        if (contact.name.isEmpty())
            if (std::optional<QString> name = c.genuineName()) contact.name = *name;
        contact.calls.append(c);
    }
    for (PlazaPhoneContact& contact : contacts) {
        if (contact.name.isEmpty()) contact.name = contact.number;
        // Has to come before the contacts are sorted: the tie-break below takes calls.first() as
        // the newest call.
        std::stable_sort(contact.calls.begin(), contact.calls.end(),
                         [](const PlazaCustomerCall& a, const PlazaCustomerCall& b) { return a.created_at > b.created_at; });
    }
    // Ties in count and newest time keep the order of first appearance (stable), which makes
    // the order deterministic.
    std::stable_sort(contacts.begin(), contacts.end(), [](const PlazaPhoneContact& a, const PlazaPhoneContact& b) {
        if (a.calls.size() != b.calls.size()) return a.calls.size() > b.calls.size();
        return a.calls.first().created_at > b.calls.first().created_at;
    });
    // A negative limit keeps every contact, and 0 gives an empty list.
    if (limit >= 0 && contacts.size() > limit) contacts.resize(limit);
    return contacts;
}

namespace PlazaCallBook {

// The key for comparing phone numbers: "+1 (555) 010-2000" and "555-010-2000" both give
// "5550102000". A shorter number comes back whole, and text without digits gives an empty key,
// which callers must not take for a match.
QString lastTen(const QString& phone) {
    const QList<uint> digits = numberCharacters(phone).toUcs4();
    const qsizetype from = std::max<qsizetype>(0, digits.size() - 10);
    QString out;
    for (qsizetype i = from; i < digits.size(); ++i) {
        const char32_t c = digits[i];
        out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

QSet<QString> teamNumbers(const QList<PlazaCallEmployee>& employees) {
    QSet<QString> out;
    for (const PlazaCallEmployee& e : employees) {
        for (const std::optional<QString>& phone : {e.number, e.cell}) {
            if (!phone) continue;
            const QString key = lastTen(*phone);
            // An empty key in the set would match each call whose number has no digits and turn it
            // into a team call.
            if (!key.isEmpty()) out.insert(key);
        }
    }
    return out;
}

QList<PlazaCustomerCall> calls(const QList<PlazaCustomerCall>& calls, PlazaCallMode mode, const QSet<QString>& teamNumbers) {
    QList<PlazaCustomerCall> out;
    for (const PlazaCustomerCall& c : calls) {
        const bool teamCall = teamNumbers.contains(lastTen(c.customer_number));
        // Keeps a call when its team membership equals what the mode asks for, so team and work
        // split the list without overlap. A call without digits goes to work, as teamNumbers()
        // holds no empty key.
        if (teamCall == (mode == PlazaCallMode::team)) out.append(c);
    }
    return out;
}

// Merges neighbours only, so the input order matters: answered calls from A, A, B, A give groups
// of 2, 1 and 1. A missed call and an answered one from the same number stay apart, and a call
// without digits starts its own group.
QList<PlazaRecentGroup> recents(const QList<PlazaCustomerCall>& calls) {
    QList<PlazaRecentGroup> groups;
    for (const PlazaCustomerCall& c : calls) {
        const QString key = lastTen(c.customer_number);
        if (!groups.isEmpty() && !key.isEmpty()) {
            const PlazaCustomerCall& last = groups.last().calls.last();
            if (lastTen(last.customer_number) == key && last.isMissed() == c.isMissed()) {
                groups.last().calls.append(c);
                continue;
            }
        }
        groups.append(PlazaRecentGroup{{c}});
    }
    return groups;
}

// Tests the whole mailbox part of the email against one set, then the words of the name against
// the other. Only whole words count: "Sales Team" matches through "team", while "Teamster" does
// not.
bool isSharedAccount(const PlazaTeammate& teammate) {
    static const QSet<QString> mailboxes{"support", "success", "info",    "sales",    "admin",   "office", "team",
                                         "hello",   "help",    "billing", "contact",  "noreply", "no-reply", "quill"};
    static const QSet<QString> words{"dept", "department", "support", "success", "team", "quill", "bot"};
    const QStringList local = teammate.email.value_or(QString()).toLower().split(u'@', Qt::SkipEmptyParts);
    if (!local.isEmpty() && mailboxes.contains(local.first())) return true;
    QString word;
    // The added space closes the last word; words are looked up only when a separator follows
    // them.
    const QString name = teammate.name.toLower() + QLatin1Char(' ');
    for (const char32_t c : name.toUcs4()) {
        if (QChar::isLetterOrNumber(c)) {
            word.append(QString::fromUcs4(&c, 1));
        } else {
            if (words.contains(word)) return true;
            word.clear();
        }
    }
    return false;
}

// Lists active teammates other than the user and shared accounts. A teammate with no employee
// record stays in the list with an empty phone.
QList<PlazaCallBookEntry> team(const QList<PlazaTeammate>& teammates, const QList<PlazaCallEmployee>& employees,
                               const QString& selfID) {
    QHash<QString, PlazaCallEmployee> byID;
    // If an id occurs twice, the first employee record is used.
    for (const PlazaCallEmployee& e : employees)
        if (!byID.contains(e.id)) byID.insert(e.id, e);
    QList<PlazaCallBookEntry> out;
    for (const PlazaTeammate& t : teammates) {
        if (!t.active || t.id == selfID || isSharedAccount(t)) continue;
        PlazaCallBookEntry e{t.id, t.name, capitalised(t.role.value_or(QString())), {}, QStringLiteral("Team"),
                             t.online.value_or(false)};
        if (auto it = byID.constFind(t.id); it != byID.constEnd()) {
            // The cell number is preferred; the other number is used only when the cell is missing
            // or empty.
            if (it->cell && !it->cell->isEmpty()) e.phone = *it->cell;
            else if (it->number && !it->number->isEmpty()) e.phone = *it->number;
        }
        out.append(e);
    }
    // Online teammates come first, then names without regard to case; equal names keep their input
    // order.
    std::stable_sort(out.begin(), out.end(), [](const PlazaCallBookEntry& a, const PlazaCallBookEntry& b) {
        if (a.online != b.online) return a.online;
        return a.name.toLower() < b.name.toLower();
    });
    return out;
}

// The first row seen for an id wins, so the order of the lists decides which version of a row is
// kept.
QList<PlazaRIR360Row> merged(const QList<QList<PlazaRIR360Row>>& lists) {
    QList<PlazaRIR360Row> out;
    QSet<QString> seen;
    for (const QList<PlazaRIR360Row>& list : lists)
        for (const PlazaRIR360Row& r : list)
            if (!seen.contains(r.id)) {
                seen.insert(r.id);
                out.append(r);
            }
    return out;
}

// Reduces a name to lower-case letters and digits, so "O'Brien & Co." and "OBrien Co" share the
// key "obrienco". Both paths must agree: "Ann's Bar" takes the ASCII path with a straight
// apostrophe and the general one with a curly apostrophe, and has to give "annsbar" either way.
QString nameKey(const QString& name) {
    // Plain ASCII (most names): letters lower-cased and digits, without the general tables.
    if (std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        QString out;
        out.reserve(name.size());
        for (const QChar c : name) {
            const char16_t u = c.unicode();
            if (u >= u'A' && u <= u'Z') out.append(QChar(char16_t(u + 32)));
            else if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) out.append(c);
        }
        return out;
    }
    QString out;
    for (const char32_t c : name.toLower().toUcs4()) {
        const QChar::Category cat = QChar::category(c);
        // Marks are kept because dropping them would merge names that differ only in a combining
        // accent, or in a vowel sign in scripts such as Devanagari.
        const bool mark = cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
        if (QChar::isLetterOrNumber(c) || mark) out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

// A plus sign or a number character (NativeDialer::digits not empty), read without building it.
bool isDialable(const QString& phone) {
    for (qsizetype i = 0; i < phone.size(); ++i) {
        const QChar c = phone[i];
        if (c == u'+') return true;
        // A surrogate pair is joined into one code point before the test, and the extra step skips
        // its low half so that it is not tested alone.
        if (c.isHighSurrogate() && i + 1 < phone.size() && phone[i + 1].isLowSurrogate()) {
            if (QChar::isNumber(QChar::surrogateToUcs4(c, phone[i + 1]))) return true;
            ++i;
            continue;
        }
        if (c.isNumber()) return true;
    }
    return false;
}

// Builds the directory in passes: filter and describe the rows, note a phone for each name key,
// line the rows up by preference, keep the first row of each key, then sort by name. Where names
// coincide, a client is therefore kept over a prospect, and within the same group an entry with a
// number over one without.
QList<PlazaCallBookEntry> work(const QList<PlazaRIR360Row>& rows, const QHash<QString, QString>& phones) {
    static const QRegularExpression copy(QStringLiteral(R"(\(\s*copy\b[^)]*\))"), QRegularExpression::CaseInsensitiveOption);
    // Each entry with what the sorts and the namesake rule ask of it, worked out once (a list of
    // thousands of rows would otherwise read the digits and the name key inside the sorts).
    struct Work {
        PlazaCallBookEntry entry;
        bool client;
        bool dialable;
        QString key;
        QString lower;
    };
    std::vector<Work> entries;
    entries.reserve(rows.size());
    const QString prospects = QStringLiteral("Prospects");
    for (const PlazaRIR360Row& r : rows) {
        if (r.stage == QLatin1String("lost")) continue;
        // The bracket test comes first so that names without one skip the regular expression.
        if (r.name.contains(u'(') && copy.match(r.name).hasMatch()) continue;
        const bool won = r.stage == QLatin1String("won");
        QString detail;
        if (!won && !r.stage_label.isEmpty()) detail = r.stage_label;
        // Stage "Demo" and contact "Ann" give "Demo · Ann"; a won row shows the contact alone.
        if (r.contact && !r.contact->isEmpty()) detail = detail.isEmpty() ? *r.contact : detail + QStringLiteral(" \u00B7 ") + *r.contact;
        QString phone;
        // The row's own phone goes before the one supplied by id; with neither, the phone is
        // empty.
        if (r.phone && !r.phone->isEmpty()) phone = *r.phone;
        else phone = phones.value(r.id);
        const bool dialable = isDialable(phone);
        entries.push_back(Work{PlazaCallBookEntry{r.id, r.name, detail, phone, won ? kClients : prospects, false}, won, dialable,
                               nameKey(r.name), r.name.toLower()});
    }
    // Filled before duplicates are dropped, so a client without a number can take over that of a
    // prospect with the same name key. The first dialable number in row order is used.
    QHash<QString, QString> namesakePhones;
    namesakePhones.reserve(qsizetype(entries.size()));
    for (const Work& w : entries)
        if (w.dialable && !namesakePhones.contains(w.key)) namesakePhones.insert(w.key, w.entry.phone);
    // Clients first and, within each group, dialable entries first, in their order otherwise
    // (a stable sort on those two keys, done as four passes).
    std::vector<Work*> order;
    // Holds pointers into entries, which must not grow or shrink from here on.
    order.reserve(entries.size());
    // Each entry matches exactly one of the four pairs, so it is added once.
    for (const auto& [client, dialable] : {std::pair{true, true}, std::pair{true, false}, std::pair{false, true}, std::pair{false, false}})
        for (Work& w : entries)
            if (w.client == client && w.dialable == dialable) order.push_back(&w);
    std::vector<Work*> kept;
    kept.reserve(order.size());
    QSet<QString> keys;
    keys.reserve(qsizetype(order.size()));
    for (Work* w : order) {
        if (keys.contains(w->key)) continue;
        keys.insert(w->key);
        // When no namesake has a number either, this leaves the phone empty, replacing any text
        // that could not be dialled.
        if (!w->dialable) w->entry.phone = namesakePhones.value(w->key);
        kept.push_back(w);
    }
    // Clients first (they already are), then by lower-cased name, stable.
    const auto prospectsFrom = std::find_if(kept.begin(), kept.end(), [](const Work* w) { return !w->client; });
    const auto byName = [](const Work* a, const Work* b) { return a->lower < b->lower; };
    // Each side of the border is sorted by itself, so no prospect can move ahead of a client.
    // Without prospects the border is the end and the second sort has nothing to do.
    std::stable_sort(kept.begin(), prospectsFrom, byName);
    std::stable_sort(prospectsFrom, kept.end(), byName);
    QList<PlazaCallBookEntry> out;
    out.reserve(qsizetype(kept.size()));
    // Moves the text out of entries, which are not read again.
    for (Work* w : kept) out.append(std::move(w->entry));
    return out;
}

QStringList clientsWithoutPhone(const QList<PlazaCallBookEntry>& entries) {
    QStringList out;
    for (const PlazaCallBookEntry& e : entries)
        if (e.group == kClients && !isDialable(e.phone)) out << e.id;
    return out;
}

// The first dialable contact marked primary ends the search; failing that, the first dialable
// contact is used, and an empty string means there is none. A primary contact without a usable
// number is passed over.
QString primaryPhone(const QList<PlazaCRMContact>& contacts) {
    const PlazaCRMContact* first = nullptr;
    for (const PlazaCRMContact& c : contacts) {
        if (!isDialable(c.phone.value_or(QString()))) continue;
        if (c.is_primary && *c.is_primary != 0) return *c.phone;
        if (!first) first = &c;
    }
    return first ? *first->phone : QString();
}

// A query that trims to nothing returns every entry. Phones are searched only from three number
// characters on and without their punctuation: "55" looks at names and details alone, while
// "010-20" also finds "(555) 010-2000".
QList<PlazaCallBookEntry> search(const QList<PlazaCallBookEntry>& entries, const QString& query) {
    const QString q = PlazaCRMEdit::trimSpaces(query).toLower();
    if (q.isEmpty()) return entries;
    const QString digits = numberCharacters(q);
    const bool byPhone = digits.toUcs4().size() > 2;
    QList<PlazaCallBookEntry> out;
    for (const PlazaCallBookEntry& e : entries) {
        if (e.name.toLower().contains(q) || e.detail.toLower().contains(q) ||
            (byPhone && numberCharacters(e.phone).contains(digits)))
            out.append(e);
    }
    return out;
}

// Sections appear in the order their group is first met, so the result of work() gives Clients
// before Prospects. Entries of a group need not be adjacent and keep their order within it.
QList<QPair<QString, QList<PlazaCallBookEntry>>> sections(const QList<PlazaCallBookEntry>& entries) {
    QList<QPair<QString, QList<PlazaCallBookEntry>>> out;
    for (const PlazaCallBookEntry& e : entries) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& s) { return s.first == e.group; });
        if (it == out.end()) out.append({e.group, {e}});
        else it->second.append(e);
    }
    return out;
}

}  // namespace PlazaCallBook

namespace PlazaTeamMeet {

QString eventTitle(const QString& name) {
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Team call") : QStringLiteral("Call with ") + trimmed;
}

QString host() { return NativeDialer::meetURL().host().toLower(); }

// Returns the link only if it is https on exactly the given host, with no user name, password or
// port and a path of one plain segment. Missing text, an empty host or a failed check gives
// nullopt.
std::optional<QUrl> meetURL(const std::optional<QString>& text, const QString& host) {
    if (!text) return std::nullopt;
    // Strict parsing turns malformed text into an invalid URL instead of repairing it.
    const QUrl url(text->trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https")) return std::nullopt;
    if (host.isEmpty() || url.host().toLower() != host.toLower()) return std::nullopt;
    // port() is -1 only when no port is written, so an explicit 443 is refused too.
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.port() != -1) return std::nullopt;
    // The path as sent (still encoded): any escape is a character outside the allowed set.
    QString path = url.path(QUrl::FullyEncoded);
    while (path.startsWith(u'/')) path.remove(0, 1);
    while (path.endsWith(u'/')) path.chop(1);
    if (path.isEmpty()) return std::nullopt;
    // A slash is not allowed either, so once the outer ones are trimmed /abc-def/ passes and
    // /abc/def does not.
    for (const QChar c : path)
        if (!(c.isLetterOrNumber() || c == u'-')) return std::nullopt;
    // Rebuilt from its parts: nothing but the scheme, host, path, query and fragment remains.
    QUrl rebuilt;
    rebuilt.setScheme(QStringLiteral("https"));
    rebuilt.setHost(url.host().toLower());
    // The parts were read in encoded form and go back as such; by default setPath() would take its
    // text as decoded. The untrimmed path is used, so outer slashes stay as sent.
    rebuilt.setPath(url.path(QUrl::FullyEncoded), QUrl::StrictMode);
    if (url.hasQuery()) rebuilt.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (url.hasFragment()) rebuilt.setFragment(url.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!rebuilt.isValid()) return std::nullopt;
    return rebuilt;
}

}  // namespace PlazaTeamMeet
