/*
 * Turns the text typed into a portal's settings into a checked set of JSON changes, and turns
 * stored portal values into the short texts and pills that are drawn. A form is seeded from a
 * loaded portal, compared with its saved copy by changes(), and moved onto a newer copy by
 * rebased(). The field checks answer with a message when a text is refused and with nothing when
 * it is accepted, so changes() can chain them. The source rows feed the account pill, which counts
 * what rows() lets through. Nothing is shared between calls but constant tables and compiled
 * patterns.
 */
#include "portals/portal_rules.h"

#include "design/time_text.h"
#include "money/money_rules.h"
#include "records/service_time.h"

#include <QRegularExpression>
#include <QUrl>
#include <cmath>

namespace {

// Accepts ASCII digits only, so digits of other scripts are refused. An empty text passes, which
// is why the callers test for emptiness or length themselves.
bool allDigits(const QString& text) {
    for (QChar c : text)
        if (c < u'0' || c > u'9') return false;
    return true;
}

}  // namespace

// Two indexes close in from both ends and the text is cut once. For a text of blanks alone they
// meet, and the cut of length zero gives an empty text.
QString PlazaPortalFieldRules::trimmed(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

namespace {
// The ceiling of a monthly ads budget: $10,000,000.00.
constexpr qint64 kBudgetCeilingCents = 1000000000;
}  // namespace

// There are two kinds of nothing here: a JSON null means the field was emptied and is a valid
// value to send, while no value at all means the text was refused. changes() depends on the
// difference.
std::optional<QJsonValue> PlazaPortalFieldRules::budget(const QString& text) {
    const QString t = trimmed(text);
    if (t.isEmpty()) return QJsonValue(QJsonValue::Null);
    const auto cents = PlazaMoneyInput::cents(t, true);
    // The ceiling itself is allowed: 1000000000 cents passes and 1000000001 is refused.
    if (!cents || *cents > kBudgetCeilingCents) return std::nullopt;
    // Whole dollars go out as an integer, anything else as dollars and cents.
    if (*cents % 100 == 0) return QJsonValue(*cents / 100);
    // The division is done in doubles to keep the fraction: 1250 cents go out as 12.5, where
    // integer division would give 12. An amount of 150000 cents has already left above as the
    // integer 1500.
    return QJsonValue(double(*cents) / 100.0);
}

// Goes through the same steps as budget(), but with the reading that also carries a reason.
// Trimming, the flag and the ceiling must stay the same in both, or a text could be refused
// without a reason or be given one while it is accepted.
QString PlazaPortalFieldRules::budgetReason(const QString& text) {
    const QString t = trimmed(text);
    if (t.isEmpty()) return {};
    const PlazaMoneyInput::Read read = PlazaMoneyInput::read(t, true);
    if (!read.cents) return read.problem;
    if (*read.cents > kBudgetCeilingCents) return QStringLiteral("Enter at most $10,000,000 a month.");
    return {};
}

// Takes either the bare number or the resource form: "properties/123456789" is checked as the nine
// digits 123456789. The stripping serves the check alone; changes() sends the trimmed text as
// typed. An empty text is accepted, as the property is optional.
std::optional<QString> PlazaPortalFieldRules::ga4Problem(const QString& text) {
    QString t = trimmed(text);
    t.remove(QStringLiteral("properties/"));
    if (t.isEmpty() || (t.size() >= 5 && t.size() <= 15 && allDigits(t))) return std::nullopt;
    return QStringLiteral("GA4 property ID is the number in Admin → Property details.");
}

// Compares just the start of the text, with case, and does not look at what follows the prefix.
std::optional<QString> PlazaPortalFieldRules::gscProblem(const QString& text) {
    const QString t = trimmed(text);
    if (t.isEmpty() || t.startsWith(QStringLiteral("sc-domain:")) || t.startsWith(QStringLiteral("https://")) ||
        t.startsWith(QStringLiteral("http://")))
        return std::nullopt;
    return QStringLiteral("Use sc-domain:") + QLatin1String(kExampleDomain) + QStringLiteral(" or a URL prefix.");
}

// Hyphens are dropped before counting, so 123-456-7890 and 1234567890 both pass. As with the GA4
// number, the dropped characters are still in the text that changes() sends.
std::optional<QString> PlazaPortalFieldRules::adsProblem(const QString& text) {
    QString t = trimmed(text);
    t.remove(u'-');
    if (t.isEmpty() || (t.size() == 10 && allDigits(t))) return std::nullopt;
    return QStringLiteral("Google Ads customer ID has 10 digits.");
}

std::optional<QString> PlazaPortalFieldRules::probeProblem(const QString& text) {
    const QString t = trimmed(text);
    if (t.isEmpty() || t.startsWith(QStringLiteral("https://"))) return std::nullopt;
    return QStringLiteral("Use an https:// URL for the form check.");
}

// Strips blanks and slashes in any mix from both ends, so "/locations/123/" is checked as
// "locations/123". Tabs are not stripped and make the text fail. changes() does not run this
// check, as the settings form has no such field.
std::optional<QString> PlazaPortalFieldRules::gbpProblem(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto edge = [](QChar c) { return c == u' ' || c == u'/'; };
    while (start < end && edge(text.at(start))) ++start;
    while (end > start && edge(text.at(end - 1))) --end;
    const QString t = text.mid(start, end - start);
    // Anchored so that the whole text has to match; unanchored, a number inside any other text
    // would do. Both prefixes are optional, so a bare number of 1 to 25 digits passes. Being
    // static, the pattern is built on the first call and reused.
    static const QRegularExpression location(QRegularExpression::anchoredPattern(
        QStringLiteral("(accounts/[0-9]{1,25}/)?(locations/)?[0-9]{1,25}")));
    if (t.isEmpty() || location.match(t).hasMatch()) return std::nullopt;
    return QStringLiteral("Use the number from Business Profile settings → Advanced settings, or accounts/…/locations/…");
}

// Nothing is trimmed, so a blank at either end fails. The month part takes 01 to 12: 2025-12
// passes, 2025-13 and 2025-00 do not.
bool PlazaPortalFieldRules::isMonth(const QString& text) {
    static const QRegularExpression month(QRegularExpression::anchoredPattern(QStringLiteral("20[0-9][0-9]-(0[1-9]|1[0-2])")));
    return month.match(text).hasMatch();
}

// An absent setting and an empty one both become an empty text, so the form cannot tell them apart
// and changes() sees no difference between them.
PortalSettingsForm::PortalSettingsForm(const PlazaPortalAccountDetail& d)
    : id(d.id),
      name(d.name),
      domain(d.domain),
      ga4(d.ga4_property.value_or(QString())),
      gsc(d.gsc_site.value_or(QString())),
      ads(d.ads_customer_id.value_or(QString())),
      calls(d.calls_source.value_or(QString())),
      cmsSite(d.cms_site_id.value_or(QString())),
      cmsHost(d.cms_host.value_or(QString())),
      probe(d.form_probe_url.value_or(QString())),
      active(d.active) {
    // The C locale: a point before any fraction and no grouping, whatever the user's locale,
    // so the budget rule reads the seeded text back as the same number.
    if (d.ads_monthly_budget) budget = QLocale::c().toString(*d.ads_monthly_budget, 'f', QLocale::FloatingPointShortest);
}

// The two results are filled independently: fields can hold entries while problem is set, so a
// caller has to look at problem before it sends fields.
PortalSettingsForm::Changes PortalSettingsForm::changes(const PortalSettingsForm& saved) const {
    using namespace PlazaPortalFieldRules;
    Changes out;
    // Pairs each plain text field with its JSON key. The budget and the active flag are handled
    // below because they go out as other JSON types. A new text field needs an entry here and in
    // the list in rebased(), or its edits are not sent or are lost on a reload.
    const std::pair<QString PortalSettingsForm::*, const char*> texts[] = {
        {&PortalSettingsForm::name, "name"},           {&PortalSettingsForm::domain, "domain"},
        {&PortalSettingsForm::ga4, "ga4_property"},     {&PortalSettingsForm::gsc, "gsc_site"},
        {&PortalSettingsForm::ads, "ads_customer_id"},  {&PortalSettingsForm::calls, "calls_source"},
        {&PortalSettingsForm::cmsSite, "cms_site_id"},  {&PortalSettingsForm::cmsHost, "cms_host"},
        {&PortalSettingsForm::probe, "form_probe_url"},
    };
    for (const auto& [member, key] : texts) {
        // Both sides are trimmed, so added blanks at the ends are no change. A field that was
        // emptied is sent as an empty string, not as null.
        const QString now = trimmed(this->*member);
        if (now != trimmed(saved.*member)) out.fields.insert(QLatin1String(key), now);
    }
    // The qualified name is needed: inside this member function a plain "budget" is the form's
    // text field, which is what gets passed in.
    const std::optional<QJsonValue> money = PlazaPortalFieldRules::budget(budget);
    // The texts are compared, not the amounts, so 1500 retyped as 1500.00 counts as a change. An
    // emptied budget is sent as null, and a refused one is left out of the fields and reported
    // below.
    if (trimmed(budget) != trimmed(saved.budget) && money) out.fields.insert(QStringLiteral("ads_monthly_budget"), *money);
    if (active != saved.active) out.fields.insert(QStringLiteral("active"), active);

    // The first failure wins, and unchanged fields are checked too, so a saved value that breaks a
    // rule is reported even when the user edited something else.
    if (trimmed(name).isEmpty()) out.problem = QStringLiteral("Name is required.");
    else if (auto p = ga4Problem(ga4)) out.problem = p;
    else if (auto p = gscProblem(gsc)) out.problem = p;
    else if (auto p = adsProblem(ads)) out.problem = p;
    else if (auto p = probeProblem(probe)) out.problem = p;
    else if (!money) out.problem = QStringLiteral("Enter a monthly ads budget in dollars.");
    return out;
}

// A three-way merge: `base` is the copy the typing started from, `fresh` the newly loaded one.
// With a base name of A, a typed B and a fresh C, B stays; if the name still reads A, C is taken.
PortalSettingsForm PortalSettingsForm::rebased(const PortalSettingsForm& base, const PortalSettingsForm& fresh) const {
    // Another portal's form carries no edits over.
    if (base.id != fresh.id || id != fresh.id) return fresh;
    // Starting from the fresh copy means a field that is missing from the list below takes the
    // loaded value.
    PortalSettingsForm out = fresh;
    // These comparisons are not trimmed, unlike those in changes(), so a blank just typed at the
    // end of a word survives a reload.
    for (QString PortalSettingsForm::*member :
         {&PortalSettingsForm::name, &PortalSettingsForm::domain, &PortalSettingsForm::ga4, &PortalSettingsForm::gsc,
          &PortalSettingsForm::ads, &PortalSettingsForm::budget, &PortalSettingsForm::calls, &PortalSettingsForm::cmsSite,
          &PortalSettingsForm::cmsHost, &PortalSettingsForm::probe})
        if (this->*member != base.*member) out.*member = this->*member;
    if (active != base.active) out.active = active;
    return out;
}

// This list sets the display order and also which keys are known at all: rows() drops a source
// that is not in it. A key added here needs a label in labelOf() as well.
const QStringList& PlazaPortalSourceRow::order() {
    static const QStringList keys = {QStringLiteral("ga4"),   QStringLiteral("gsc"),   QStringLiteral("ads"),
                                     QStringLiteral("leads"), QStringLiteral("calls"), QStringLiteral("cms")};
    return keys;
}

// An unknown key gives an empty label.
QString PlazaPortalSourceRow::labelOf(const QString& key) {
    static const QMap<QString, QString> labels = {
        {QStringLiteral("ga4"), QStringLiteral("Google Analytics 4")}, {QStringLiteral("gsc"), QStringLiteral("Search Console")},
        {QStringLiteral("ads"), QStringLiteral("Google Ads")},         {QStringLiteral("leads"), QStringLiteral("Website form leads")},
        {QStringLiteral("calls"), QStringLiteral("Call tracking")},    {QStringLiteral("cms"), QStringLiteral("Website editor")},
    };
    return labels.value(key);
}

// Walks order() and looks each key up, because the map would iterate in the alphabetical order of
// its keys. Absent sources and an empty map both give no rows.
QList<PlazaPortalSourceRow> PlazaPortalSourceRow::rows(const std::optional<QMap<QString, PlazaPortalSource>>& sources) {
    QList<PlazaPortalSourceRow> out;
    if (!sources) return out;
    for (const QString& key : order()) {
        const auto it = sources->constFind(key);
        if (it == sources->constEnd() || it->status == QLatin1String("none")) continue;
        out.append(PlazaPortalSourceRow{key, labelOf(key), it->status, it->message, it->checked_at});
    }
    return out;
}

// addMonths() pulls the day back when the target month is shorter, so no month is skipped:
// 2025-03-31 moved by -1 becomes 2025-02-28 and reads 2025-02. If the move gives no valid date,
// `today` is used unmoved, and an invalid `today` ends as 2026-01.
QString PlazaPortalText::month(int offset, QDate today) {
    QDate moved = today.addMonths(offset);
    if (!moved.isValid()) moved = today;
    return QString::asprintf("%04d-%02d", moved.isValid() ? moved.year() : 2026, moved.isValid() ? moved.month() : 1);
}

// An invalid date still gives a well-formed day, which isDay() accepts.
QString PlazaPortalText::today(QDate today) {
    if (!today.isValid()) return QStringLiteral("2026-01-01");
    return QString::asprintf("%04d-%02d-%02d", today.year(), today.month(), today.day());
}

// The pattern settles the shape and the parse settles the calendar: 2025-02-30 has the right shape
// but is no date.
bool PlazaPortalText::isDay(const QString& text) {
    static const QRegularExpression shape(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    if (!shape.match(text).hasMatch()) return false;
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return day.isValid() && day.toString(QStringLiteral("yyyy-MM-dd")) == text;
}

QString PlazaPortalText::when(const std::optional<QString>& text, const QString& empty, const QLocale& locale) {
    if (!text || text->isEmpty()) return empty;
    if (const auto instant = plazaReadServiceTime(*text)) {
        // Converted before the date is taken, since the day can change with the zone: 23:30 UTC is
        // 01:30 on the next day at two hours ahead.
        const QDateTime local = instant->toLocalTime();
        return plaza::ui::dayText(local.date(), plaza::ui::DayForm::monthDay, locale) + QStringLiteral(", ") +
               plaza::ui::shortTime(local.time(), locale);
    }
    // Sixteen characters are the length of "2025-06-01 09:30", so a text of that form loses its
    // seconds and whatever follows.
    QString shown = *text;
    shown.replace(u'T', u' ');
    return shown.left(16);
}

QString PlazaPortalText::levelLabel(const QString& level) {
    if (level == QLatin1String("red")) return QStringLiteral("Needs attention");
    if (level == QLatin1String("amber")) return QStringLiteral("Watch");
    if (level == QLatin1String("green")) return QStringLiteral("Healthy");
    return QStringLiteral("Health unknown");
}

// An absent level equals none of the names and falls through to neutral, the tone of an unknown
// level. The names must stay in step with levelLabel().
PlazaPillTone PlazaPortalText::levelTone(const std::optional<QString>& level) {
    if (level == QLatin1String("red")) return PlazaPillTone::bad;
    if (level == QLatin1String("amber")) return PlazaPillTone::warn;
    if (level == QLatin1String("green")) return PlazaPillTone::good;
    return PlazaPillTone::neutral;
}

std::optional<QString> PlazaPortalText::sourceIdentifier(const QString& key, const PlazaPortalAccountDetail& d,
                                                         const QLocale& locale) {
    // Keeps absent and empty apart, and gives an empty value no prefix, so a row does not read
    // "Property " with nothing after it.
    const auto prefixed = [](const QString& prefix, const std::optional<QString>& value) -> std::optional<QString> {
        if (!value) return std::nullopt;
        if (value->isEmpty()) return QString();
        return prefix + *value;
    };
    if (key == QLatin1String("ga4")) return prefixed(QStringLiteral("Property "), d.ga4_property);
    if (key == QLatin1String("gsc")) return d.gsc_site;
    if (key == QLatin1String("leads")) return prefixed(QStringLiteral("Form check "), d.form_probe_url);
    if (key == QLatin1String("calls")) return d.calls_source;
    if (key == QLatin1String("cms")) {
        QStringList parts;
        for (const auto& part : {d.cms_site_id, d.cms_host})
            if (part && !part->isEmpty()) parts.append(*part);
        return parts.join(QStringLiteral(" · "));
    }
    if (key == QLatin1String("ads")) {
        // The budget text carries its own leading separator so that it can follow the customer
        // directly. It is formatted without decimals, so cents are not shown.
        const QString customer = d.ads_customer_id.value_or(QString());
        QString budget;
        // Whole US dollars in the user's locale (the C locale reads as US English, as the
        // client's money texts do).
        const QLocale money = locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale;
        if (d.ads_monthly_budget)
            budget = QStringLiteral(" · ") + money.toCurrencyString(*d.ads_monthly_budget, QStringLiteral("$"), 0) +
                     QStringLiteral("/month");
        if (!customer.isEmpty()) return QStringLiteral("Customer ") + customer + budget;
        // With no customer to follow, the three characters of the separator are cut: " ·
        // $1,500/month" becomes "$1,500/month".
        if (!budget.isEmpty()) return budget.mid(3);
        return std::nullopt;
    }
    return std::nullopt;
}

// The message matters for "connecting" alone, where its opening words choose between two texts. An
// unknown status is shown in its own words with a warning tone.
PlazaPortalPill PlazaPortalText::sourcePill(const QString& status, const QString& message) {
    if (status == QLatin1String("connected")) return {QStringLiteral("Live"), PlazaPillTone::good};
    if (status == QLatin1String("error")) return {QStringLiteral("Sync problem"), PlazaPillTone::bad};
    if (status == QLatin1String("connecting"))
        return {message.startsWith(QStringLiteral("Coming soon")) ? QStringLiteral("Coming soon") : QStringLiteral("Needs setup"),
                PlazaPillTone::warn};
    QString words = status;
    words.replace(u'_', u' ');
    return {plazaCapitalizedWords(words), PlazaPillTone::warn};
}

// A paused account is reported before its sources are looked at. The total counts configured
// sources alone, since rows() leaves out the others: three connected out of four read "3/4 live".
std::optional<PlazaPortalPill> PlazaPortalText::accountPill(const PlazaPortalAccount& account) {
    if (!account.active) return PlazaPortalPill{QStringLiteral("Paused"), PlazaPillTone::neutral};
    const QList<PlazaPortalSourceRow> rows = PlazaPortalSourceRow::rows(account.sources);
    if (rows.isEmpty()) return std::nullopt;
    qsizetype live = 0;
    for (const auto& r : rows)
        if (r.status == QLatin1String("connected")) ++live;
    // The early return on no rows matters here: with none, live would equal the total and 0 of 0
    // would show as good.
    const PlazaPillTone tone = live == rows.size() ? PlazaPillTone::good : live == 0 ? PlazaPillTone::warn : PlazaPillTone::info;
    return PlazaPortalPill{QString::number(live) + u'/' + QString::number(rows.size()) + QStringLiteral(" live"), tone};
}

// Acknowledging an alert mutes its tone whatever the severity, while the text still names the
// severity.
PlazaPortalPill PlazaPortalText::alertPill(const PlazaPortalAlert& alert) {
    PlazaPillTone tone = PlazaPillTone::info;
    if (alert.acknowledged_at) tone = PlazaPillTone::neutral;
    else if (alert.severity == QLatin1String("critical")) tone = PlazaPillTone::bad;
    else if (alert.severity == QLatin1String("warning")) tone = PlazaPillTone::warn;
    QString words = alert.severity;
    words.replace(u'_', u' ');
    return {plazaCapitalizedWords(words), tone};
}

// An unknown status is neutral here, where sourcePill() would warn.
PlazaPortalPill PlazaPortalText::linkPill(const QString& status) {
    if (status == QLatin1String("connected")) return {QStringLiteral("Connected"), PlazaPillTone::good};
    if (status == QLatin1String("needs_access")) return {QStringLiteral("Needs access"), PlazaPillTone::warn};
    if (status == QLatin1String("not_connected")) return {QStringLiteral("Not set up"), PlazaPillTone::neutral};
    return {plazaCapitalizedWords(status), PlazaPillTone::neutral};
}

// The range is checked before the cast because converting a double that does not fit is undefined
// behaviour in C++. The lower bound is itself allowed, as -2^63 fits.
std::optional<qint64> PlazaPortalText::whole(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double t = std::trunc(value);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (t >= 9223372036854775808.0 || t < -9223372036854775808.0) return std::nullopt;
    return static_cast<qint64>(t);
}

// A figure that whole() cannot hold is treated like a missing one.
std::optional<QString> PlazaPortalText::trendValue(const std::optional<double>& value, const QLocale& locale) {
    if (!value) return std::nullopt;
    const auto w = whole(*value);
    if (!w) return std::nullopt;
    return locale.toString(*w);
}

QString PlazaPortalText::trendChange(double change, const QLocale& locale) {
    return (change >= 0 ? QStringLiteral("+") : QString()) + locale.toString(change, 'f', 0) + u'%';
}

QString PlazaPortalText::chartChange(double change, const QLocale& locale) {
    return (change >= 0 ? QStringLiteral("+") : QString()) + locale.toString(change, 'f', 1) + u'%';
}

QString PlazaPortalText::plainWhole(double value) {
    const auto w = whole(value);
    return w ? QString::number(*w) : QString();
}

// A missing latency or check time becomes an empty part, which joined() drops together with its
// separator. A latency of 240.8 reads "240 ms".
QString PlazaPortalText::uptimeLine(const PlazaPortalHealth::Uptime& uptime, const QLocale& locale) {
    QString latency;
    if (uptime.latency_ms) {
        const QString ms = plainWhole(*uptime.latency_ms);
        if (!ms.isEmpty()) latency = ms + QStringLiteral(" ms");
    }
    return joined({latency, when(uptime.checked_at, QString(), locale)});
}

QString PlazaPortalText::joined(const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty()) kept.append(p);
    return kept.join(QStringLiteral(" · "));
}

// QUrl gives the scheme in lower case, so `schemes` has to be written that way. A host is demanded
// for https alone, since an address such as a mailto: link has none.
std::optional<QUrl> PlazaPortalText::linkURL(const QString& text, const QStringList& schemes) {
    if (text.isEmpty()) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !schemes.contains(url.scheme())) return std::nullopt;
    if (url.scheme() == QLatin1String("https") && url.host().isEmpty()) return std::nullopt;
    return url;
}

