// The scans of a JPEG are counted where its decoder finds them: bytes the decoder passes over
// before a marker hide no scan from the count.
#include "records/picture_check.h"
#include "support/picture_samples.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The read gives a null image when the bytes don't decode, and the caller has to check for that.
QImage decodedJpeg(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    return reader.read();
}

}  // namespace

TEST(PictureCheck, AJpegsScansAreCountedWhereItsDecoderFindsThem) {
    const QByteArray plain = manyScansJpeg(64, 0);          // ten scans, as the writer makes it
    const QByteArray many = manyScansJpeg(64, kPlazaMaxJpegScans);  // over the limit
    const QImage picture = decodedJpeg(plain);
    // Two null images compare equal, so without this stop a failed decode of the plain picture
    // could match a failed decode of a form below.
    ASSERT_FALSE(picture.isNull());
    // The size is passed because some inserted bytes are zero: built from the pointer alone, the
    // array for FF FE 00 00 would end after two bytes instead of four.
    const auto before = [](const char* bytes, int size) {
        return [inserted = QByteArray(bytes, size)](const QByteArray& jpeg) { return insertedBeforeFirstScan(jpeg, inserted); };
    };
    const struct {
        const char* name;
        std::function<QByteArray(const QByteArray&)> form;
    } forms[] = {
        {"as written", [](const QByteArray& jpeg) { return jpeg; }},
        {"a stray byte after the start of image", [](const QByteArray& jpeg) { return jpeg.left(2) + QByteArray(1, '\0') + jpeg.mid(2); }},
        {"a stray byte before the first scan", before("x", 1)},
        {"stray bytes and a stuffed zero before the first scan", before("ab\xFF\x00q", 5)},
        {"fill bytes before the first scan", before("\xFF\xFF\xFF", 3)},
        {"a comment of length zero", before("\xFF\xFE\x00\x00", 4)},
        {"an application segment of length one", before("\xFF\xE5\x00\x01", 4)},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        const QByteArray read = f.form(plain);
        ASSERT_FALSE(read.isEmpty());
        EXPECT_EQ(decodedJpeg(read), picture) << "the decoder passes over the bytes";
        EXPECT_EQ(plazaJpegScanCount(read), 10);
        EXPECT_TRUE(plazaPictureRefusal(read).isEmpty());
        // The second argument of manyScansJpeg adds to the ten scans the plain picture has, so
        // this count is ten over the limit and the picture must be refused.
        EXPECT_EQ(plazaJpegScanCount(f.form(many)), 10 + kPlazaMaxJpegScans);
        EXPECT_FALSE(plazaPictureRefusal(f.form(many)).isEmpty());
    }
    // A start of image with nothing after it has zero scans, while bytes that open with another
    // marker give -1, which keeps the two answers apart.
    EXPECT_EQ(plazaJpegScanCount(QByteArray("\xFF\xD8", 2)), 0);
    EXPECT_EQ(plazaJpegScanCount(QByteArray("\xFF\xD9", 2)), -1);
}
