// The portal pane's pure rules: the settings form with its field checks and change set, the
// data-source rows, and the small texts the cards draw (months, days, times, health, source
// identifiers, pills and number texts). Nothing here holds state or sends anything.
#pragma once

#include "design/tones.h"
#include "records/portals.h"

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QString>
#include <optional>

// The editable settings of one portal. Two forms are equal when all twelve fields are.
struct PortalSettingsForm {
    QString id;
    QString name;
    QString domain;
    QString ga4;
    QString gsc;
    QString ads;
    QString budget;
    QString calls;
    QString cmsSite;
    QString cmsHost;
    QString probe;
    bool active = true;

    PortalSettingsForm() = default;
    // Seeded from a loaded portal; the budget is written with a point before any fraction in
    // every locale (1500 for 1500.0, 1500.5 for 1500.5), never grouped.
    explicit PortalSettingsForm(const PlazaPortalAccountDetail& detail);
    bool operator==(const PortalSettingsForm&) const = default;

    struct Changes {
        QJsonObject fields;              // the PATCH body: only what differs
        std::optional<QString> problem;  // the first problem of the whole form
    };
    // This form against the saved copy.
    Changes changes(const PortalSettingsForm& saved) const;
    // This form moved onto a new saved copy: the fields the user changed from `base` keep
    // their text, every other field takes the new copy's (a reload never drops typing).
    PortalSettingsForm rebased(const PortalSettingsForm& base, const PortalSettingsForm& fresh) const;
};

namespace PlazaPortalFieldRules {
// The example domain of the placeholders and of the Search Console message.
inline constexpr const char* kExampleDomain = "example.com";
// Trimmed of blanks and tabs at both ends (line breaks stay).
QString trimmed(const QString& text);
// A monthly ads budget text as its JSON value: null when empty, the dollars and cents from 0
// to 10,000,000 read exactly as every money field reads them; none when it is no such amount.
std::optional<QJsonValue> budget(const QString& text);
// Why a budget text is refused (the money fields' own reason, or the ceiling); empty when it
// reads.
QString budgetReason(const QString& text);
std::optional<QString> ga4Problem(const QString& text);
std::optional<QString> gscProblem(const QString& text);
std::optional<QString> adsProblem(const QString& text);
std::optional<QString> probeProblem(const QString& text);
std::optional<QString> gbpProblem(const QString& text);
// "YYYY-MM" of the years 2000 to 2099, exactly as typed.
bool isMonth(const QString& text);
}  // namespace PlazaPortalFieldRules

// One display row of a data source.
struct PlazaPortalSourceRow {
    QString key;
    QString label;
    QString status;
    QString message;
    std::optional<QString> checkedAt;
    bool operator==(const PlazaPortalSourceRow&) const = default;

    static const QStringList& order();
    static QString labelOf(const QString& key);
    // The configured sources in the fixed order (status "none" and unknown keys left out).
    static QList<PlazaPortalSourceRow> rows(const std::optional<QMap<QString, PlazaPortalSource>>& sources);
};

// A pill's text and tone.
struct PlazaPortalPill {
    QString text;
    PlazaPillTone tone = PlazaPillTone::neutral;
    bool operator==(const PlazaPortalPill&) const = default;
};

namespace PlazaPortalText {
// "YYYY-MM" of `today` moved by `offset` calendar months.
QString month(int offset, QDate today = QDate::currentDate());
// `today` as "YYYY-MM-DD".
QString today(QDate today = QDate::currentDate());
// A calendar day written "YYYY-MM-DD" that survives a parse-and-format round trip.
bool isDay(const QString& text);
// A service timestamp in the user's locale and time zone (abbreviated month, day, hour and
// minute); `empty` when there is none; a text that is no timestamp: every "T" a blank, cut to
// 16 characters.
QString when(const std::optional<QString>& text, const QString& empty, const QLocale& locale = QLocale());
QString levelLabel(const QString& level);
PlazaPillTone levelTone(const std::optional<QString>& level);
// What a data source is tied to (property, site, customer and budget...); none for nothing.
std::optional<QString> sourceIdentifier(const QString& key, const PlazaPortalAccountDetail& detail,
                                        const QLocale& locale = QLocale());
// The pill of a data-source row, and of an account in the list (none for an active account
// without configured sources).
PlazaPortalPill sourcePill(const QString& status, const QString& message);
std::optional<PlazaPortalPill> accountPill(const PlazaPortalAccount& account);
// An alert's severity pill.
PlazaPortalPill alertPill(const PlazaPortalAlert& alert);
// An account link's status pill.
PlazaPortalPill linkPill(const QString& status);
// A figure truncated toward zero; none when it is not finite or does not fit 64 bits.
std::optional<qint64> whole(double value);
// A trend's figure with the locale's grouping ("1,234"); none: not connected.
std::optional<QString> trendValue(const std::optional<double>& value, const QLocale& locale = QLocale());
// "+12%" / "-3%": rounded, with a plus sign from zero up.
QString trendChange(double change, const QLocale& locale = QLocale());
// "+12.5%" / "-3.0%": one fraction place.
QString chartChange(double change, const QLocale& locale = QLocale());
// The uptime line: latency (" ms") and check time, joined by " · ".
QString uptimeLine(const PlazaPortalHealth::Uptime& uptime, const QLocale& locale = QLocale());
// A figure in plain decimals without grouping, fraction dropped ("" when out of range).
QString plainWhole(double value);
// "a · b · c" of the non-empty parts.
QString joined(const QStringList& parts);
// The link address when it parses with one of the schemes; none otherwise.
std::optional<QUrl> linkURL(const QString& text, const QStringList& schemes);
// The https address of a stored website domain: only when its host is that domain exactly
// (no user part, port, path or query smuggled in); none otherwise.
std::optional<QUrl> siteURL(const QString& domain);
// A figure in the locale's decimal form: grouped, at most three decimals, no trailing zeros
// (12,345 and 3.25 in US English); empty when it is not finite.
QString decimal(double value, const QLocale& locale = QLocale());
}  // namespace PlazaPortalText
