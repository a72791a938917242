// The media check in front of the media framework: the service's chat videos (MP4, H.264 and
// AAC) and call recordings (WAV, MP3, AAC in MP4) pass; other containers and codecs, and
// truncated or hostile box structures, are refused without reading outside the bytes.
#include "records/media_check.h"
#include "routes/rooms_studio.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// Builds small MP4, WAV and MP3 files in memory and checks which of them plazaCheckMedia accepts
// as a chat video and as a call recording. The byte helpers feed box(), which nests into tracks
// and whole movies, so a case can change one codec, brand or size and leave the rest valid. Later
// tests read back size and rotation, then take one accepted movie and cut it, falsify its lengths
// or overwrite random bytes. Lengths are computed from the bodies, so a wrong one appears only
// where a test writes it in.
QByteArray u32(quint32 v) {
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}
QByteArray u16(quint16 v) {
    QByteArray b(2, '\0');
    qToBigEndian(v, b.data());
    return b;
}
// RIFF stores its numbers with the low byte first, unlike MP4, so wav() needs its own pair of
// helpers.
QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray le16(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
// The size field counts its own four bytes and the four of the type as well as the body: an empty
// box has size 8. type must have at least four characters, because exactly four are copied.
QByteArray box(const char* type, const QByteArray& body) { return u32(quint32(8 + body.size())) + QByteArray(type, 4) + body; }
// Adds the four bytes of version and flags, all zero, that some box types carry before their
// content. Offsets into such a box must count them.
QByteArray full(const char* type, const QByteArray& body) { return box(type, u32(0) + body); }

QByteArray ftyp(const char* brand = "isom") { return box("ftyp", QByteArray(brand, 4) + u32(0x200) + QByteArray(brand, 4)); }

// Nests only the boxes that describe a track: trak holds tkhd and mdia, and mdia leads through
// minf and stbl to stsd with its single entry. There are no sample tables.
QByteArray track(const char* handler, const QByteArray& entry) {
    // The identity matrix, row by row: 0x10000 is 1.0 in 16.16 fixed point, and the last value is
    // 1.0 in 2.30. It stands for no rotation.
    const QByteArray identity = u32(0x10000) + u32(0) + u32(0) + u32(0) + u32(0x10000) + u32(0) + u32(0) + u32(0) + u32(0x40000000);
    // The 20 bytes are the times, track id and duration of a version 0 header, and the 16 are
    // reserved space, layer, group and volume. Width and height are zero here, so the frame size
    // cases depend on the sample entry alone.
    const QByteArray tkhd = full("tkhd", QByteArray(20, '\0') + QByteArray(16, '\0') + identity + u32(0) + u32(0));
    const QByteArray hdlr = full("hdlr", u32(0) + QByteArray(handler, 4) + QByteArray(12, '\0') + QByteArray(1, '\0'));
    const QByteArray stsd = full("stsd", u32(1) + entry);
    return box("trak", tkhd + box("mdia", hdlr + box("minf", box("stbl", stsd))));
}

QByteArray videoEntry(const char* codec = "avc1", quint16 w = 640, quint16 h = 360) {
    // The fixed part of a video entry is 78 bytes: 24, two for the width, two for the height, and
    // 50. The "no avcC" case uses the same 78 bytes without the inner box. The length 7 is given
    // because the last byte is zero and would be lost from a plain C string.
    return box(codec, QByteArray(24, '\0') + u16(w) + u16(h) + QByteArray(50, '\0') + box("avcC", QByteArray("\x01\x42\xc0\x1e\xff\xe0\x00", 7)));
}

QByteArray audioEntry(quint8 objectType = 0x40) {
    // Each descriptor is a tag, a length and a body. The inner length 13 covers the object type
    // and 12 zero bytes; the outer one is 3 + 15 = 18, for a two-byte id, a flag byte and the
    // inner descriptor. One length byte is enough only below 128.
    const QByteArray config = QByteArray(1, char(0x04)) + QByteArray(1, char(13)) + QByteArray(1, char(objectType)) + QByteArray(12, '\0');
    const QByteArray es = QByteArray(1, char(0x03)) + QByteArray(1, char(3 + config.size())) + u16(1) + QByteArray(1, '\0') + config;
    return box("mp4a", QByteArray(28, '\0') + full("esds", es));
}

QByteArray mp4(const QList<QByteArray>& tracks, const char* brand = "isom") {
    QByteArray body;
    for (const QByteArray& t : tracks) body += t;
    return ftyp(brand) + box("moov", body) + box("mdat", QByteArray(16, '\x11'));
}

QByteArray wav(quint16 format = 1) {
    const QByteArray fmt = le16(format) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16);
    const QByteArray data(1600, '\x10');
    // The RIFF size leaves out the first eight bytes of the file: 4 + 8 + 16 + 8 + 1600 = 1636 in
    // a file of 1644 bytes.
    return QByteArray("RIFF") + le32(quint32(4 + 8 + fmt.size() + 8 + data.size())) + QByteArray("WAVE") + QByteArray("fmt ") +
           le32(quint32(fmt.size())) + fmt + QByteArray("data") + le32(quint32(data.size())) + data;
}

