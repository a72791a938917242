// Pictures that come with a mail: only raster formats known by their bytes, no picture whose
// real size is beyond the limit, and wide pictures scaled down to the tile.
#include "mail/view/mail_picture.h"
#include "mail/mail_reader_task.h"
#include "mail_test_support.h"
#include "platform/background_pool.h"

#include "records/picture_check.h"
#include "support/picture_samples.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QImageReader>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

QImage filled(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return image;
}

// A 41-byte GIF: one 1 × 1 frame on a logical screen of `side` × `side`.
QByteArray screenGif(int side) {
    QByteArray g("GIF89a");
    g.append(char(side & 0xff)).append(char(side >> 8)).append(char(side & 0xff)).append(char(side >> 8));
    g.append(char(0x80)).append(char(0)).append(char(0));        // a global table of two colours
    g.append("\x00\x00\x00\xff\xff\xff", 6);
    g.append("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);  // the frame: 1 × 1 at 0, 0
    g.append("\x02\x02\x44\x01\x00\x3b", 6);
    return g;
}

}  // namespace

// What a header does not say is checked before decoding: a JPEG with more scans than an encoder
// writes and a PNG whose compressed data inflates past its rows are refused at once, and one
// such picture costs next to no processor time; the decode of one that passes stops once it has
// used its share of the processor, or once it is no longer wanted.
TEST(MailPicture, PicturesWhoseCostIsNotInTheirHeaderAreRefusedOrStopped) {
    const QByteArray scans = manyScansJpeg(1120, 20000);
    const QByteArray bomb = inflatingPastPng(64 * 1024 * 1024);
    EXPECT_GT(plazaJpegScanCount(scans), kPlazaMaxJpegScans);
    EXPECT_EQ(plazaJpegScanCount(manyScansJpeg(64, 0)), 10) << "what the writer makes is read as it is";
    EXPECT_EQ(plazaPngData(bomb).rowsNeed, 100 * 401);
    EXPECT_TRUE(plaza::mailpicture::decode(manyScansJpeg(64, 0))) << "an ordinary progressive JPEG";
    EXPECT_TRUE(plaza::mailpicture::decode(inflatingPastPng(0))) << "the same picture without the excess";
    const auto before = plazaThreadCpuTime();
    EXPECT_FALSE(plaza::mailpicture::decode(scans));
    EXPECT_FALSE(plaza::mailpicture::decode(insertedBeforeFirstScan(scans, "x"))) << "a stray byte hides no scan";
    EXPECT_FALSE(plaza::mailpicture::decode(bomb));
    EXPECT_LT(plazaThreadCpuTime() - before, std::chrono::milliseconds(100));
    // A decode that passes the checks stops at its next read once over budget or cancelled,
    // whatever its format: at once with no budget left or a cancel already set, and soon after a
    // budget runs out mid-way (what is left then is the picture's own size, which its header
    // pays for).
    const struct {
        const char* format;
        QByteArray bytes;
    } pictures[] = {{"png", noisePng(2000)}, {"jpeg", manyScansJpeg(4000, 240)}};
    auto cancel = std::make_shared<std::atomic<bool>>(true);
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.format);
        ASSERT_TRUE(plazaPictureRefusal(picture.bytes).isEmpty());
        const auto read = [&](std::chrono::nanoseconds budget, const PlazaGuardedPictureDevice::Cancel& stop) {
            PlazaGuardedPictureDevice device(picture.bytes, budget, stop);
            EXPECT_TRUE(device.open(QIODevice::ReadOnly));
            QImageReader reader(&device, picture.format);
            const auto start = plazaThreadCpuTime();
            const bool decoded = !reader.read().isNull();
            return std::tuple{device.stopped(), decoded, plazaThreadCpuTime() - start};
        };
        const auto [wholeStopped, wholeDecoded, whole] = read(std::chrono::hours(1), nullptr);
        ASSERT_FALSE(wholeStopped);
        ASSERT_TRUE(wholeDecoded);
        for (const bool cancelled : {false, true}) {
            SCOPED_TRACE(cancelled ? "cancelled" : "no budget");
            const auto [stopped, decoded, cost] = read(cancelled ? std::chrono::hours(1) : std::chrono::nanoseconds(0),
                                                       cancelled ? cancel : nullptr);
            EXPECT_TRUE(stopped);
            EXPECT_LT(cost, std::chrono::milliseconds(50));
        }
        const auto [stopped, decoded, cost] = read(whole / 10, nullptr);
        EXPECT_TRUE(stopped) << "the budget ran out mid-way";
        EXPECT_LT(cost, whole * 3 / 4) << "whole: " << whole.count() << " ns";
    }
}

