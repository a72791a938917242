/*
 * Boils server records down to the short texts, tones and lists a client profile shows. The
 * functions keep no state beyond constant tables and patterns built on first use, so the result
 * depends only on the arguments. health() builds on assetsSummary(), and reports() on
 * monthLabel(), which takes its words from monthNames(). Missing or unusable input becomes an
 * empty optional, a neutral line or a skipped entry, and lists keep the order they came in except
 * where a stable sort is applied first.
 */
#include "customer_record/customer_profile.h"

#include "crm/crm_edit.h"
#include "crm/dialer.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace PlazaProductBoards {

std::optional<QString> assetsSummary(const ClientRow& row) {
    // Both counts must be known, and a total of zero or less counts as nothing tracked, which
    // health() shows as its neutral line. With 3 connected and a total of 5 the text is "3 of 5
    // connected".
    if (!row.assetsConnected || !row.assetsTotal || *row.assetsTotal <= 0) return std::nullopt;
    return QString::number(*row.assetsConnected) + QStringLiteral(" of ") + QString::number(*row.assetsTotal) +
           QStringLiteral(" connected");
}

}  // namespace PlazaProductBoards

namespace PlazaCustomerProfile {

const QStringList& monthNames() {
    // January sits at index 0, so a month number is looked up at that number minus one.
    static const QStringList names{"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
    return names;
}

std::optional<PlazaPortalAccount> portal(const PlazaSupportClient& client, const QList<PlazaPortalAccount>& accounts) {
    // The whole list is searched by item_id before any name is compared, so an account that merely
    // shares the name cannot win over a later one with the right id. A client whose id matches
    // nothing still falls through to the name search.
    if (client.item_id) {
        for (const auto& account : accounts)
            if (account.item_id && *account.item_id == *client.item_id) return account;
    }
    for (const auto& account : accounts)
        if (account.name.compare(client.name, Qt::CaseInsensitive) == 0) return account;
    return std::nullopt;
}

Health health(const PlazaProductBoards::ClientRow& row, const std::optional<PlazaPortalHealth>& portal) {
    // The four lines are appended before the verdict is worked out, because the verdict reads
    // their tones.
    Health h;
    if (!row.portalDomain)
        h.items.append({QStringLiteral("Portal"), QStringLiteral("No portal"), PlazaTone::warning});
    else if (row.portalActive.value_or(false))
        h.items.append({QStringLiteral("Portal"), QStringLiteral("Live"), PlazaTone::success});
    else
        h.items.append({QStringLiteral("Portal"), QStringLiteral("Paused"), PlazaTone::warning});

    if (const auto summary = PlazaProductBoards::assetsSummary(row)) {
        // A summary exists only when both counts do, so the zero defaults never come into play
        // here. 3 of 5 gives a warning, 5 of 5 a success.
        const bool missing = row.assetsConnected.value_or(0) < row.assetsTotal.value_or(0);
        h.items.append({QStringLiteral("Assets"), *summary, missing ? PlazaTone::warning : PlazaTone::success});
    } else {
        h.items.append({QStringLiteral("Assets"), QStringLiteral("None tracked"), PlazaTone::neutral});
    }
    // This line is neutral whatever the rating says, so satisfaction never influences the verdict.
    h.items.append({QStringLiteral("Satisfaction"), row.satisfaction.value_or(QStringLiteral("Not rated")),
                    PlazaTone::neutral});
    if (row.lateTasks == 0)
        h.items.append({QStringLiteral("Late tasks"), QStringLiteral("None"), PlazaTone::success});
    else
        h.items.append({QStringLiteral("Late tasks"), QString::number(row.lateTasks) + QStringLiteral(" late"),
                        PlazaTone::destructive});

    // A missing portal or level becomes an empty text that equals none of the colours below, which
    // leaves the verdict to the late tasks and the line tones.
    const QString level = portal && portal->level ? portal->level->toLower() : QString();
    const bool itemWarns = std::any_of(h.items.begin(), h.items.end(), [](const HealthItem& item) {
        return item.tone == PlazaTone::warning || item.tone == PlazaTone::destructive;
    });
    // The gravest case is tested first. Without a portal level, 2 late tasks make a destructive
    // line and so "Needs attention", while 3 reach "At risk"; a red level gives "At risk" even
    // with no late task.
    if (level == u"red" || row.lateTasks >= 3) {
        h.label = QStringLiteral("At risk");
        h.tone = PlazaTone::destructive;
    } else if (level == u"amber" || level == u"yellow" || itemWarns) {
        h.label = QStringLiteral("Needs attention");
        h.tone = PlazaTone::warning;
    } else {
        h.label = QStringLiteral("Healthy");
        h.tone = PlazaTone::success;
    }
    // The portal's reasons are passed on whatever the verdict, so a healthy client can carry some
    // too.
    if (portal && portal->reasons) h.reasons = *portal->reasons;
    return h;
}

QString monthLabel(const QString& id) {
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(QStringLiteral("[+-]?[0-9]+")));
    QList<qint64> numbers;
    for (const QString& piece : id.split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        // A piece that is not a whole number is skipped instead of ending the reading:
        // "2025-Q1-03" leaves 2025 and 3 and reads "March 2025".
        if (!whole.match(piece).hasMatch()) continue;
        bool ok = false;
        const qint64 n = piece.toLongLong(&ok);
        // Digits too many for 64 bits fail the conversion, and the piece is dropped like a word.
        if (ok) numbers.append(n);
    }
    // Only the first two numbers count, so "2025-03-09" also reads "March 2025", while "2025-13"
    // and "2025" come back unchanged.
    if (numbers.size() < 2 || numbers.at(1) < 1 || numbers.at(1) > 12) return id;
    return monthNames().at(int(numbers.at(1)) - 1) + QLatin1Char(' ') + QString::number(numbers.at(0));
}

QList<Report> reports(const QList<PlazaPortalReportSummary>& summaries) {
    QList<PlazaPortalReportSummary> sorted = summaries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        const QList<uint> x = a.month.toUcs4();
        const QList<uint> y = b.month.toUcs4();
        // The arguments are swapped to sort downwards, by code point: "2025-10" comes before
        // "2025-09".
        return std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end());
    });
    QList<Report> out;
    out.reserve(sorted.size());
    for (const auto& s : sorted) out.append({s.id, s.month, monthLabel(s.month), s.published});
    return out;
}