QByteArray mp3Frames(int count) {
    // MPEG-1 layer III, 128 kb/s, 44.1 kHz, no padding: 417 bytes a frame.
    QByteArray out;
    // 144 * 128000 / 44100 is 417 when rounded down: four header bytes and 413 of filler. With the
    // right length, each header stands exactly where the one before it says the next frame begins.
    for (int i = 0; i < count; ++i) out += QByteArray("\xff\xfb\x90\x00", 4) + QByteArray(413, '\x55');
    return out;
}

}  // namespace

TEST(MediaCheck, AcceptsOnlyTheServicesContainersAndCodecs) {
    const QByteArray sandboxVideo = PlazaSandboxStudio::mp4(2, 64, 48);
    QByteArray motionJpeg = sandboxVideo;
    // Both names have four characters, so all box sizes stay correct and only the codec differs.
    motionJpeg.replace("avc1", "jpeg");
    QByteArray xm = QByteArray("Extended Module: tracker song") + QByteArray(400, '\x01');
    QByteArray mod(1084 + 64, '\0');
    // The mark of a tracker module stands at offset 1080, not at the start, so the file begins
    // with nothing but zeros.
    mod.replace(1080, 4, "M.K.");
    QByteArray ogg = QByteArray("OggS") + QByteArray(200, '\x02');
    // The tag header gives a length of 10 and ten bytes follow it, so the first MP3 frame starts
    // at offset 20. The explicit length keeps the zero bytes in the literal.
    const QByteArray id3 = QByteArray("ID3\x04\x00\x00\x00\x00\x00\x0a", 10) + QByteArray(10, '\0');

    struct Case {
        const char* name;
        QByteArray bytes;
        bool video;
        bool recording;
    };
    // Each case states the result for both uses, which differ: AAC alone in MP4 passes for both, a
    // movie with a picture only as a video, WAV and MP3 only as a recording. One unsupported track
    // refuses the file even beside a good video track. The stray sync word has a valid first
    // header, but no second one at offset 417.
    const Case cases[] = {
        {"sandbox H.264", sandboxVideo, true, false},
        {"H.264 and AAC", mp4({track("vide", videoEntry()), track("soun", audioEntry())}), true, false},
        {"avc3", mp4({track("vide", videoEntry("avc3"))}), true, false},
        {"brand mp42", mp4({track("vide", videoEntry())}, "mp42"), true, false},
        {"AAC only (M4A)", mp4({track("soun", audioEntry())}, "M4A "), true, true},
        {"MPEG-2 AAC", mp4({track("soun", audioEntry(0x67))}, "M4A "), true, true},
        {"WAV PCM", wav(), false, true},
        {"MP3", mp3Frames(3), false, true},
        {"MP3 behind ID3", id3 + mp3Frames(2), false, true},
        {"Motion JPEG", motionJpeg, false, false},
        {"HEVC", mp4({track("vide", videoEntry("hvc1"))}), false, false},
        {"MP3 in MP4", mp4({track("vide", videoEntry()), track("soun", audioEntry(0x6b))}), false, false},
        {"Opus in MP4", mp4({track("vide", videoEntry()), track("soun", box("Opus", QByteArray(40, '\0')))}), false, false},
        {"subtitle track", mp4({track("vide", videoEntry()), track("text", box("tx3g", QByteArray(40, '\0')))}), false, false},
        {"QuickTime brand", mp4({track("vide", videoEntry())}, "qt  "), false, false},
        {"frame too large", mp4({track("vide", videoEntry("avc1", 8192, 8192))}), false, false},
        {"zero frame", mp4({track("vide", videoEntry("avc1", 0, 360))}), false, false},
        {"no avcC", mp4({track("vide", box("avc1", QByteArray(78, '\0')))}), false, false},
        {"no moov", ftyp() + box("mdat", QByteArray(32, '\0')), false, false},
        {"two moov", ftyp() + box("moov", track("vide", videoEntry())) + box("moov", track("vide", videoEntry())), false, false},
        {"moov not first ftyp", box("moov", track("vide", videoEntry())) + ftyp(), false, false},
        {"tracker XM", xm, false, false},
        {"tracker MOD", mod, false, false},
        {"Ogg", ogg, false, false},
        {"WAV of MP3", wav(0x55), false, false},
        {"stray sync word", QByteArray("\xff\xfb\x90\x00", 4) + QByteArray(500, '\x01'), false, false},
        {"empty", QByteArray(), false, false},
    };
    for (const Case& c : cases) {
        const PlazaMediaCheck video = plazaCheckMedia(c.bytes, PlazaMediaUse::chatVideo);
        const PlazaMediaCheck recording = plazaCheckMedia(c.bytes, PlazaMediaUse::callRecording);
        EXPECT_EQ(video.accepted, c.video) << c.name << ": " << video.refusal.toStdString();
        EXPECT_EQ(recording.accepted, c.recording) << c.name << ": " << recording.refusal.toStdString();
        if (!video.accepted) {
            EXPECT_FALSE(video.refusal.isEmpty()) << c.name;
        }
    }
}

