/*
 * Decides from the raw bytes alone whether a media file may be played. The entry point at the end
 * looks at the leading signature and hands the bytes to one of three checkers: an MP4 box walker,
 * a WAV chunk walker or an MP3 frame probe. The MP4 walker descends from the file's top level
 * through movie and track down to the sample entries, gathering what it finds in one shared
 * result. The first failure ends the check, and its reason is what the caller receives.
 */
#include "records/media_check.h"

#include <QByteArrayView>
#include <QList>
#include <optional>

namespace {

// Each byte is widened to quint32 before shifting, because a byte of 0x80 or more shifted left by
// 24 would not fit a signed int. None of these readers checks bounds, so callers must prove the
// bytes exist first.
quint32 be32(const uchar* p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]); }
quint16 be16(const uchar* p) { return quint16(p[0] << 8 | p[1]); }
quint64 be64(const uchar* p) { return quint64(be32(p)) << 32 | be32(p + 4); }
quint32 le32(const uchar* p) { return quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | quint32(p[0]); }
quint16 le16(const uchar* p) { return quint16(p[1] << 8 | p[0]); }

// ---- ISO base media (MP4)

struct Box {
    // A view into the checked bytes, not a copy, so a Box must not outlive the array given to the
    // reader.
    QByteArrayView type;
    qsizetype start = 0;  // of the header
    qsizetype body = 0;   // of the body
    qsizetype end = 0;    // one past the box
};

// Walks one MP4 file. It keeps a pointer to the caller's bytes and accumulates its box count and
// result across calls, so an instance serves a single run().
class Mp4Reader {
public:
    Mp4Reader(const QByteArray& bytes, PlazaMediaUse use) : m_data(reinterpret_cast<const uchar*>(bytes.constData())), m_size(bytes.size()), m_use(use) {}

    // The file type box must come first and carry a known brand before any movie data is parsed.
    // Top-level boxes other than "moov" are measured by children() but their contents are not
    // examined.
    PlazaMediaCheck run() {
        const std::optional<QList<Box>> top = children(0, m_size, true);
        if (!top) return refused();
        if (top->isEmpty() || top->first().type != "ftyp") return refuse(QStringLiteral("not an MP4 file"));
        if (!brandAccepted(top->first())) return refused();
        int moovs = 0;
        for (const Box& b : *top)
            if (b.type == "moov") {
                if (++moovs > 1) return refuse(QStringLiteral("more than one movie header"));
                if (!movie(b)) return refused();
            }
        if (moovs == 0) return refuse(QStringLiteral("no movie header"));
        // Tested only after the whole movie is walked, since the video and audio flags are set by
        // the sample entries of its tracks.
        if (m_use == PlazaMediaUse::callRecording && (m_out.video || !m_out.audio))
            return refuse(QStringLiteral("a recording holds AAC audio only"));
        m_out.accepted = true;
        return m_out;
    }

private:
    static constexpr int kMaxBoxes = 20000;
    static constexpr int kMaxTracks = 16;

    PlazaMediaCheck refuse(const QString& why) {
        if (m_out.refusal.isEmpty()) m_out.refusal = why;
        return refused();
    }
    // Returns a fresh result instead of m_out, so video, audio or size values gathered before the
    // failure do not leak into a refusal. The generic text applies only when no step recorded a
    // reason.
    PlazaMediaCheck refused() {
        PlazaMediaCheck out;
        out.refusal = m_out.refusal.isEmpty() ? QStringLiteral("unreadable MP4 structure") : m_out.refusal;
        return out;
    }
    // Keeps the first reason recorded. Inner steps fail before their callers do, so the most
    // specific message survives while false travels up.
    bool fail(const QString& why) {
        if (m_out.refusal.isEmpty()) m_out.refusal = why;
        return false;
    }