std::optional<QUrl> PlazaPortalText::siteURL(const QString& domain) {
    if (domain.isEmpty()) return std::nullopt;
    const QUrl url(QStringLiteral("https://") + domain, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    // The stored text must be the host itself: "a.example@b.example" would open b.example,
    // "a.example:8443" or "a.example/x" more than the domain.
    const QByteArray stored = QUrl::toAce(domain);
    // Both hosts are compared in their ASCII form, so an international name matches whichever way
    // it is written. A port of -1 means that none was given.
    if (stored.isEmpty() || stored != QUrl::toAce(url.host()) || !url.userInfo().isEmpty() || url.port() != -1 ||
        !url.path().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return url;
}

// Formats with three fixed decimals, then cuts from the end: in US English 3.25 goes from "3.250"
// to "3.25", and 12345 from "12,345.000" to "12,345".
QString PlazaPortalText::decimal(double value, const QLocale& locale) {
    if (!std::isfinite(value)) return {};
    QString text = locale.toString(value, 'f', 3);
    const QString point = locale.decimalPoint();
    // Cutting stops at the decimal point, which protects the zeros of the whole part: 1200 stays
    // "1,200".
    if (const qsizetype at = text.lastIndexOf(point); at >= 0) {
        qsizetype end = text.size();
        while (end > at + point.size() && text.at(end - 1) == locale.zeroDigit().at(0)) --end;
        // With no decimals left, the point goes too.
        if (end == at + point.size()) end = at;
        text.truncate(end);
    }
    // A value that rounds to nothing reads 0, not "-0".
    if (text == locale.negativeSign() + locale.zeroDigit()) text = locale.zeroDigit();
    return text;
}
