/*
 * Turns typed bill and invoice lines, amounts and days into exact values. Validating a document
 * runs posting on its drafts in order; posting checks the fields, scales the quantity to
 * thousandths and multiplies it by the unit price in cents. Typed amounts go through readAmount,
 * which adds only sign handling to the shared money reader. A failed check ends the work at once,
 * so no partial document comes out.
 */
#include "books/books_rules.h"

#include "books/books_numbers.h"

#include "records/text_rules.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QUuid>

namespace {

using plaza::books::digitsValue;
using plaza::books::matchesWhole;

constexpr qint64 kMaxCents = PlazaBooksDocumentDraft::maxCents;

// A decimal text "<digits>[.<digits>]" scaled by 10^scale, exact: the fraction digits past
// `scale` must be zeros. Nothing for any other text or an overflow.
std::optional<qint64> scaled(QStringView text, int scale) {
    // With scale 3, "2.5" splits into 2 and 5, the 5 is padded to 500, and the result is 2 × 1000
    // + 500 = 2500. Without a point the fraction counts as zero; "5." and ".5" are refused.
    const qsizetype point = text.indexOf(u'.');
    const QStringView whole = point < 0 ? text : text.left(point);
    QStringView fraction = point < 0 ? QStringView() : text.mid(point + 1);
    if (whole.isEmpty() || (point >= 0 && fraction.isEmpty())) return std::nullopt;
    while (fraction.size() > scale) {
        if (fraction.back() != u'0') return std::nullopt;
        fraction.chop(1);
    }
    const auto w = digitsValue(whole);
    if (!w) return std::nullopt;
    qint64 f = 0;
    if (!fraction.isEmpty()) {
        const auto fv = digitsValue(fraction);
        if (!fv) return std::nullopt;
        f = *fv;
    }
    for (qsizetype i = fraction.size(); i < scale; ++i) f *= 10;
    qint64 factor = 1;
    for (int i = 0; i < scale; ++i) factor *= 10;
    qint64 out = 0;
    if (__builtin_mul_overflow(*w, factor, &out) || __builtin_add_overflow(out, f, &out)) return std::nullopt;
    return out;
}


const QRegularExpression kQuantity(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+(?:\\.[0-9]{1,3})?")));

}  // namespace

// ---- Lines -------------------------------------------------------------------------------

PlazaBooksLineDraft PlazaBooksLineDraft::fresh(const QString& accountID) {
    return PlazaBooksLineDraft{QUuid::createUuid().toString(QUuid::WithoutBraces), {}, QStringLiteral("1"), {},
                               accountID};
}

std::optional<PlazaBooksLinePosting> PlazaBooksLineDraft::posting(const QSet<QString>& allowedAccountIDs) const {
    const QString desc = description.trimmed();
    const QString qty = quantity.trimmed();
    const QString price = unitPriceUSD.trimmed();
    const qsizetype length = plazaGraphemeCount(desc);
    if (length < 1 || length > 500) return std::nullopt;
    if (!allowedAccountIDs.contains(accountID)) return std::nullopt;
    if (!matchesWhole(kQuantity, qty)) return std::nullopt;
    const auto thousandths = scaled(qty, 3);
    // The limit is in thousandths, so 10'000'000 is a quantity of 10,000. "0.000" passes the
    // pattern and is stopped here.
    if (!thousandths || *thousandths <= 0 || *thousandths > 10'000'000) return std::nullopt;
    // The unit price reads by the one rule of every money field.
    const auto unit = PlazaMoneyInput::read(price).cents;
    if (!unit || *unit <= 0 || *unit > kMaxCents) return std::nullopt;
    // At most 10^7 × 10^11: fits a qint64 with room to spare.
    const qint64 amount = (*thousandths * *unit + 500) / 1000;
    // Adding 500 before dividing rounds to the nearest cent: 0.5 × 1 cent is (500 + 500) / 1000 =
    // 1. But 0.001 × 1 cent is 501 / 1000 = 0, so the amount needs its own lower bound even though
    // both factors are positive.
    if (amount < 1 || amount > kMaxCents) return std::nullopt;
    return PlazaBooksLinePosting{desc, qty, *unit, accountID, amount};
}

std::optional<PlazaBooksDocumentDraft> PlazaBooksDocumentDraft::validate(const QList<PlazaBooksLineDraft>& drafts,
                                                                         const QSet<QString>& allowedAccountIDs) {
    if (drafts.isEmpty() || drafts.size() > maxLines) return std::nullopt;
    PlazaBooksDocumentDraft out;
    out.postings.reserve(drafts.size());
    for (const PlazaBooksLineDraft& d : drafts) {
        auto p = d.posting(allowedAccountIDs);
        // Compares with the room left under the limit, so the total is never raised past it. One
        // bad line drops the postings already collected too.
        if (!p || p->amountCents > maxCents - out.totalCents) return std::nullopt;
        out.totalCents += p->amountCents;
        out.postings.append(std::move(*p));
    }
    return out;
}

// ---- Typed values ------------------------------------------------------------------------

PlazaMoneyInput::Read PlazaBooksValues::readAmount(const QString& typed, bool allowZero, bool allowSign) {
    if (allowSign) {
        // Blanks around the amount go; a minus sign must touch the amount it belongs to.
        const QString t = typed.trimmed();
        // The sign comes off before the money reader runs: "-12.50" reads as 1250 and is then
        // negated. The allowZero rule applies to the part after the sign.
        if (t.startsWith(u'-') || t.startsWith(QChar(0x2212))) {
            const QString rest = t.mid(1);
            if (rest.isEmpty() || rest.front().isSpace()) return {std::nullopt, QStringLiteral("Enter the amount right after its minus sign.")};
            PlazaMoneyInput::Read r = PlazaMoneyInput::read(rest, allowZero);
            if (r.cents) r.cents = -*r.cents;
            return r;
        }
    }
    return PlazaMoneyInput::read(typed, allowZero);
}

std::optional<qint64> PlazaBooksValues::cents(const QString& typed) { return readAmount(typed, true).cents; }

std::optional<qint64> PlazaBooksValues::signedCents(const QString& typed) { return readAmount(typed, true, true).cents; }

bool PlazaBooksValues::validBookDate(const QString& typed) { return PlazaBankCSV::isDay(typed); }

QString PlazaBooksValues::today(const QDateTime& now) {
    // The conversion to UTC must come before taking the date: 20:00 on December 31 at UTC-5 is
    // already January 1 here. yearStart converts the same way, so both agree on the year.
    return now.toUTC().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString PlazaBooksValues::yearStart(const QDateTime& now) {
    return now.toUTC().date().toString(QStringLiteral("yyyy")) + QStringLiteral("-01-01");
}

QString PlazaBooksValues::dollarsText(qint64 cents) {
    const bool negative = cents < 0;
    // The magnitude of the smallest qint64 does not fit; no amount of the books comes near.
    const quint64 m = negative ? quint64(0) - quint64(cents) : quint64(cents);
    // Padding the remainder to two digits keeps small amounts right: -5 splits into 0 and 5 and
    // gives "-0.05", not "-0.5".
    return (negative ? QStringLiteral("-") : QString()) + QString::number(m / 100) + u'.' +
           QStringLiteral("%1").arg(m % 100, 2, 10, QLatin1Char('0'));
}

