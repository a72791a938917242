// The GIF picker's previews come from a search service anyone can feed: they pass the same
// checks as every picture from someone else, take one thread of the shared pool at a time, and
// stop when the picker closes.
#include "chat/chat_gif_previews.h"
#include "platform/background_pool.h"
#include "records/picture_check.h"
#include "support/picture_samples.h"

#include <QTest>
#include <QThreadPool>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// The processor time of the whole test program (the decodes run on worker threads).
std::chrono::nanoseconds previewsProcessCpuTime() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

const QSize kPreviewFit(134, 110);

}  // namespace

TEST(ChatGifPreviews, PicturesWhoseCostIsNotInTheirHeaderAreRefusedBeforeDecoding) {
    const QByteArray scans = manyScansJpeg(1120, 60000);
    const struct {
        const char* name;
        QByteArray bytes;
    } refused[] = {
        {"a JPEG with more scans than an encoder writes", scans},
        {"the same after a stray byte the JPEG reader takes", scans.left(2) + QByteArray(1, '\0') + scans.mid(2)},
        {"the same with a stray byte before its first scan", insertedBeforeFirstScan(scans, "x")},
        {"a PNG whose data inflates past its rows", inflatingPastPng(64 * 1024 * 1024)},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        const auto before = plazaThreadCpuTime();
        EXPECT_TRUE(chatDecodeGifPreview(r.bytes, kPreviewFit).frames.isEmpty());
        EXPECT_LT(plazaThreadCpuTime() - before, std::chrono::milliseconds(100)) << "decoded before it was refused";
    }
    EXPECT_EQ(chatDecodeGifPreview(manyScansJpeg(64, 0), kPreviewFit).frames.size(), 1) << "an ordinary progressive JPEG";
    EXPECT_EQ(chatDecodeGifPreview(inflatingPastPng(0), kPreviewFit).frames.size(), 1) << "the same PNG without the excess";
}

// A picker decodes its previews one after another, so the client's other long work always finds
// a thread; closing it stops the preview under way and starts none of those still to come.
TEST(ChatGifPreviews, APickerDecodesOneAtATimeAndClosingItStopsItsDecodes) {
    const QByteArray slow = manyScansJpeg(1900, 240);  // about as large as a preview may be, under the scan limit
    ASSERT_TRUE(plazaPictureRefusal(slow).isEmpty());
    const auto start = plazaThreadCpuTime();
    ASSERT_EQ(chatDecodeGifPreview(slow, kPreviewFit).frames.size(), 1);
    const auto one = plazaThreadCpuTime() - start;
    QThreadPool* pool = plazaBackgroundPool();
    ASSERT_TRUE(pool->waitForDone(10000));

    auto* previews = new ChatGifPreviews(kPreviewFit);
    QStringList ids;
    for (int i = 0; i < 6; ++i) ids.append(QStringLiteral("gif%1").arg(i));
    for (const QString& id : ids) previews->add(id, slow);
    int most = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        most = std::max(most, pool->activeThreadCount());
        return std::all_of(ids.begin(), ids.end(), [&](const QString& id) { return previews->has(id); });
    }, 30000));
    EXPECT_EQ(most, 1) << "previews decoded side by side on the shared pool";

    for (int i = 0; i < 6; ++i) previews->add(QStringLiteral("more%1").arg(i), slow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pool->activeThreadCount() > 0; }, 10000));
    const auto closed = previewsProcessCpuTime();
    delete previews;  // the picker closes
    ASSERT_TRUE(pool->waitForDone(30000));
    const auto after = previewsProcessCpuTime() - closed;
    EXPECT_LT(after, one * 2) << "after closing: " << after.count() << " ns, one preview: " << one.count() << " ns";
}