    // The boxes that fill [from, to) exactly; none when one is cut short or overruns.
    std::optional<QList<Box>> children(qsizetype from, qsizetype to, bool topLevel) {
        QList<Box> out;
        qsizetype at = from;
        while (at < to) {
            // The counter belongs to the reader, not to this call, so the limit covers all levels
            // of the file together.
            if (++m_boxes > kMaxBoxes) {
                fail(QStringLiteral("too many boxes"));
                return std::nullopt;
            }
            if (to - at < 8) {
                fail(QStringLiteral("truncated box header"));
                return std::nullopt;
            }
            Box b;
            b.start = at;
            b.type = QByteArrayView(reinterpret_cast<const char*>(m_data + at + 4), 4);
            quint64 size = be32(m_data + at);
            qsizetype header = 8;
            // A 32-bit size of 1 means the real size follows as 64 bits, making the header 16
            // bytes long.
            if (size == 1) {
                if (to - at < 16) {
                    fail(QStringLiteral("truncated box header"));
                    return std::nullopt;
                }
                size = be64(m_data + at + 8);
                header = 16;
            } else if (size == 0) {
                // "To the end of the file": only the last box of the file may say so.
                if (!topLevel) {
                    fail(QStringLiteral("open-ended nested box"));
                    return std::nullopt;
                }
                size = quint64(to - at);
            }
            // The lower bound makes each pass advance by at least 8 bytes, so the loop ends. The
            // comparison stays unsigned because a huge 64-bit size would turn negative as
            // qsizetype; the cast further down happens only once the size is known to fit.
            if (size < quint64(header) || size > quint64(to - at)) {
                fail(QStringLiteral("box size outside its parent"));
                return std::nullopt;
            }
            b.body = at + header;
            b.end = at + qsizetype(size);
            out.append(b);
            at = b.end;
        }
        return out;
    }

    // Finds the one box of a type. Absence and repetition both give nullopt with a reason
    // recorded, so callers need only test the result; a duplicate is refused because two readers
    // could pick different ones.
    std::optional<Box> only(const QList<Box>& boxes, const char* type) {
        std::optional<Box> found;
        for (const Box& b : boxes)
            if (b.type == type) {
                if (found) {
                    fail(QStringLiteral("repeated ") + QLatin1String(type) + QStringLiteral(" box"));
                    return std::nullopt;
                }
                found = b;
            }
        if (!found) fail(QStringLiteral("missing ") + QLatin1String(type) + QStringLiteral(" box"));
        return found;
    }

    bool brandAccepted(const Box& ftyp) {
        const qsizetype length = ftyp.end - ftyp.body;
        // Four bytes of major brand and four of minor version come first, then four-byte
        // compatible brands. A body of 16 bytes therefore lists two compatible brands, while one
        // of 18 is malformed.
        if (length < 8 || (length - 8) % 4 != 0) return fail(QStringLiteral("malformed file type box"));
        // Brands are compared as exactly four bytes, so the trailing spaces in "M4V " and "M4A "
        // are part of the value.
        static const char* const brands[] = {"isom", "iso2", "iso3", "iso4", "iso5", "iso6", "mp41", "mp42", "avc1", "M4V ", "M4A ", "MSNV"};
        auto known = [](const uchar* p) {
            for (const char* b : brands)
                if (QByteArrayView(reinterpret_cast<const char*>(p), 4) == QByteArrayView(b, 4)) return true;
            return false;
        };
        if (known(m_data + ftyp.body)) return true;
        // Starts at offset 8 to step over the minor version, which is a number and not a brand.
        // One known compatible brand is enough when the major one is unfamiliar.
        for (qsizetype at = ftyp.body + 8; at < ftyp.end; at += 4)
            if (known(m_data + at)) return true;
        return fail(QStringLiteral("not an MP4 brand"));
    }

    // Every track must pass; one unsupported track refuses the whole movie, even beside good ones.
    bool movie(const Box& moov) {
        const std::optional<QList<Box>> kids = children(moov.body, moov.end, false);
        if (!kids) return false;
        int tracks = 0;
        for (const Box& b : *kids)
            if (b.type == "trak") {
                if (++tracks > kMaxTracks) return fail(QStringLiteral("too many tracks"));
                if (!track(b)) return false;
            }
        if (tracks == 0) return fail(QStringLiteral("no tracks"));
        return true;
    }

    // The clockwise rotation of a track header's matrix (16.16 fixed point a, b, c, d).
    static int rotationOf(qint32 a, qint32 b, qint32 c, qint32 d) {
        constexpr qint32 one = 0x10000;
        if (a == 0 && b == one && c == -one && d == 0) return 90;
        if (a == -one && b == 0 && c == 0 && d == -one) return 180;
        if (a == 0 && b == -one && c == one && d == 0) return 270;
        return 0;
    }

