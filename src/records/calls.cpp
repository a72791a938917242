/*
 * Turns call-log JSON into records and answers the questions a call list asks of them: duration
 * text, missed or voicemail, the title to show and the search filter. Reading is lenient field by
 * field, so a bad optional part costs only that part, while a failed id read rejects the whole
 * record. The filter builds on the missed and voicemail tests, and the title falls from genuine
 * name to formatted number to a fixed text.
 */
#include "records/calls.h"

#include "records/people.h"
#include "records/tolerant.h"

#include <QRegularExpression>

namespace {

// Turns the strict reader's decode error into an empty result, so each caller picks its own
// fallback.
std::optional<qint64> wholeNumber(const QJsonValue& v) {
    try {
        return plaza::decode::Decoder<qint64>::read(v);
    } catch (const PlazaDecodeError&) {
        return std::nullopt;
    }
}

// Narrows the half-open range [from, to) from both ends. For a space, a tab, "Ann" and a space, it
// becomes [2, 5) and yields "Ann"; an all-blank text ends with from == to and yields empty text.
QString trimBlanks(const QString& s) {
    qsizetype from = 0, to = s.size();
    while (from < to && (s[from] == u' ' || s[from] == u'\t')) ++from;
    while (to > from && (s[to - 1] == u' ' || s[to - 1] == u'\t')) --to;
    return s.mid(from, to - from);
}

}  // namespace

// Named at each use rather than imported, so that compiled in one batch with the strict record
// files, none of them sees the tolerant readers.
namespace tolerant = plaza::tolerant;

PlazaCallRecording PlazaCallRecording::fromJson(const QJsonValue& v) {
    const QJsonObject o = plaza::decode::object(v);
    PlazaCallRecording r;
    r.id = tolerant::requiredID(o);
    r.status = tolerant::text(o, QLatin1StringView("status"));
    // The fallback equals the member's default, so a recording without a kind is never taken for a
    // voicemail.
    r.kind = tolerant::text(o, QLatin1StringView("kind"), QStringLiteral("call"));
    r.expires_at = tolerant::optionalText(o, QLatin1StringView("expires_at"));
    return r;
}

PlazaCustomerCall PlazaCustomerCall::fromJson(const QJsonValue& v) {
    const QJsonObject o = plaza::decode::object(v);
    PlazaCustomerCall c;
    c.id = tolerant::requiredID(o);
    c.client_id = tolerant::optionalText(o, QLatin1StringView("client_id"));
    c.business_number = tolerant::text(o, QLatin1StringView("business_number"));
    c.customer_number = tolerant::text(o, QLatin1StringView("customer_number"));
    c.direction = tolerant::text(o, QLatin1StringView("direction"));
    c.status = tolerant::text(o, QLatin1StringView("status"));
    c.created_at = tolerant::text(o, QLatin1StringView("created_at"));
    // An unreadable duration becomes 0, which durationLabel shows as a dash.
    c.duration = wholeNumber(o.value(QLatin1StringView("duration"))).value_or(0);
    c.employee = tolerant::optionalText(o, QLatin1StringView("employee"));
    c.client_name = tolerant::optionalText(o, QLatin1StringView("client_name"));
    // The list is read as a whole: one unreadable recording empties it.
    try {
        c.recordings = plaza::decode::Decoder<QList<PlazaCallRecording>>::read(o.value(QLatin1StringView("recordings")));
    } catch (const PlazaDecodeError&) {
        c.recordings.clear();
    }
    const QJsonValue intake = o.value(QLatin1StringView("intake"));
    // Anything but an object leaves the intake empty. An object that fails the strict reader is
    // dropped too, and the call itself survives.
    if (intake.isObject()) {
        try {
            c.intake = PlazaCallIntake::fromJson(intake);
        } catch (const PlazaDecodeError&) {
            c.intake.reset();
        }
    }
    return c;
}

