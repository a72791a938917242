// Pictures any room member can post cost what their header says, not more: a JPEG with more
// scans than an encoder writes or a PNG whose compressed data inflates past its rows is refused
// before decoding, and leaving the room stops the decodes under way.
#include "chat/chat_timeline.h"
#include "records/picture_check.h"
#include "support/picture_samples.h"

#include <QTest>
#include <ctime>
#include <gtest/gtest.h>

namespace {

PlazaAttachment picture(const char* id, const char* name, const char* type) {
    return PlazaAttachment{QString::fromLatin1(id), QString::fromLatin1(name), 1, QString::fromLatin1(type)};
}

// The processor time of the whole test program (the decodes run on worker threads).
std::chrono::nanoseconds processCpuTime() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace

// The JPEG reader takes any bytes that begin with its start of image, and its decoder passes over
// stray bytes before a marker: neither hides a scan.
TEST(ChatPictureCost, PicturesWhoseCostIsNotInTheirHeaderAreRefusedBeforeDecoding) {
    const QByteArray scans = manyScansJpeg(1120, 60000);
    const QHash<QString, QByteArray> bytes{{QStringLiteral("scans"), scans},
                                           {QStringLiteral("strayAtStart"), scans.left(2) + QByteArray(1, '\0') + scans.mid(2)},
                                           {QStringLiteral("strayBeforeScan"), insertedBeforeFirstScan(scans, "x")},
                                           {QStringLiteral("inflates"), inflatingPastPng(64 * 1024 * 1024)},
                                           {QStringLiteral("plain"), inflatingPastPng(0)}};
    ChatMediaCache cache([&](const QString&, const PlazaAttachment& file, std::function<void(std::optional<QByteArray>)> done) {
        done(bytes.value(file.id));
    });
    const QList<PlazaAttachment> refused{picture("scans", "a.jpg", "image/jpeg"), picture("strayAtStart", "d.jpg", "image/jpeg"),
                                         picture("strayBeforeScan", "e.jpg", "image/jpeg"),
                                         picture("inflates", "b.png", "image/png")};
    const PlazaAttachment plain = picture("plain", "c.png", "image/png");
    const auto before = processCpuTime();
    for (const PlazaAttachment& f : refused) cache.image(QStringLiteral("general"), f);
    cache.image(QStringLiteral("general"), plain);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const PlazaAttachment& f : refused)
            if (!cache.failed(QStringLiteral("general"), f)) return false;
        return cache.cached(QStringLiteral("general"), plain) != nullptr;
    }, 20000));
    EXPECT_LT(processCpuTime() - before, std::chrono::milliseconds(300)) << "the refused pictures were decoded";
}

TEST(ChatPictureCost, LeavingTheRoomStopsItsDecodesAndTheyLoadAgainWhenShown) {
    const QByteArray big = noisePng(4000);
    const QByteArray small = noisePng(200);
    int fetches = 0;
    ChatMediaCache cache([&](const QString&, const PlazaAttachment&, std::function<void(std::optional<QByteArray>)> done) {
        done(++fetches == 1 ? big : small);
    });
    const PlazaAttachment file = picture("big", "noise.png", "image/png");
    int loaded = 0;
    QObject::connect(&cache, &ChatMediaCache::loaded, [&] { ++loaded; });
    cache.image(QStringLiteral("general"), file);
    cache.stopDecodes();  // the room is left while its picture decodes
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded > 0; }, 10000));
    EXPECT_FALSE(cache.cached(QStringLiteral("general"), file)) << "decoded to its end in a room left behind";
    EXPECT_FALSE(cache.failed(QStringLiteral("general"), file)) << "a stopped picture is not a broken one";
    // Shown again, it is fetched and decoded again.
    cache.image(QStringLiteral("general"), file);
    EXPECT_EQ(fetches, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.cached(QStringLiteral("general"), file) != nullptr; }, 20000));
}