    // Follows the fixed path trak, mdia, minf, stbl, stsd, requiring each box exactly once. The
    // handler type read on the way decides whether the sample entries are judged as video or as
    // audio.
    bool track(const Box& trak) {
        const std::optional<QList<Box>> kids = children(trak.body, trak.end, false);
        if (!kids) return false;
        const std::optional<Box> tkhd = only(*kids, "tkhd");
        const std::optional<Box> mdia = only(*kids, "mdia");
        if (!tkhd || !mdia) return false;
        // Full box: version, flags; then times (32- or 64-bit), reserved, layer, group,
        // volume, reserved, the 3 × 3 matrix, width, height.
        if (tkhd->end - tkhd->body < 4) return fail(QStringLiteral("truncated track header"));
        const int version = m_data[tkhd->body];
        // Version 1 stores longer times, so the matrix begins at body + 52 instead of body + 40.
        // Any other version is read with the shorter layout.
        const qsizetype matrixAt = tkhd->body + 4 + (version == 1 ? 32 : 20) + 16;
        // Signed arithmetic keeps this right for a short box: matrixAt may lie past the end, and
        // the negative difference still fails. The 36 bytes are the matrix, the 8 the width and
        // height.
        if (tkhd->end - matrixAt < 36 + 8) return fail(QStringLiteral("truncated track header"));
        // Matrix rows hold three values, so c and d sit at offsets 12 and 16; the value at offset
        // 8 is the third of the first row and is skipped.
        const int rotation = rotationOf(qint32(be32(m_data + matrixAt)), qint32(be32(m_data + matrixAt + 4)),
                                        qint32(be32(m_data + matrixAt + 12)), qint32(be32(m_data + matrixAt + 16)));

        const std::optional<QList<Box>> media = children(mdia->body, mdia->end, false);
        if (!media) return false;
        const std::optional<Box> hdlr = only(*media, "hdlr");
        const std::optional<Box> minf = only(*media, "minf");
        if (!hdlr || !minf) return false;
        if (hdlr->end - hdlr->body < 12) return fail(QStringLiteral("truncated handler box"));
        // The handler type follows four bytes of version and flags and four more bytes, hence
        // offset 8 and the minimum of 12.
        const QByteArrayView handler(reinterpret_cast<const char*>(m_data + hdlr->body + 8), 4);
        const bool isVideo = handler == "vide";
        if (!isVideo && handler != "soun") return fail(QStringLiteral("a track that is neither video nor sound"));

        const std::optional<QList<Box>> info = children(minf->body, minf->end, false);
        if (!info) return false;
        const std::optional<Box> stbl = only(*info, "stbl");
        if (!stbl) return false;
        const std::optional<QList<Box>> table = children(stbl->body, stbl->end, false);
        if (!table) return false;
        const std::optional<Box> stsd = only(*table, "stsd");
        if (!stsd) return false;
        if (stsd->end - stsd->body < 8) return fail(QStringLiteral("truncated sample description"));
        const quint32 count = be32(m_data + stsd->body + 4);
        const std::optional<QList<Box>> entries = children(stsd->body + 8, stsd->end, false);
        if (!entries) return false;
        // The declared count must equal the entries that really fill the box, so a player trusting
        // the count sees the same entries as were checked here.
        if (count == 0 || count != quint32(entries->size())) return fail(QStringLiteral("sample description count mismatch"));
        for (const Box& e : *entries) {
            // All entries are checked, not just the first, because samples in one track may refer
            // to different descriptions.
            if (isVideo ? !videoEntry(e, rotation) : !audioEntry(e)) return false;
        }
        return true;
    }

    bool videoEntry(const Box& e, int rotation) {
        if (e.type != "avc1" && e.type != "avc3") return fail(QStringLiteral("video that is not H.264"));
        // Visual sample entry: 78 bytes, then its boxes (the decoder configuration).
        if (e.end - e.body < 78) return fail(QStringLiteral("truncated video sample entry"));
        const int width = be16(m_data + e.body + 24);
        const int height = be16(m_data + e.body + 26);
        // Both limits are needed: 4096 × 2304 passes exactly, while 4096 × 4096 respects the side
        // limit but exceeds the pixel limit. The product is computed in 64 bits.
        if (width <= 0 || height <= 0 || width > kPlazaMaxVideoSide || height > kPlazaMaxVideoSide ||
            qint64(width) * height > kPlazaMaxVideoPixels)
            return fail(QStringLiteral("video frame size out of bounds"));
        const std::optional<QList<Box>> kids = children(e.body + 78, e.end, false);
        if (!kids) return false;
        if (!only(*kids, "avcC")) return false;
        // Later video entries are validated as well, but the reported size and rotation stay those
        // of the first.
        if (!m_out.video) {
            m_out.video = true;
            m_out.codedSize = QSize(width, height);
            m_out.rotation = rotation;
        }
        return true;
    }

    // A descriptor's length: up to four bytes of seven bits each.
    std::optional<quint32> descriptorLength(qsizetype& at, qsizetype end) {
        quint32 length = 0;
        for (int i = 0; i < 4; ++i) {
            if (at >= end) return std::nullopt;
            const uchar b = m_data[at++];
            length = length << 7 | (b & 0x7f);
            if (!(b & 0x80)) return length;
        }
        return std::nullopt;
    }

