/*
 * Writes cents as US dollar text in a locale's style, with ICU doing the grouping and placing the
 * symbol. plazaMoneyText() finds the formatter for the locale, hands it the decimal text and
 * returns what ICU writes; if either step fails, it returns the plain fallback text instead. The
 * signed form puts its own sign before the text of the magnitude. The formatters are shared
 * through one static cache that has no lock.
 */
#include "money/money_text.h"

#include "design/time_text.h"

#include <unicode/unum.h>

#include <QHash>
#include <limits>
#include <memory>

namespace {

// ICU's name of a locale; the C locale stands for US English.
QByteArray icuLocaleName(const QLocale& locale) {
    // QLocale calls this locale "C", which names no language or region; other names come in the
    // form de_DE, which ICU reads.
    if (locale.language() == QLocale::C) return QByteArrayLiteral("en_US");
    return locale.name().toLatin1();
}

struct NumberFormatCloser {
    void operator()(UNumberFormat* f) const { unum_close(f); }
};

// One formatter per locale, made on first use (formatting is on the main thread).
UNumberFormat* currencyFormat(const QByteArray& localeName) {
    static QHash<QByteArray, std::shared_ptr<UNumberFormat>> cache;
    if (auto it = cache.constFind(localeName); it != cache.constEnd()) return it->get();
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(UNUM_CURRENCY, nullptr, 0, localeName.constData(), nullptr, &status);
    if (U_FAILURE(status) || !format) {
        // The failure is cached too: later calls find the null and go straight to the fallback
        // text without opening the locale again.
        cache.insert(localeName, nullptr);
        return nullptr;
    }
    static const UChar usd[] = {u'U', u'S', u'D', 0};
    // Without this the formatter would take the currency of the locale's region, and de_DE would
    // show dollars as euros.
    unum_setTextAttribute(format, UNUM_CURRENCY_CODE, usd, 3, &status);
    unum_setAttribute(format, UNUM_MIN_FRACTION_DIGITS, 2);
    unum_setAttribute(format, UNUM_MAX_FRACTION_DIGITS, 2);
    if (U_FAILURE(status)) {
        unum_close(format);
        cache.insert(localeName, nullptr);
        return nullptr;
    }
    cache.insert(localeName, std::shared_ptr<UNumberFormat>(format, NumberFormatCloser{}));
    return format;
}

// The exact decimal text of an amount of cents: "-1234.05".
QByteArray decimalText(qint64 cents) {
    const bool negative = cents < 0;
    // The magnitude as unsigned so the most negative amount does not overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(cents) : quint64(cents);
    // For -5 the magnitude is 5, so the parts are "0", "." and "05". The whole part cannot carry
    // the sign here, so it is prepended at the end: "-0.05".
    QByteArray text = QByteArray::number(magnitude / 100);
    const quint64 rest = magnitude % 100;
    text.append('.');
    text.append(char('0' + rest / 10));
    text.append(char('0' + rest % 10));
    if (negative) text.prepend('-');
    return text;
}

// What is shown when the locale has no currency formatter: "$1234.50".
QString fallbackText(qint64 cents) {
    QString text = QString::fromLatin1(decimalText(cents));
    if (text.startsWith(u'-')) return QStringLiteral("-$") + text.mid(1);
    return u'$' + text;
}

}  // namespace

QString plazaMoneyText(qint64 cents, const QLocale& locale) {
    UNumberFormat* format = currencyFormat(icuLocaleName(locale));
    if (!format) return fallbackText(cents);
    const QByteArray decimal = decimalText(cents);
    UChar out[96];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = unum_formatDecimal(format, decimal.constData(), decimal.size(), out, 96, nullptr, &status);
    // A text too long for the buffer sets a failure status. Exactly 96 units is still usable,
    // because the string is built from the length and needs no terminating zero.
    if (U_FAILURE(status) || length <= 0 || length > 96) return fallbackText(cents);
    return QString(reinterpret_cast<const QChar*>(out), length);
}

QString plazaMoneyText(qint64 cents) { return plazaMoneyText(cents, QLocale()); }

QString plazaSignedMoneyText(qint64 cents, const QLocale& locale) {
    // The lowest 64-bit value has no positive counterpart and negating it would overflow, so the
    // highest value stands in, one cent less.
    const qint64 magnitude = cents == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max()
                                                                         : (cents < 0 ? -cents : cents);
    return (cents > 0 ? QStringLiteral("+") : QStringLiteral("\u2212")) + plazaMoneyText(magnitude, locale);
}

QString plazaSignedMoneyText(qint64 cents) { return plazaSignedMoneyText(cents, QLocale()); }

QString plazaAbbreviatedDay(const QDate& day, const QLocale& locale) {
    return plaza::ui::dayText(day, plaza::ui::DayForm::abbreviated, locale);
}

QString plazaAbbreviatedDay(const QDate& day) { return plazaAbbreviatedDay(day, QLocale()); }
