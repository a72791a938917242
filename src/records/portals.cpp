/*
 * Supplies the decoders for the portal records and the few functions too long for the header.
 * Status words get their display text from a fixed table, and a word outside it is turned into
 * readable text by the capitalizing helper.
 */
#include "records/portals.h"

#include "records/text_rules.h"

PLAZA_DECODERS(PlazaPortalPerson, PlazaPortalSource, PlazaPortalAccount, PlazaPortalAlert, PlazaPortalReportSummary, PlazaPortalAccess::Client::Item, PlazaPortalAccess::Client, PlazaPortalAccess, PlazaPortalReport::KPI, PlazaPortalReport::Source, PlazaPortalReport::Website, PlazaPortalReport::Work, PlazaPortalReport::Sections, PlazaPortalReport, PlazaPortalDashboard::Point, PlazaPortalDashboard::Source::Page, PlazaPortalDashboard::Source::Query, PlazaPortalDashboard::Source::Lead, PlazaPortalDashboard::Source::Call, PlazaPortalDashboard::Website::Form, PlazaPortalDashboard::Website, PlazaPortalDashboard, PlazaPortalAccounts, PlazaPortalInvite)
PLAZA_DECODERS(PlazaPortalLeadKey, PlazaPortalQuillKey, PlazaPortalLink, PlazaClientPerformance::Account, PlazaClientPerformance::Window, PlazaClientPerformance::Row, PlazaClientPerformance::Channel, PlazaClientPerformance::Conversion, PlazaClientPerformance::Split, PlazaClientPerformance::Review, PlazaClientPerformance::Reviews, PlazaClientPerformance::Payload, PlazaClientPerformance::Source, PlazaClientPerformance::Post, PlazaClientPerformance::Draft, PlazaClientPerformance::Blog, PlazaClientPerformance::Settings, PlazaClientPerformance, PlazaClientProfile::Link, PlazaClientProfile::Kind, PlazaClientProfile)

QString PlazaClientPerformance::statusLabel(const QString& status) {
    // Built once, on the first call. The match is exact, so "Connected" with a capital misses the
    // table and takes the path below.
    static const QList<std::pair<QString, QString>> labels = {
        {QStringLiteral("connected"), QStringLiteral("Connected")},
        {QStringLiteral("needs_access"), QStringLiteral("Needs access")},
        {QStringLiteral("not_set_up"), QStringLiteral("Not set up")},
        {QStringLiteral("not_installed"), QStringLiteral("Key not installed")},
        {QStringLiteral("pending"), QStringLiteral("Waiting for first sync")},
        {QStringLiteral("connecting"), QStringLiteral("Being connected")},
        {QStringLiteral("error"), QStringLiteral("Sync problem")},
    };
    for (const auto& [word, label] : labels)
        if (status == word) return label;
    // A new word from the service still reads well: "rate_limited" becomes "Rate Limited".
    QString words = status;
    words.replace(u'_', u' ');
    return plazaCapitalizedWords(words);
}

QString plazaCapitalizedWords(const QString& text) {
    QString out = text;
    bool start = true;
    for (QChar& c : out) {
        if (c.isSpace()) {
            start = true;
            continue;
        }
        // Any character that is not a space ends the word start, a digit or quote included:
        // "o'NEIL 3d" gives "O'neil 3d".
        c = start ? c.toUpper() : c.toLower();
        start = false;
    }
    return out;
}

// Cut by graphemes so that a combined character is never split. Reviews with equal date, name and
// comment opening share one identity.
QString PlazaClientPerformance::Review::listID() const { return date + name + plazaFirstGraphemes(comment, 20); }