    bool audioEntry(const Box& e) {
        if (e.type != "mp4a") return fail(QStringLiteral("audio that is not AAC"));
        if (e.end - e.body < 28) return fail(QStringLiteral("truncated audio sample entry"));
        // QuickTime sound descriptions of versions 1 and 2 carry 16 or 36 more bytes.
        const int version = be16(m_data + e.body + 8);
        // The child boxes start after these extra bytes, at body + 28, + 44 or + 64. Any other
        // version becomes -1 and is refused, since the start of its boxes would be unknown.
        const qsizetype extra = version == 0 ? 0 : version == 1 ? 16 : version == 2 ? 36 : -1;
        if (extra < 0 || e.end - e.body < 28 + extra) return fail(QStringLiteral("unknown audio sample entry"));
        const std::optional<QList<Box>> kids = children(e.body + 28 + extra, e.end, false);
        if (!kids) return false;
        const std::optional<Box> esds = only(*kids, "esds");
        if (!esds) return false;
        // ES descriptor (tag 3), then the decoder configuration (tag 4) whose first byte names
        // the object type: MPEG-4 AAC (0x40) or MPEG-2 AAC (0x66 to 0x68).
        qsizetype at = esds->body + 4;
        if (at >= esds->end || m_data[at++] != 0x03) return fail(QStringLiteral("malformed elementary stream descriptor"));
        const std::optional<quint32> esLength = descriptorLength(at, esds->end);
        if (!esLength || *esLength > quint32(esds->end - at)) return fail(QStringLiteral("malformed elementary stream descriptor"));
        const qsizetype esEnd = at + qsizetype(*esLength);
        if (esEnd - at < 3) return fail(QStringLiteral("malformed elementary stream descriptor"));
        // The flags follow a two-byte stream id and say which optional fields precede the next
        // descriptor: 0x80 adds two bytes, 0x40 a length-prefixed string, 0x20 two more bytes.
        const uchar flags = m_data[at + 2];
        at += 3;
        if (flags & 0x80) at += 2;
        if (flags & 0x40) {
            // This branch needs its own bound because it reads the string's length byte. The other
            // skips only move `at`, and the test before the tag 4 read catches any overshoot.
            if (at >= esEnd) return fail(QStringLiteral("malformed elementary stream descriptor"));
            at += 1 + m_data[at];
        }
        if (flags & 0x20) at += 2;
        if (at >= esEnd || m_data[at++] != 0x04) return fail(QStringLiteral("malformed decoder configuration"));
        const std::optional<quint32> configLength = descriptorLength(at, esEnd);
        if (!configLength || *configLength < 1 || *configLength > quint32(esEnd - at))
            return fail(QStringLiteral("malformed decoder configuration"));
        const uchar object = m_data[at];
        if (object != 0x40 && object != 0x66 && object != 0x67 && object != 0x68) return fail(QStringLiteral("audio that is not AAC"));
        m_out.audio = true;
        return true;
    }

    const uchar* m_data;
    qsizetype m_size;
    PlazaMediaUse m_use;
    // Boxes seen so far in the whole file, compared with kMaxBoxes.
    int m_boxes = 0;
    // Filled in while walking; returned as it is only on success, otherwise just its refusal text
    // is used.
    PlazaMediaCheck m_out;
};

// ---- WAV and MP3 (call recordings)

PlazaMediaCheck refusedWith(const QString& why) {
    PlazaMediaCheck out;
    out.refusal = why;
    return out;
}

