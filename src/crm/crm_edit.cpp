/*
 * Cleans and checks text typed into CRM fields, turns deal values into numbers and back, and works
 * out which task and detail fields differ from the record. The deal value checks all start from
 * the same stripped text, so they judge the same string. Optional inputs accept empty text as "not
 * given", which callers must tell apart from a failed check. The constructor at the end fills a
 * proposal's first values from a profile.
 */
#include "crm/crm_edit.h"

#include "api/rir360.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include "records/text_rules.h"

namespace PlazaCRMEdit {

namespace {

template <class Pred> QString trimBy(const QString& text, Pred blank) {
    // Works on code points, so a blank outside the BMP is never split.
    const QList<uint> ucs = text.toUcs4();
    qsizetype start = 0;
    qsizetype end = ucs.size();
    while (start < end && blank(char32_t(ucs[start]))) ++start;
    while (end > start && blank(char32_t(ucs[end - 1]))) --end;
    // Nothing to trim, or an empty text: the original is returned without being rebuilt. For a
    // text of blanks alone, start meets end and the result below is empty.
    if (start == 0 && end == ucs.size()) return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData() + start), end - start);
}

// Digits with at most one point: "12", "12.5", "12.", ".5".
bool isPlainDecimal(const QString& s) {
    // The pattern is anchored because a plain match would accept digits inside other text. Digits
    // are ASCII only, and a lone point fails.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(\\.[0-9]*)?|\\.[0-9]+")));
    return pattern.match(s).hasMatch();
}

// Commas and dollar signs go wherever they stand, and the trim comes last because removing "$" can
// expose a space: "$ 1,250.50" becomes "1250.50".
QString dealText(const QString& text) {
    QString s = text;
    s.remove(QLatin1Char(','));
    s.remove(QLatin1Char('$'));
    return trimSpaces(s);
}

}  // namespace



// The tab is named separately because Unicode classes it as a control character, not as a space
// separator.
bool isSpace(char32_t c) { return c == U'\t' || QChar::category(c) == QChar::Separator_Space; }

bool isSpaceOrLineBreak(char32_t c) {
    return isSpace(c) || c == U'\n' || c == U'\v' || c == U'\f' || c == U'\r' || c == 0x85 || c == 0x2028 ||
           c == 0x2029;
}

QString trimSpaces(const QString& text) { return trimBy(text, isSpace); }
QString trimSpacesAndLineBreaks(const QString& text) { return trimBy(text, isSpaceOrLineBreak); }

// Accepts an empty text (no value) and amounts from 0 to 10000000 inclusive.
bool validDealValue(const QString& text) {
    const QString s = dealText(text);
    if (s.isEmpty()) return true;
    if (!isPlainDecimal(s)) return false;
    // Compared as text, so no rounding lets 10000000.0000000001 through.
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? s : s.left(point);
    const QString fraction = point < 0 ? QString() : s.mid(point + 1);
    while (whole.size() > 1 && whole.front() == QLatin1Char('0')) whole.remove(0, 1);
    // With leading zeros gone, length decides first: fewer than eight digits is below the limit,
    // more is above. For ".5" the whole part is empty and passes here.
    if (whole.size() < 8) return true;
    if (whole.size() > 8) return false;
    // Both sides have eight digits, so text order equals number order. At exactly the limit the
    // fraction must be all zeros: "10000000.00" passes and "10000000.01" does not.
    if (whole != QLatin1String("10000000")) return whole < QLatin1String("10000000");
    for (const QChar c : fraction)
        if (c != QLatin1Char('0')) return false;
    return true;
}

// Tells a number that is out of range from text that is no number: "-5" and "10000001" give true
// here though validDealValue refuses them, while "abc" gives false.
bool dealValueInDigits(const QString& text) {
    const QString s = dealText(text);
    if (s.isEmpty() || isPlainDecimal(s)) return true;
    return (s.front() == QLatin1Char('-') || s.front() == QLatin1Char('+')) && isPlainDecimal(s.mid(1));
}

// None means either an invalid text or an empty one; validDealValue tells the two apart.
std::optional<double> dealValue(const QString& text) {
    if (!validDealValue(text)) return std::nullopt;
    const QString s = dealText(text);
    if (s.isEmpty()) return std::nullopt;
    // Only digits and one point remain: the C-locale reading is exact enough for dollars.
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

bool validOptionalDate(const QString& text) {
    const QString s = trimSpaces(text);
    return s.isEmpty() || plazaIsCalendarDay(s);
}

// Splits at commas and joins each piece's words with single spaces: "VIP,  big   client, vip"
// gives "VIP" and "big client".
QStringList tags(const QString& text) {
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QStringList words;
        QString word;
        for (const char32_t c : piece.toUcs4()) {
            if (QChar::isSpace(c)) {
                if (!word.isEmpty()) words.append(std::exchange(word, QString()));
            } else {
                word += QString::fromUcs4(&c, 1);
            }
        }
        if (!word.isEmpty()) words.append(word);
        // The cut comes before the duplicate test, so two tags that agree in their first 32
        // graphemes count as one, and the first spelling is kept.
        const QString tag = plazaFirstGraphemes(words.join(QLatin1Char(' ')), 32);
        if (tag.isEmpty()) continue;
        if (out.contains(tag, Qt::CaseInsensitive)) continue;
        out.append(tag);
    }
    // The limit is applied last, so empty pieces and duplicates use up none of the 20 places.
    return out.mid(0, 20);
}

