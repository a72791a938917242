/*
 * Runs one table of texts through plazaReadServiceTime twice, once with no looser form asked for
 * and once with the four named ones, and compares the resulting instants. A text that can't be
 * read must give an empty optional, not an invalid date. Two last checks cover digits of another
 * script and PlazaInstant, which has to agree with the loose reading of a time without a zone.
 */
#include "records/service_time.h"
#include "records/values.h"

#include <gtest/gtest.h>

TEST(ServiceTime, ReadsInternetTimesAndOnlyTheLooserFormsAskedFor) {
    const QDateTime at(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC);
    const PlazaServiceTimeForms strict{}, loose{.spaceSeparator = true, .zoneless = true, .compactOffset = true, .hourOffset = true};
    struct Case { const char* text; std::optional<QDateTime> strict, loose; };
    // Offsets are worked into the instant, so 12:20:30+02:00 equals 10:20:30 UTC. Digits past the
    // millisecond are cut, .123456 giving 123. Values out of range, such as 30 February or hour
    // 24, are refused by the loose reading too.
    const Case cases[] = {
        {"2024-05-01T10:20:30Z", at, at},
        {"2024-05-01t10:20:30z", at, at},
        {"2024-05-01T12:20:30+02:00", at, at},
        {"2024-05-01T08:20:30-02:00", at, at},
        {"2024-05-01T10:20:30.123456Z", at.addMSecs(123), at.addMSecs(123)},
        {"2024-05-01T10:20:30.5Z", at.addMSecs(500), at.addMSecs(500)},
        {"2024-05-01T12:20:30+0200", std::nullopt, at},
        {"2024-05-01T12:20:30+02", std::nullopt, at},
        {"2024-05-01 10:20:30Z", std::nullopt, at},
        {"2024-05-01T10:20:30", std::nullopt, at},
        {"2024-05-01T10:20:30.Z", std::nullopt, std::nullopt},
        {"2024-02-30T10:20:30Z", std::nullopt, std::nullopt},
        {"2024-05-01T24:00:00Z", std::nullopt, std::nullopt},
        {"2024-05-01T10:20:30+24:00", std::nullopt, std::nullopt},
        {"2024-05-01T10:20:30Z ", std::nullopt, std::nullopt},
        {"2024-05-01", std::nullopt, std::nullopt},
        {"soon", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const QString text = QString::fromLatin1(k.text);
        EXPECT_EQ(plazaReadServiceTime(text, strict), k.strict);
        EXPECT_EQ(plazaReadServiceTime(text, loose), k.loose);
    }
    // Arabic-Indic digits are not digits here.
    EXPECT_FALSE(plazaReadServiceTime(QString::fromUtf8("\xD9\xA2\xD9\xA0\xD9\xA2\xD9\xA4-05-01T10:20:30Z")));
    // The records' instants read the same way (a zone-less time is UTC).
    EXPECT_EQ(PlazaInstant::fromText(u"2024-05-01T10:20:30")->toDateTime(), at);
}
