// The one form of times, days and phone numbers every screen shows.
#include "design/time_text.h"

#include <gtest/gtest.h>

namespace {

// Passed explicitly to each call, so the expected US texts do not depend on the default locale of
// the machine running the tests.
const QLocale us(QLocale::English, QLocale::UnitedStates);

TEST(TimeText, DaysFollowTheLocalePatternOfEachForm) {
    // A Tuesday, which the weekday forms below spell out or shorten to "Tue".
    const QDate day(2025, 12, 16);
    struct Case {
        plaza::ui::DayForm form;
        QLocale locale;
        QString text;
    } cases[] = {
        {plaza::ui::DayForm::abbreviated, us, QStringLiteral("Dec 16, 2025")},
        {plaza::ui::DayForm::monthDay, us, QStringLiteral("Dec 16")},
        {plaza::ui::DayForm::weekday, us, QStringLiteral("Tue")},
        {plaza::ui::DayForm::full, us, QStringLiteral("Tuesday, December 16, 2025")},
        {plaza::ui::DayForm::weekdayMonthDay, us, QStringLiteral("Tuesday, December 16")},
        {plaza::ui::DayForm::abbreviated, QLocale(QLocale::C), QStringLiteral("Dec 16, 2025")},
        {plaza::ui::DayForm::abbreviated, QLocale(QLocale::English, QLocale::UnitedKingdom), QStringLiteral("16 Dec 2025")},
        {plaza::ui::DayForm::monthDay, QLocale(QLocale::German, QLocale::Germany), QStringLiteral("16. Dez.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plaza::ui::dayText(day, c.form, c.locale), c.text) << c.locale.name().toStdString() << " " << int(c.form);
    // An invalid date gives empty text, whatever the form.
    EXPECT_EQ(plaza::ui::dayText(QDate(), plaza::ui::DayForm::abbreviated, us), QString());
}

TEST(TimeText, ListDaysNameTheYearOnlyOutsideThisYear) {
    // Today is an argument, so the result does not change with the clock. The calendar year
    // decides, not the distance: 16 December 2025 is just 76 days before this date, yet it shows
    // its year.
    const QDate today(2026, 3, 2);
    EXPECT_EQ(plaza::ui::listDay(QDate(2026, 1, 5), today, us), QStringLiteral("Jan 5"));
    EXPECT_EQ(plaza::ui::listDay(QDate(2025, 12, 16), today, us), QStringLiteral("Dec 16, 2025"));
}

TEST(TimeText, TimesNeverCarrySecondsAndFollowTheLocaleClock) {
    const QString afternoon = plaza::ui::shortTime(QTime(14, 5, 33), us);
    // Only the two ends are compared, because the kind of space before "PM" differs between
    // versions of the locale data.
    EXPECT_TRUE(afternoon.startsWith(QStringLiteral("2:05")) && afternoon.endsWith(QStringLiteral("PM"))) << afternoon.toStdString();
    // An exact match, so a trailing ":33" would fail here.
    EXPECT_EQ(plaza::ui::shortTime(QTime(14, 5, 33), QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("14:05"));
}

TEST(TimeText, PhonesReadAsPeopleWriteThem) {
    // Both spellings of the US number, with +1 and with dashes, end in one form. The UK number and
    // the plain words come back unchanged.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("+15125550126"), QStringLiteral("(512) 555-0126")},
        {QStringLiteral("512-555-0126"), QStringLiteral("(512) 555-0126")},
        {QStringLiteral("+44 20 7946 0958"), QStringLiteral("+44 20 7946 0958")},
        {QStringLiteral("front desk"), QStringLiteral("front desk")},
    };
    for (const auto& [raw, shown] : cases) EXPECT_EQ(plaza::ui::phoneText(raw), shown) << raw.toStdString();
}

}  // namespace

namespace {

// One form of a file's size for chat, the profile and the client record: decimal units to one
// decimal, so 2.4 million bytes read "2.4 MB" (binary units made it 2.3, or "2 MB" rounded).
TEST(TimeText, FileSizesInDecimalUnitsToOneDecimal) {
    const struct {
        qint64 bytes;
        const char* shown;
    } cases[] = {{2'400'000, "2.4 MB"}, {2'097'152, "2.1 MB"}, {1'500, "1.5 kB"}, {999, "999 bytes"}, {0, "0 bytes"}};
    // The C locale fixes the decimal point. 2'097'152 bytes is 2.097 million, hence "2.1 MB",
    // while 999 stays below the first unit and is counted in bytes.
    for (const auto& c : cases) EXPECT_EQ(plaza::ui::fileSizeText(c.bytes, QLocale::c()), QString::fromUtf8(c.shown)) << c.bytes;
}

}  // namespace