// No value, zero, infinity and NaN all give an empty text. 1250 gives "1250" and 1250.5 gives
// "1250.50".
QString valueText(std::optional<double> value) {
    if (!value || *value == 0 || !std::isfinite(*value)) return {};
    const double v = *value;
    if (v == std::round(v)) {
        // Converting a double outside the 64-bit range to an integer is undefined, so the bounds
        // stay just inside it.
        if (v > -9.2e18 && v < 9.2e18) return QString::number(qint64(v));
        return fixed(v, 0);  // whole, beyond 64-bit integers: still digits, no exponent
    }
    return fixed(v, 2);
}

QString fixed(double value, int decimals) {
    // The largest double has 309 digits before the point, so 400 leaves room for a sign, a point
    // and about 89 decimals. If the text does not fit, the result is empty. The output does not
    // depend on the locale.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return {};
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QJsonObject taskChanges(const PlazaRIR360Profile::Task& original, const QString& name, const QString& dueDate,
                        const QString& assignee) {
    QJsonObject out;
    const QString n = trimSpacesAndLineBreaks(name);
    if (n != original.name) out.insert(QStringLiteral("name"), n);
    // The due date is compared as given, untrimmed, unlike the name and the assignee. An empty
    // object means nothing changed.
    if (dueDate != original.due_date) out.insert(QStringLiteral("due_date"), dueDate);
    const QString a = trimSpacesAndLineBreaks(assignee);
    if (a != original.assignee) out.insert(QStringLiteral("assignee"), a);
    return out;
}

QMap<QString, QString> detailChanges(const QList<PlazaRIR360Profile::Field>& original,
                                     const QMap<QString, QString>& edited) {
    QMap<QString, QString> out;
    for (const auto& field : original) {
        const auto it = edited.constFind(field.id);
        if (it == edited.constEnd()) continue;
        const QString now = trimSpacesAndLineBreaks(*it);
        // The stored value is trimmed as well, so outer blanks in it do not count as an edit. A
        // cleared field is reported with an empty text, and edited ids the record does not have
        // are ignored.
        if (now != trimSpacesAndLineBreaks(field.value)) out.insert(field.id, now);
    }
    return out;
}

bool validEmail(const QString& text) {
    if (text.isEmpty()) return true;
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[^@\\s]+@[^@\\s]+\\.[^@\\s]+")),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(text).hasMatch();
}

std::optional<QString> customFieldNameProblem(const QString& name) {
    const QString n = trimSpacesAndLineBreaks(name);
    if (n.isEmpty()) return QStringLiteral("Name the field.");
    if (plazaGraphemeCount(n) > 40) return QStringLiteral("Keep the field name under 40 characters.");
    // "pin" must be a whole word, so "Shipping" passes; the other words also match inside longer
    // ones.
    static const QRegularExpression sensitive(
        QStringLiteral("(password|passcode|card|ssn|social security|bank|routing|cvv|\\bpin\\b)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    if (sensitive.match(n).hasMatch()) return QStringLiteral("Custom fields cannot hold passwords, card or bank details.");
    return std::nullopt;
}

std::optional<QString> eventTime(const QString& day, const QString& time) {
    const QString d = trimSpaces(day);
    const QString t = trimSpaces(time);
    // An empty string means no time was given; none means the input is wrong, as with a time
    // without a day. A day alone gets 09:00.
    if (d.isEmpty()) return t.isEmpty() ? std::optional<QString>(QString()) : std::nullopt;
    if (!validOptionalDate(d)) return std::nullopt;
    if (t.isEmpty()) return d + QStringLiteral("T09:00");
    // Hours need two digits: "09:30" passes and "9:30" does not.
    static const QRegularExpression wellFormed(
        QRegularExpression::anchoredPattern(QStringLiteral("([01][0-9]|2[0-3]):[0-5][0-9]")));
    if (!wellFormed.match(t).hasMatch()) return std::nullopt;
    return d + QLatin1Char('T') + t;
}

}  // namespace PlazaCRMEdit

PlazaProposalPrefill::PlazaProposalPrefill(const PlazaRIR360Profile& profile) {
    const auto& c = profile.client;
    clientID = c.id;
    company = c.name;
    const PlazaCRMContact* chosen = nullptr;
    for (const PlazaCRMContact& contact : profile.contacts) {
        // A primary contact without an email is passed over and the search goes on. If none fits,
        // signer, email and phone all come from the client record.
        if (contact.isPrimary() && contact.email && !contact.email->isEmpty()) {
            // `contact` is a reference, so the pointer refers into the profile and outlives the
            // loop.
            chosen = &contact;
            break;
        }
    }
    if (chosen) {
        signer = chosen->name;
        email = *chosen->email;
        phone = chosen->phone ? *chosen->phone : c.phone.value_or(QString());
    } else {
        signer = c.contact.value_or(QString());
        email = c.email.value_or(QString());
        phone = c.phone.value_or(QString());
    }
    website = c.website.value_or(QString());
}