TEST(MediaCheck, ReadsTheTrackSizeAndRotation) {
    for (int rotation : {0, 90, 180, 270}) {
        const PlazaMediaCheck check = plazaCheckMedia(PlazaSandboxStudio::mp4(1, 320, 176, rotation), PlazaMediaUse::chatVideo);
        ASSERT_TRUE(check.accepted) << rotation << check.refusal.toStdString();
        EXPECT_EQ(check.codedSize, QSize(320, 176));
        EXPECT_EQ(check.rotation, rotation);
        // 90 and 270 leave a remainder of 90 and swap the sides, 0 and 180 leave none. codedSize
        // stays 320 by 176 throughout.
        EXPECT_EQ(check.displaySize(), rotation % 180 ? QSize(176, 320) : QSize(320, 176));
    }
}

TEST(MediaCheck, HostileBoxStructuresAreRefusedSafely) {
    const QByteArray good = mp4({track("vide", videoEntry()), track("soun", audioEntry())});
    ASSERT_TRUE(plazaCheckMedia(good, PlazaMediaUse::chatVideo).accepted);
    // Every cut inside the movie header refuses (the media data after it may be cut short in
    // a real file, but not the structure).
    const qsizetype moovEnd = good.indexOf("mdat") - 4;
    for (qsizetype n = 0; n < moovEnd; ++n)
        EXPECT_FALSE(plazaCheckMedia(good.left(n), PlazaMediaUse::chatVideo).accepted) << "cut at " << n;

    QByteArray tooLarge = good;
    tooLarge.replace(good.indexOf("moov") - 4, 4, u32(0x7fffffff));
    // A size of 1 means that a 64-bit size follows the type. Added to the box offset 20, this one
    // wraps around to 4 in 64 bits, so a plain offset + size comparison would let it through.
    QByteArray hugeLarge = ftyp() + u32(1) + QByteArray("moov") + QByteArray("\xff\xff\xff\xff\xff\xff\xff\xf0", 8) + QByteArray(16, '\0');
    QByteArray tinySize = good;
    // 3 is less than the eight bytes of the box header itself.
    tinySize.replace(good.indexOf("trak") - 4, 4, u32(3));
    QByteArray openNested = good;
    // A size of 0 means that the box runs to the end of the file, which is refused for a box
    // inside another one.
    openNested.replace(good.indexOf("trak") - 4, 4, u32(0));
    QByteArray countMismatch = good;
    // Four bytes of type and four of version and flags lie before the entry count, hence + 8. The
    // box still holds one entry.
    countMismatch.replace(good.indexOf("stsd") + 8, 4, u32(0xffffffff));
    QByteArray many;
    // Each empty box is well formed and a good track follows them, so only their number can be the
    // reason for the refusal.
    for (int i = 0; i < 30000; ++i) many += box("free", QByteArray());
    const QByteArray boxFlood = ftyp() + box("moov", many + track("vide", videoEntry()));
    QByteArray esdsOverrun = mp4({track("vide", videoEntry()), track("soun", audioEntry())});
    // The descriptor tag is at + 8 and its length at + 9. It now claims 127 bytes where 18 follow.
    esdsOverrun[esdsOverrun.indexOf("esds") + 9] = char(0x7f);
    for (const QByteArray& bytes : {tooLarge, hugeLarge, tinySize, openNested, countMismatch, boxFlood, esdsOverrun})
        EXPECT_FALSE(plazaCheckMedia(bytes, PlazaMediaUse::chatVideo).accepted);

    // Random damage never reads outside the bytes (the sanitizer runs watch this) and never
    // turns another codec into an accepted one.
    quint32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 3000; ++round) {
        QByteArray damaged = good;
        // The new byte is taken from the top eight bits, because the low bits of such a generator
        // repeat after short periods. A position can come up twice, so up to four bytes change.
        for (int k = 0; k < 4; ++k) damaged[int(next() % quint32(damaged.size()))] = char(next() >> 24);
        const PlazaMediaCheck check = plazaCheckMedia(damaged, PlazaMediaUse::chatVideo);
        // Damage may hit bytes that do not matter, so acceptance is allowed here; an accepted
        // video must still have a usable size.
        if (check.accepted && check.video) {
            EXPECT_FALSE(check.displaySize().isEmpty());
        }
        plazaCheckMedia(damaged.left(int(next() % quint32(damaged.size()))), PlazaMediaUse::callRecording);
    }
}