Reach reach(const QList<PlazaCRMContact>& contacts, const std::optional<PlazaRIR360Profile::Client>& client) {
    QList<PlazaCRMContact> ordered = contacts;
    std::stable_sort(ordered.begin(), ordered.end(), [](const PlazaCRMContact& a, const PlazaCRMContact& b) {
        // A contact without the flag counts as 0, and the stable sort keeps the given order among
        // equals.
        return a.is_primary.value_or(0) > b.is_primary.value_or(0);
    });
    QStringList phones;
    QStringList emails;
    for (const auto& c : ordered) {
        if (c.phone) phones << *c.phone;
        if (c.email) emails << *c.email;
    }
    // The client's own entries go last, so when a contact has the same number or address, the
    // contact's spelling is the one kept.
    if (client && client->phone) phones << *client->phone;
    if (client && client->email) emails << *client->email;

    Reach r;
    QSet<QString> seen;
    for (const QString& phone : phones) {
        const QString dialled = NativeDialer::digits(phone);
        // Duplicates are found by the dialling form, but the text as typed is what is kept; a text
        // without a dialling form is dropped.
        if (dialled.isEmpty() || seen.contains(dialled)) continue;
        seen.insert(dialled);
        r.phones << phone;
    }
    // The set serves both passes and must start the second one empty, so that addresses are
    // compared only with addresses.
    seen.clear();
    for (const QString& email : emails) {
        const QString trimmed = PlazaCRMEdit::trimSpaces(email);
        const QString folded = trimmed.toLower();
        if (!trimmed.contains(QLatin1Char('@')) || seen.contains(folded)) continue;
        seen.insert(folded);
        r.emails << trimmed;
    }
    return r;
}

QList<PlazaRIR360Profile::Field> recordFields(const std::optional<QList<PlazaRIR360Profile::Field>>& fields) {
    QList<PlazaRIR360Profile::Field> out;
    if (!fields) return out;
    // Trimming serves the test only; the field is kept with its value as it came.
    for (const auto& f : *fields)
        if (!PlazaCRMEdit::trimSpaces(f.value).isEmpty()) out.append(f);
    return out;
}

QStringList emails(const QString& text) {
    // Every kind of white space separates (a line break never ends up inside an address), and a
    // piece holding a control or format character is no address at all.
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList out;
    for (const QString& piece : text.split(separators, Qt::SkipEmptyParts)) {
        const QString trimmed = PlazaCRMEdit::trimSpaces(piece);
        // The separators do not cover invisible format characters such as a zero-width space, so
        // one can remain inside a piece; the whole piece is then dropped, not repaired.
        const bool control = std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) {
            return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
        });
        // Only the presence of both characters is tested, not their order or what surrounds them.
        if (!control && trimmed.contains(QLatin1Char('@')) && trimmed.contains(QLatin1Char('.'))) out << trimmed;
    }
    return out;
}

}  // namespace PlazaCustomerProfile