// Walks the chunks after the 12-byte RIFF header until the sample data is found. The length in
// that header is not consulted; each chunk is measured against the actual bytes.
PlazaMediaCheck checkWav(const uchar* d, qsizetype size) {
    if (size < 12) return refusedWith(QStringLiteral("truncated WAV header"));
    qsizetype at = 12;
    bool format = false;
    while (size - at >= 8) {
        const QByteArrayView id(reinterpret_cast<const char*>(d + at), 4);
        const quint32 length = le32(d + at + 4);
        const qsizetype body = at + 8;
        if (quint64(length) > quint64(size - body)) {
            // A data chunk cut short still plays its beginning; any other chunk is broken.
            if (id == "data" && format) break;
            return refusedWith(QStringLiteral("WAV chunk outside the file"));
        }
        if (id == "fmt ") {
            if (length < 16) return refusedWith(QStringLiteral("truncated WAV format"));
            const int tag = le16(d + body);
            const int channels = le16(d + body + 2);
            const quint32 rate = le32(d + body + 4);
            const int bits = le16(d + body + 14);
            if (tag != 1) return refusedWith(QStringLiteral("WAV that is not PCM"));
            if (channels < 1 || channels > 2 || rate < 4000 || rate > 192000 || (bits != 8 && bits != 16 && bits != 24))
                return refusedWith(QStringLiteral("WAV format out of bounds"));
            format = true;
        } else if (id == "data") {
            if (!format) return refusedWith(QStringLiteral("WAV data before its format"));
            PlazaMediaCheck out;
            out.accepted = true;
            out.audio = true;
            return out;
        }
        // Chunks are padded to an even length, and the pad byte is not counted in `length`. A
        // chunk at 12 with length 17 has its body at 20, so the next begins at 38.
        at = body + qsizetype(length) + (length & 1);
    }
    // The break for a shortened data chunk arrives here with `format` already true, so it is
    // accepted.
    if (!format) return refusedWith(QStringLiteral("WAV without a format"));
    PlazaMediaCheck out;
    out.accepted = true;
    out.audio = true;
    return out;
}

// The length of the MPEG audio layer III frame whose header is at `p`, or 0 when it is none.
int mp3FrameLength(const uchar* p) {
    if (p[0] != 0xff || (p[1] & 0xe0) != 0xe0) return 0;
    const int version = (p[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
    const int layer = (p[1] >> 1) & 3;    // 1: layer III
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    // Refuses reserved values, and also bitrate index 0, the free format, whose length cannot be
    // derived from the header.
    if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
    static const int v1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int v2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int rates[] = {44100, 48000, 32000};
    const int kbps = version == 3 ? v1[bitrateIndex] : v2[bitrateIndex];
    int rate = rates[rateIndex];
    if (version == 2) rate /= 2;
    if (version == 0) rate /= 4;
    const int padding = (p[2] >> 1) & 1;
    // With version 3, 128 kbps and 44100 Hz, 144 × 128000 / 44100 gives 417, or 418 with padding.
    // Versions 2 and 2.5 carry half the samples per frame, hence 72.
    return (version == 3 ? 144 : 72) * kbps * 1000 / rate + padding;
}

PlazaMediaCheck checkMp3(const uchar* d, qsizetype size) {
    qsizetype at = 0;
    if (size >= 10 && d[0] == 'I' && d[1] == 'D' && d[2] == '3') {
        // An ID3v2 tag: its size is four seven-bit bytes, plus a footer when flagged.
        if ((d[6] | d[7] | d[8] | d[9]) & 0x80) return refusedWith(QStringLiteral("malformed ID3 tag"));
        // Size bytes 0, 0, 2, 1 mean 2 × 128 + 1 = 257, so audio is expected at 267, or at 277
        // with a footer. A tag reaching past the end leaves a negative remainder, refused below.
        const qsizetype tag = qsizetype(d[6]) << 21 | qsizetype(d[7]) << 14 | qsizetype(d[8]) << 7 | d[9];
        at = 10 + tag + ((d[5] & 0x10) ? 10 : 0);
    }
    // Two frames in a row, so a stray sync word is not taken for audio.
    if (size - at < 4) return refusedWith(QStringLiteral("no MPEG audio frame"));
    const int first = mp3FrameLength(d + at);
    if (first < 4) return refusedWith(QStringLiteral("not MPEG audio layer III"));
    const qsizetype next = at + first;
    // The second header is tested only when its four bytes are present, so a file ending with its
    // first frame passes.
    if (next + 4 <= size && mp3FrameLength(d + next) < 4) return refusedWith(QStringLiteral("not MPEG audio layer III"));
    PlazaMediaCheck out;
    out.accepted = true;
    out.audio = true;
    return out;
}

}  // namespace

// MP4 is tried first for both uses, and chat video stops there. MP3 comes last because it has no
// fixed signature to test. The size tests must precede the slices, which require the range to
// exist.
PlazaMediaCheck plazaCheckMedia(const QByteArray& bytes, PlazaMediaUse use) {
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size >= 8 && QByteArrayView(bytes).sliced(4, 4) == "ftyp") return Mp4Reader(bytes, use).run();
    if (use == PlazaMediaUse::chatVideo) return refusedWith(QStringLiteral("not an MP4 file"));
    if (size >= 12 && QByteArrayView(bytes).first(4) == "RIFF" && QByteArrayView(bytes).sliced(8, 4) == "WAVE")
        return checkWav(d, size);
    return checkMp3(d, size);
}
