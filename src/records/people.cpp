/*
 * Reads people-search replies leniently and builds the short texts that describe a hit. A reply is
 * split into two lists, and each is decoded as a whole, with its own fallback to empty, so a
 * failure among the clients leaves the prospects standing. Within a hit, a poor field costs only
 * that field. The display methods work on the stored fields alone and change nothing.
 */
#include "records/people.h"

#include "records/tolerant.h"

namespace {

// An identifier: a non-empty string, else a whole number as decimal text, else nothing.
std::optional<QString> lenientIdentifier(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    // An empty string does not count as an identifier; it falls through to the nullopt at the end,
    // as a missing key does.
    if (v.isString() && !v.toString().isEmpty()) return v.toString();
    // The integer decoder decides which numbers pass: 42 becomes "42", and one it throws on gives
    // no identifier.
    if (v.isDouble()) {
        try {
            return QString::number(plaza::decode::Decoder<qint64>::read(v));
        } catch (const PlazaDecodeError&) {
        }
    }
    return std::nullopt;
}

QList<PlazaPersonMatch> lenientList(const QJsonObject& o, QLatin1StringView key) {
    const QJsonValue v = o.value(key);
    if (!v.isArray()) return {};
    try {
        // One hit that throws drops the whole list, not just itself.
        return plaza::decode::Decoder<QList<PlazaPersonMatch>>::read(v);
    } catch (const PlazaDecodeError&) {
        return {};
    }
}

}  // namespace

PlazaPersonMatch PlazaPersonMatch::fromJson(const QJsonValue& v) {
    // Not caught here: the exception reaches the catch in lenientList.
    const QJsonObject o = plaza::decode::object(v);
    PlazaPersonMatch m;
    m.item_id = lenientIdentifier(o, QLatin1StringView("item_id"));
    m.board_id = lenientIdentifier(o, QLatin1StringView("board_id"));
    m.name = plaza::tolerant::text(o, QLatin1StringView("name"));
    m.kind = plaza::tolerant::text(o, QLatin1StringView("kind"), QStringLiteral("prospect"));
    m.board = plaza::tolerant::text(o, QLatin1StringView("board"));
    m.email = plaza::tolerant::text(o, QLatin1StringView("email"));
    m.phone = plaza::tolerant::text(o, QLatin1StringView("phone"));
    m.company = plaza::tolerant::text(o, QLatin1StringView("company"));
    m.contact = plaza::tolerant::text(o, QLatin1StringView("contact"));
    m.status = plaza::tolerant::text(o, QLatin1StringView("status"));
    if (const QJsonValue d = o.value(QLatin1StringView("domain")); d.isString()) m.domain = d.toString();
    if (const QJsonValue p = o.value(QLatin1StringView("portal")); p.isBool()) m.portal = p.toBool();
    return m;
}

QString PlazaPersonMatch::detail() const {
    QStringList parts;
    // The company stands in when the contact is empty or repeats the name: name "Ann", contact
    // "Ann", company "Acme", board "Leads" gives "Acme · Leads".
    if (!contact.isEmpty() && contact != name)
        parts << contact;
    else if (!company.isEmpty() && company != name)
        parts << company;
    if (!board.isEmpty()) parts << board;
    if (!status.isEmpty()) parts << status;
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString PlazaPersonMatch::reach() const {
    if (!phone.isEmpty()) return formatPhone(phone);
    if (!email.isEmpty()) return email;
    if (domain) return *domain;
    return {};
}

QString PlazaPersonMatch::formatPhone(const QString& text) {
    // Collected as whole code points, so a digit outside the basic plane counts once.
    QList<char32_t> digits;
    for (const char32_t c : text.toUcs4())
        if (QChar::isNumber(c)) digits.append(c);
    // "555-123-4567 x2" also has eleven digits but starts with 5, so it is returned unchanged.
    if (digits.size() == 11 && digits.first() == U'1') digits.removeFirst();
    if (digits.size() != 10) return text;
    auto piece = [&](int from, int n) { return QString::fromUcs4(digits.constData() + from, n); };
    return QStringLiteral("(") + piece(0, 3) + QStringLiteral(") ") + piece(3, 3) + QStringLiteral("-") + piece(6, 4);
}

PlazaPeopleSearch PlazaPeopleSearch::fromJson(const QJsonValue& v) {
    const QJsonObject o = plaza::decode::object(v);
    PlazaPeopleSearch s;
    s.clients = lenientList(o, QLatin1StringView("clients"));
    s.prospects = lenientList(o, QLatin1StringView("prospects"));
    return s;
}

const PlazaPeopleSearch& PlazaPeopleSearch::empty() {
    // Built on first use and kept until the program ends, so callers may hold the reference.
    static const PlazaPeopleSearch value;
    return value;
}

PLAZA_DECODERS(PlazaPerson, PlazaTeammate)