// Leaving a thread stops the picture being decoded, not only those still to come.
TEST(MailPicture, ACancelStopsThePictureUnderWay) {
    const QList<plaza::mailpicture::Job> jobs{{QStringLiteral("m"), QStringLiteral("k"), noisePng(4000)}};
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    const int begun = plaza::mailpicture::decodesBegun();
    QFuture<plaza::mailpicture::Decoded> later =
        plaza::mailpicture::decodeLater(jobs, plaza::mailpicture::kMessagePixels, plaza::mailpicture::kTotalPixels, cancel);
    while (plaza::mailpicture::decodesBegun() == begun && !later.isFinished()) QThread::yieldCurrentThread();
    cancel->store(true);
    later.waitForFinished();
    EXPECT_TRUE(later.result().isEmpty()) << "the picture under way was decoded to its end";
}

TEST(MailPicture, OnlyRasterFormatsByTheirBytes) {
    const QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                         "<image href=\"file:///etc/hostname\" width=\"10\" height=\"10\"/></svg>");
    const struct {
        QByteArray bytes;
        QByteArray format;
    } cases[] = {
        {encoded(filled(4, 4), "PNG"), "png"},
        {encoded(filled(4, 4), "JPEG"), "jpeg"},
        {encoded(filled(4, 4), "BMP"), "bmp"},
        {screenGif(2), "gif"},
        {svg, ""},
        {QByteArray("<?xml version=\"1.0\"?>") + svg, ""},
        {QByteArray("#!/bin/sh\necho hi\n"), ""},
        {QByteArray(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plaza::mailpicture::rasterFormat(c.bytes), c.format) << c.bytes.left(12).toStdString();
        EXPECT_EQ(plaza::mailpicture::decode(c.bytes).has_value(), !c.format.isEmpty()) << c.format.toStdString();
    }
}

TEST(MailPicture, SizesAreCheckedAndWidePicturesScaledToTheTile) {
    const auto small = plaza::mailpicture::decode(encoded(filled(80, 40), "PNG"));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->image.size(), QSize(80, 40));
    EXPECT_EQ(small->size, QSize(80, 40));

    const auto wide = plaza::mailpicture::decode(encoded(filled(3000, 60), "PNG"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->size, QSize(3000, 60));  // the layout keeps the real proportions
    EXPECT_EQ(wide->image.width(), plaza::mailpicture::kTileWidth);

    // Over the pixel budget: refused, whatever its bytes cost.
    EXPECT_FALSE(plaza::mailpicture::decode(encoded(filled(300, 300), "PNG"), 200 * 200));

    // A tiny GIF on a huge logical screen is refused quickly, without holding the screen.
    plaza::mailtest::CpuClock clock;
    clock.start();
    for (int i = 0; i < 40; ++i) EXPECT_FALSE(plaza::mailpicture::decode(screenGif(5700)));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(plaza::mailpicture::decode(screenGif(100)));
}

TEST(MailPicture, PixelBudgetsHoldPerMessageAndInTotal) {
    const QByteArray tile = encoded(filled(100, 100), "PNG");  // 10,000 pixels each
    QList<plaza::mailpicture::Job> jobs;
    for (int i = 0; i < 5; ++i) jobs.append({QStringLiteral("m1"), QStringLiteral("a%1").arg(i), tile});
    for (int i = 0; i < 5; ++i) jobs.append({QStringLiteral("m2"), QStringLiteral("b%1").arg(i), tile});
    jobs.append({QStringLiteral("m2"), QStringLiteral("svg"), QByteArray("<svg/>")});

    // Three per message fit; the total stops the second message after two.
    const auto decoded = plaza::mailpicture::decodeWithin(jobs, 30000, 50000);
    EXPECT_EQ(decoded.value(QStringLiteral("m1")).size(), 3);
    EXPECT_EQ(decoded.value(QStringLiteral("m2")).size(), 2);
    EXPECT_EQ(plaza::mailpicture::pixels(decoded.value(QStringLiteral("m1"))), 30000);
    EXPECT_TRUE(decoded.value(QStringLiteral("m1")).contains(QStringLiteral("a0")));
    EXPECT_FALSE(decoded.value(QStringLiteral("m1")).contains(QStringLiteral("a3")));

    // Forty picture bombs and a good picture: the good one is shown, the bombs never held.
    QList<plaza::mailpicture::Job> bombs;
    for (int i = 0; i < 40; ++i) bombs.append({QStringLiteral("m"), QStringLiteral("g%1").arg(i), screenGif(5700)});
    bombs.append({QStringLiteral("m"), QStringLiteral("ok"), tile});
    QFuture<plaza::mailpicture::Decoded> later = plaza::mailpicture::decodeLater(bombs);
    later.waitForFinished();
    const auto result = later.result();
    EXPECT_EQ(result.value(QStringLiteral("m")).keys(), QStringList{QStringLiteral("ok")});
}

