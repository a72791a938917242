#include "design/time_text.h"

#include "records/people.h"

#include <QDateTime>
#include <QTimeZone>
#include <QHash>
#include <memory>
#include <optional>
#include <unicode/udat.h>
#include <unicode/udatpg.h>

namespace plaza::ui {

namespace {

// The format without its seconds: a ':' or '.' followed by "s" or "ss" that no other letter
// follows ("h:mm:ss AP" becomes "h:mm AP"). A plain scan: the first label painted needs no
// regular expression engine.
QString withoutSeconds(const QString& format) {
    auto letter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    QString out;
    out.reserve(format.size());
    for (qsizetype i = 0; i < format.size();) {
        if ((format[i] == u':' || format[i] == u'.') && i + 1 < format.size() && format[i + 1] == u's') {
            qsizetype end = i + 2;
            if (end < format.size() && format[end] == u's') ++end;
            if (end >= format.size() || !letter(format[end])) {
                i = end;
                continue;
            }
        }
        out += format[i++];
    }
    return out;
}

}  // namespace

QString shortTime(const QTime& time, const QLocale& locale) {
    // Some locales' short form (the C locale's among them) carries the seconds; a label
    // never does. The format is worked out once per locale: lists label every row they paint.
    thread_local std::optional<QLocale> formatLocale;
    thread_local QString format;
    if (!formatLocale || *formatLocale != locale) {
        format = withoutSeconds(locale.timeFormat(QLocale::ShortFormat));
        formatLocale = locale;
    }
    return locale.toString(time, format);
}

namespace {

QByteArray icuLocaleName(const QLocale& locale) {
    if (locale.language() == QLocale::C) return QByteArrayLiteral("en_US");
    return locale.name().toLatin1();
}

struct DateFormatCloser {
    void operator()(UDateFormat* f) const { udat_close(f); }
};

const char16_t* skeleton(DayForm form) {
    switch (form) {
    case DayForm::abbreviated: return u"yMMMd";
    case DayForm::monthDay: return u"MMMd";
    case DayForm::weekday: return u"EEE";
    case DayForm::full: return u"yMMMMEEEEd";
    case DayForm::weekdayMonthDay: return u"MMMMEEEEd";
    case DayForm::shortWeekdayMonthDay: return u"MMMEd";
    }
    return u"yMMMd";
}

// One formatter per locale and form, made on first use (formatting is on the main thread).
UDateFormat* dayFormat(const QByteArray& localeName, DayForm form) {
    thread_local QHash<QByteArray, std::shared_ptr<UDateFormat>> cache;
    const QByteArray key = localeName + char('0' + int(form));
    if (auto it = cache.constFind(key); it != cache.constEnd()) return it->get();
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* generator = udatpg_open(localeName.constData(), &status);
    UChar pattern[128];
    int32_t length = 0;
    if (U_SUCCESS(status)) {
        const char16_t* s = skeleton(form);
        length = udatpg_getBestPattern(generator, reinterpret_cast<const UChar*>(s), -1, pattern, 128, &status);
    }
    if (generator) udatpg_close(generator);
    UDateFormat* format = nullptr;
    if (U_SUCCESS(status) && length > 0 && length < 128) {
        static const UChar utc[] = {u'U', u'T', u'C', 0};
        format = udat_open(UDAT_PATTERN, UDAT_PATTERN, localeName.constData(), utc, 3, pattern, length, &status);
        if (U_FAILURE(status) && format) {
            udat_close(format);
            format = nullptr;
        }
    }
    cache.insert(key, format ? std::shared_ptr<UDateFormat>(format, DateFormatCloser{}) : nullptr);
    return format;
}

}  // namespace

QString dayText(const QDate& day, DayForm form, const QLocale& locale) {
    if (!day.isValid()) return {};
    UDateFormat* format = dayFormat(icuLocaleName(locale), form);
    if (!format) return day.toString(Qt::ISODate);
    // The day at midnight UTC, written by a formatter in UTC: the same calendar day everywhere.
    const UDate instant = UDate(QDateTime(day, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch());
    UChar out[96];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_format(format, instant, out, 96, nullptr, &status);
    if (U_FAILURE(status) || length <= 0 || length > 96) return day.toString(Qt::ISODate);
    return QString(reinterpret_cast<const QChar*>(out), length);
}

QString listDay(const QDate& day, const QDate& today, const QLocale& locale) {
    return dayText(day, day.year() == today.year() ? DayForm::monthDay : DayForm::abbreviated, locale);
}

QString phoneText(const QString& number) { return PlazaPersonMatch::formatPhone(number); }

QString fileSizeText(qint64 bytes, const QLocale& locale) {
    return locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

}  // namespace plaza::ui