QString PlazaCustomerCall::durationLabel() const {
    // Zero and negative durations both end here, so the division below sees only positive values:
    // 125 gives "2m 5s" and 3725 gives "62m 5s".
    if (duration < 1) return QStringLiteral("\u2014");
    return QStringLiteral("%1m %2s").arg(duration / 60).arg(duration % 60);
}

bool PlazaCustomerCall::hasVoicemail() const {
    for (const PlazaCallRecording& r : recordings)
        if (r.isVoicemail()) return true;
    return false;
}

// An inbound call with an empty status counts as missed. Case is ignored for the status only, not
// for the direction.
bool PlazaCustomerCall::isMissed() const {
    return isInbound() && status.toLower() != QLatin1String("completed");
}

bool PlazaCustomerCall::isGenuineName(const QString& name) {
    // Built once, on first use. The anchors make the whole name match, so "Unknown caller" and
    // "new JustCall contact 7" are placeholders while "Unknown Smith" stays genuine.
    static const QRegularExpression placeholder(
        QStringLiteral(R"(^((new\s+)?justcall\s+(contact|caller)(\s*#?[0-9]+)?|unknown(\s+(caller|contact))?)$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString trimmed = trimBlanks(name);
    return !trimmed.isEmpty() && !placeholder.match(trimmed).hasMatch();
}

std::optional<QString> PlazaCustomerCall::genuineName() const {
    if (client_name && isGenuineName(*client_name)) return client_name;
    return std::nullopt;
}

QString PlazaCustomerCall::displayName() const {
    if (std::optional<QString> name = genuineName()) return *name;
    const QString number = PlazaPersonMatch::formatPhone(customer_number);
    // A call that came with neither a name nor a number still gets a title, never a blank.
    return trimBlanks(number).isEmpty() ? QStringLiteral("Unknown caller") : number;
}

QList<PlazaCustomerCall> PlazaCustomerCall::filter(const QList<PlazaCustomerCall>& calls, const QString& view,
                                                   const QString& query) {
    const bool missed = view == QLatin1String("missed");
    const bool voicemail = view == QLatin1String("voicemail");
    // Each searched field is lower-cased as well, which makes the match case-insensitive. An empty
    // query skips the text test.
    const QString q = query.toLower();
    QList<PlazaCustomerCall> out;
    for (const PlazaCustomerCall& c : calls) {
        if (missed && !c.isMissed()) continue;
        if (voicemail && !c.hasVoicemail()) continue;
        if (!q.isEmpty()) {
            // The search uses the received name, not displayName, so "justcall" still finds a call
            // whose placeholder name is hidden behind its number.
            const bool hit = c.client_name.value_or(QString()).toLower().contains(q) ||
                             c.customer_number.toLower().contains(q) ||
                             c.employee.value_or(QString()).toLower().contains(q) || c.status.toLower().contains(q);
            if (!hit) continue;
        }
        out.append(c);
    }
    return out;
}

PlazaCallEmployee PlazaCallEmployee::fromJson(const QJsonValue& v) {
    const QJsonObject o = plaza::decode::object(v);
    PlazaCallEmployee e;
    e.id = tolerant::requiredID(o);
    e.name = tolerant::text(o, QLatin1StringView("name"));
    e.email = tolerant::optionalText(o, QLatin1StringView("email"));
    e.number = tolerant::optionalText(o, QLatin1StringView("number"));
    const QJsonValue enabled = o.value(QLatin1StringView("enabled"));
    // Accepts a JSON boolean or a whole number, where nonzero means enabled; an unreadable value
    // counts as disabled.
    if (enabled.isBool()) e.enabled = enabled.toBool();
    else e.enabled = wholeNumber(enabled).value_or(0) != 0;
    e.cell = tolerant::optionalText(o, QLatin1StringView("cell"));
    return e;
}

// Returns a copy, or nothing when no employee carries self_id.
std::optional<PlazaCallEmployee> PlazaCallSettings::mine() const {
    for (const PlazaCallEmployee& e : employees)
        if (e.id == self_id) return e;
    return std::nullopt;
}