// A picture past the room left is refused from the size its header declares, before a single
// pixel is decoded: sixteen large pictures of which one fits cost about what that one costs.
TEST(MailPicture, PicturesPastTheBudgetAreRefusedBeforeTheyAreDecoded) {
    QImage noisy(2400, 1800, QImage::Format_RGB32);
    for (int y = 0; y < noisy.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(noisy.scanLine(y));
        for (int x = 0; x < noisy.width(); ++x) line[x] = qRgb((x * 7 + y) & 0xff, (x ^ y) & 0xff, (x * y) & 0xff);
    }
    const QByteArray large = encoded(noisy, "PNG");
    const QSize kept = plaza::mailpicture::keptSize(QSize(2400, 1800));
    const qint64 one = qint64(kept.width()) * kept.height();
    QList<plaza::mailpicture::Job> jobs;
    for (int i = 0; i < 16; ++i) jobs.append({QStringLiteral("m"), QStringLiteral("p%1").arg(i), large});

    const auto cost = [&](const QList<plaza::mailpicture::Job>& list, qint64 budget) {
        const qint64 start = plaza::mailtest::threadCpuMicros();
        const auto decoded = plaza::mailpicture::decodeWithin(list, budget, budget);
        return std::pair{plaza::mailtest::threadCpuMicros() - start, decoded.value(QStringLiteral("m")).size()};
    };
    const auto [single, singleKept] = cost(jobs.mid(0, 1), one);
    const auto [all, allKept] = cost(jobs, one + one / 2);
    EXPECT_EQ(singleKept, 1);
    EXPECT_EQ(allKept, 1) << "the budget holds one";
    EXPECT_LT(all, single * 4) << all << " µs for sixteen against " << single << " µs for one";

    // A header that understates the picture still cannot bring more than the room in.
    const QByteArray small = encoded(filled(100, 100), "PNG");
    EXPECT_TRUE(plaza::mailpicture::decode(small, plaza::mailpicture::kMaxPixels, 10000));
    EXPECT_FALSE(plaza::mailpicture::decode(small, plaza::mailpicture::kMaxPixels, 9999));
}

// Leaving a thread stops its decodes: once the flag is set, nothing more is decoded.
TEST(MailPicture, ACancelledDecodeStopsBeforeTheNextPicture) {
    const QByteArray tile = encoded(filled(100, 100), "PNG");
    QList<plaza::mailpicture::Job> jobs;
    for (int i = 0; i < 8; ++i) jobs.append({QStringLiteral("m"), QStringLiteral("k%1").arg(i), tile});
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    EXPECT_EQ(plaza::mailpicture::decodeWithin(jobs, plaza::mailpicture::kMessagePixels, plaza::mailpicture::kTotalPixels, cancel)
                  .value(QStringLiteral("m"))
                  .size(),
              8);
    cancel->store(true);
    QFuture<plaza::mailpicture::Decoded> later =
        plaza::mailpicture::decodeLater(jobs, plaza::mailpicture::kMessagePixels, plaza::mailpicture::kTotalPixels, cancel);
    later.waitForFinished();
    EXPECT_TRUE(later.result().isEmpty());
}

// Qt's painting splits a large fill over the global pool and waits for the parts, and the client
// keeps that pool small. The mail's long work runs on a pool of its own: with every painting
// thread held, a thread's pictures and bodies are still read, and the painting threads are not
// taken from a paint.
TEST(MailPicture, LongWorkRunsApartFromThePoolQtPaintsWith) {
    plazaLimitPaintingThreads();
    QThreadPool* painting = QThreadPool::globalInstance();
    ASSERT_LE(painting->maxThreadCount(), 2);
    QSemaphore held, release;
    for (int i = 0; i < painting->maxThreadCount(); ++i)
        painting->start([&] {
            held.release();
            release.acquire();
        });
    ASSERT_TRUE(held.tryAcquire(painting->maxThreadCount(), 10000));

    const QByteArray tile = encoded(filled(40, 40), "PNG");
    QFuture<plaza::mailpicture::Decoded> pictures =
        plaza::mailpicture::decodeLater({{QStringLiteral("m"), QStringLiteral("k"), tile}});
    QFuture<PlazaMailDocument> body = plaza::mailreader::parseEntire(PlazaMailMessage{});
    const QDeadlineTimer deadline(10000);
    while (!(pictures.isFinished() && body.isFinished()) && !deadline.hasExpired()) QThread::msleep(2);
    const bool finished = pictures.isFinished() && body.isFinished();
    release.release(painting->maxThreadCount());
    painting->waitForDone();
    ASSERT_TRUE(finished);
    EXPECT_EQ(pictures.result().value(QStringLiteral("m")).size(), 1);
}
