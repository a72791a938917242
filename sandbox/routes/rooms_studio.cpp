/*
 * Builds the sample content of one chat room: its record, its files and a long message history,
 * each returned as JSON. The files are made in memory: images are computed pixel by pixel, the PDF
 * and MP4 are assembled byte by byte, and the GIF is read from a JSON catalogue on disk. For the
 * video, bits are packed into H.264 units, which are then wrapped in nested container boxes.
 * messages() calls files() to describe its attachments, so the attachment ids in both must match.
 * The history comes from one generator with a constant seed, so the order of its draws is part of
 * the result.
 */
#include "routes/rooms_studio.h"

#include "core/generate.h"
#include "core/build_paths.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QTimeZone>
#include <QtEndian>
#include <utility>

namespace {

// Both strings are later read with fromLatin1, so ids and names here must stay within Latin-1; a
// UTF-8 name with other characters would come out garbled.
struct Person {
    const char* id;
    const char* name;
};
constexpr Person kPeople[] = {{"u-1", "Maren Halvorn"}, {"u-2", "Tobias Lindqvist"}, {"u-3", "Priya Raman"},
                              {"u-4", "Daniel Okafor"}, {"u-7", "Aiko Tanaka"},      {"u-8", "Luis Herrera"}};
// Besides plain sentences, the set holds markup that should stay literal text, line breaks and
// non-ASCII characters. The strings are UTF-8 and are decoded with fromUtf8. Changing the number
// of entries changes which line each random draw selects.
const char* const kLines[] = {
    "Pushed the new onboarding copy to the shared folder.",
    "Can someone look at the pricing page before lunch?",
    "The client loved the second direction 🎉",
    "Moving the review to Thursday, same time.",
    "Reminder: timesheets are due on Friday.",
    "I left comments on the storyboard — mostly small things.",
    "Does anyone have the font licence for the brochure?",
    "Photos from the shoot are up.",
    "Heads-up: the printer on 2 is jammed again.",
    "Great work on the launch deck, everyone.",
    "Quick sync at 3? Ten minutes.",
    "Draft contract is ready for a first read.",
    "<b>Not bold</b> & not a link: <a href=x>x</a>",
    "Line one\nLine two\nLine three",
};
const char* const kQuill[] = {
    "Summary of today: 3 proposals sent, 2 meetings booked, 1 invoice overdue.",
    "I drafted replies for the two open support requests. Review them in Conversations.",
    "Reminder: the Halvorn proposal expires tomorrow.",
};

// Encodes into memory: the buffer writes straight into `out`, so nothing has to be copied back
// before returning. A quality of -1 selects the format's default setting.
QByteArray encodeImage(const QImage& img, const char* format, int quality = -1) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format, quality);
    return out;
}

// The pixels are written directly (no QPainter): the sandbox runs under a plain
// QCoreApplication, where a painter has no fonts or GUI state to start from.
QRgb blend(QRgb under, QRgb over, int alpha) {
    // Weighted average in integers: alpha 0 gives `u`, 255 gives `o`. With u = 100, o = 255 and
    // alpha = 70 the result is (100 * 185 + 255 * 70) / 255 = 142, rounded down.
    auto mix = [alpha](int u, int o) { return (u * (255 - alpha) + o * alpha) / 255; };
    return qRgb(mix(qRed(under), qRed(over)), mix(qGreen(under), qGreen(over)), mix(qBlue(under), qBlue(over)));
}

// Compares squared distances, which avoids a square root; points exactly on the rim count as
// inside. The 64-bit products keep large coordinates from overflowing.
bool inCircle(int x, int y, int cx, int cy, int r) {
    const qint64 dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= qint64(r) * r;
}

// A diagonal gradient from `a` to `b` with a row of light discs (their number from `label`).
QImage picture(int w, int h, QColor a, QColor b, const QString& label) {
    QImage img(w, h, QImage::Format_RGB32);
    // Gives 3 to 5 discs. The same label gives the same number, so a picture doesn't change
    // between calls.
    const int n = 3 + int(qHash(label) % 3);
    const int r = h / 6;
    // The largest x + y is w + h - 2, so dividing by this makes the gradient end exactly at 255 in
    // the bottom right corner: 778 for 480 x 300. The lower bound of 1 avoids a division by zero
    // for a single pixel.
    const int span = std::max(1, w + h - 2);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int t = (x + y) * 255 / span;
            QRgb px = blend(a.rgb(), b.rgb(), t);
            // Disc centres divide the width evenly: 120, 240 and 360 for three discs at width 480.
            // Where discs overlap, the white is blended in once per disc, so the shared area is
            // lighter.
            for (int i = 0; i < n; ++i)
                if (inCircle(x, y, w * (i + 1) / (n + 1), h / 2, r)) px = blend(px, qRgb(255, 255, 255), 70);
            line[x] = px;
        }
    }
    return img;
}

QByteArray pdf() {
    // A one-page PDF written by hand (offsets computed), showing one line of text.
    const QByteArray content = "BT /F1 24 Tf 72 720 Td (Studio brief - spring campaign) Tj ET";
    // An object's number is its position here plus one, and the "n 0 R" references rely on that.
    // Inserting or moving an entry means renumbering them, and /Root in the trailer as well.
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset is taken before the object is appended, so it points at the object's first
        // byte. The first one is 9, the length of the header line.
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // The count includes object 0, the head of the free list, which is why it is one more than the
    // number of objects written.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Cross-reference entries have a fixed width of 20 bytes: ten digits, five digits, the letter,
    // the separators and a two-byte ending. The space before the newline is part of that ending
    // and must stay. Offset 9 becomes "0000000009 00000 n".
    for (qsizetype o : offsets) out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray animatedGif() {
    // The sandbox GIF catalogue's first (animated) preview.
    QFile f(plazaSandboxDataDir() + QStringLiteral("/gifs.json"));
    // A file that can't be opened, unreadable JSON and an empty list all lead to an empty array.
    // The caller then still lists the GIF, with no data and size 0.
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QJsonArray gifs = QJsonDocument::fromJson(f.readAll()).object().value("gifs").toArray();
    return gifs.isEmpty() ? QByteArray() : QByteArray::fromBase64(gifs.first().toObject().value("preview").toString().toLatin1());
}

// ---- a minimal ISO media file writer (one Motion JPEG video track)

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
// The size field counts its own four bytes and the four of the type, hence the 8. Exactly four
// characters are read from `type`, so shorter names need padding, as in "url ".
QByteArray box(const char* type, const QByteArray& body) { return u32(quint32(8 + body.size())) + QByteArray(type, 4) + body; }
// Puts one word ahead of the body: the version in the top byte, the flags in the lower three. With
// an empty body the box is 12 bytes long.
QByteArray fullBox(const char* type, quint32 versionFlags, const QByteArray& body) { return box(type, u32(versionFlags) + body); }
// The identity transform. The first two columns are 16.16 fixed point, where 0x00010000 is 1.0;
// the last column is 2.30, where 1.0 is 0x40000000.
QByteArray matrix() {
    return u32(0x00010000) + u32(0) + u32(0) + u32(0) + u32(0x00010000) + u32(0) + u32(0) + u32(0) + u32(0x40000000);
}

}  // namespace

namespace {

// Bits of an H.264 parameter set or slice, most significant first.
class BitWriter {
public:
    void bits(quint32 value, int count) {
        for (int i = count - 1; i >= 0; --i) bit((value >> i) & 1);
    }
    // Shifts the bit in from the right, so the first bit written ends up highest in its byte. The
    // byte moves to the output as soon as it has eight bits.
    void bit(int b) {
        m_cur = quint8(m_cur << 1 | (b & 1));
        if (++m_n == 8) flush();
    }
    // Writes v + 1 in binary, preceded by one zero fewer than it has digits. For 25, 26 is 11010,
    // so the output is 0000 11010. For 0 there are no leading zeros and the output is a single 1.
    void ue(quint32 v) {  // Exp-Golomb
        const quint32 x = v + 1;
        int len = 0;
        while ((x >> len) > 1) ++len;
        bits(0, len);
        bits(x, len + 1);
    }
    // Maps signed values to unsigned codes in the order 0, 1, -1, 2, -2, so that small magnitudes
    // stay short: 1 becomes 1, -1 becomes 2, 2 becomes 3.
    void se(qint32 v) { ue(v <= 0 ? quint32(-2 * v) : quint32(2 * v - 1)); }
    void align() {
        while (m_n != 0) bit(0);
    }
    // Ends a unit with a 1 bit and zeros up to the byte boundary. When the writer is already
    // aligned, this adds a whole 0x80 byte.
    void trailing() {
        bit(1);
        align();
    }
    void byte(quint8 b) { bits(b, 8); }
    // Hands over the finished bytes and leaves the writer empty for the next unit. Bits of an
    // incomplete byte are not included and would run into the next unit, so call trailing() or
    // align() first.
    QByteArray take() { return std::exchange(m_out, {}); }

private:
    void flush() {
        m_out.append(char(m_cur));
        m_cur = 0;
        m_n = 0;
    }
    QByteArray m_out;
    quint8 m_cur = 0;
    int m_n = 0;
};

// A NAL unit: its header byte, then the payload with emulation prevention bytes.
QByteArray nal(int refIdc, int type, const QByteArray& rbsp) {
    // The reference level goes in bits 5 and 6, the unit type in the low five: 3 and 7 give 0x67.
    QByteArray out(1, char(refIdc << 5 | type));
    int zeros = 0;
    for (char c : rbsp) {
        const auto b = quint8(c);
        // Two zero bytes followed by 0 to 3 could be taken for a start code or a reserved pattern,
        // so a 3 is put between them: 00 00 01 becomes 00 00 03 01. The count restarts after the
        // insertion, and the current byte is then counted afresh.
        if (zeros >= 2 && b <= 3) {
            out.append(char(3));
            zeros = 0;
        }
        out.append(c);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

}  // namespace

QByteArray PlazaSandboxStudio::mp4(int frames, int width, int height, int rotation) {
    // H.264 constrained baseline, every frame an IDR picture of uncompressed (I_PCM)
    // macroblocks: a valid stream any H.264 decoder plays, written without an encoder.
    width = std::max(16, width / 16 * 16);
    // Both sides are rounded down to whole macroblocks of 16 pixels, with at least one. No
    // cropping is signalled, so the coded size must be the shown size; 150 would become 144.
    height = std::max(16, height / 16 * 16);
    const int mbW = width / 16, mbH = height / 16;
    BitWriter w;
    w.byte(66);    // profile: baseline
    w.byte(0xc0);  // constraint sets 0 and 1: constrained baseline
    w.byte(30);    // level 3
    w.ue(0);       // seq_parameter_set_id
    w.ue(0);       // log2_max_frame_num_minus4
    // Type 2 makes output order follow decoding order and needs no order fields in the slice
    // headers below.
    w.ue(2);       // pic_order_cnt_type
    w.ue(1);       // max_num_ref_frames
    w.bit(0);      // gaps_in_frame_num_value_allowed_flag
    w.ue(quint32(mbW - 1));
    w.ue(quint32(mbH - 1));
    w.bit(1);  // frame_mbs_only_flag
    w.bit(1);  // direct_8x8_inference_flag
    w.bit(0);  // frame_cropping_flag
    w.bit(0);  // vui_parameters_present_flag
    w.trailing();
    const QByteArray sps = nal(3, 7, w.take());
    w.ue(0);     // pic_parameter_set_id
    w.ue(0);     // seq_parameter_set_id
    w.bit(0);    // entropy_coding_mode_flag: CAVLC
    w.bit(0);    // bottom_field_pic_order_in_frame_present_flag
    w.ue(0);     // num_slice_groups_minus1
    w.ue(0);     // num_ref_idx_l0_default_active_minus1
    w.ue(0);     // num_ref_idx_l1_default_active_minus1
    w.bit(0);    // weighted_pred_flag
    w.bits(0, 2);  // weighted_bipred_idc
    w.se(0);     // pic_init_qp_minus26
    w.se(0);     // pic_init_qs_minus26
    w.se(0);     // chroma_qp_index_offset
    // Makes each slice header carry the deblocking field written below; the two must change
    // together.
    w.bit(1);    // deblocking_filter_control_present_flag
    w.bit(0);    // constrained_intra_pred_flag
    w.bit(0);    // redundant_pic_cnt_present_flag
    w.trailing();
    const QByteArray pps = nal(3, 8, w.take());

    constexpr quint32 timescale = 1000;
    constexpr quint32 frameTime = 100;  // 10 frames a second
    QList<QByteArray> samples;
    for (int i = 0; i < frames; ++i) {
        // A disc moving left to right over a dark ground (luma and chroma in video range).
        const int r = height / 6;
        // The disc's edge touches the left side in the first frame and the right side in the last.
        // At 256 x 144 with 20 frames, r is 24 and the centre runs from 24 to 232. The lower bound
        // of 1 covers a single frame.
        const int cx = r + (width - 2 * r) * i / std::max(1, frames - 1);
        w.ue(0);  // first_mb_in_slice
        w.ue(7);  // slice_type: I, all slices
        w.ue(0);  // pic_parameter_set_id
        // The width of four bits follows from log2_max_frame_num_minus4 being 0 in the sequence
        // parameter set. The value stays 0 because each picture is an IDR picture.
        w.bits(0, 4);  // frame_num
        // Two IDR pictures in a row must have different ids, so this alternates between 0 and 1.
        w.ue(quint32(i & 1));  // idr_pic_id
        w.bit(0);  // no_output_of_prior_pics_flag
        w.bit(0);  // long_term_reference_flag
        w.se(0);   // slice_qp_delta
        // Value 1 turns the filter off, so no filter offsets follow in the header and the raw
        // samples are shown unchanged.
        w.ue(1);   // disable_deblocking_filter_idc
        for (int my = 0; my < mbH; ++my)
            for (int mx = 0; mx < mbW; ++mx) {
                w.ue(25);  // mb_type: I_PCM
                // Raw samples start on a byte boundary, and the zero bits go between the type and
                // the samples. Each macroblock then holds 256 luma and 2 x 64 chroma bytes, 384 in
                // total, and ends aligned.
                w.align();
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 16; ++x)
                        w.byte(inCircle(mx * 16 + x, my * 16 + y, cx, height / 2, r) ? 170 : 40);
                for (int plane = 0; plane < 2; ++plane)
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x) {
                            // Chroma has half the resolution in both directions, so each sample is
                            // tested at the top left luma pixel of the 2 x 2 block it covers.
                            // Outside the disc, 128 is neutral grey.
                            const bool in = inCircle(mx * 16 + 2 * x, my * 16 + 2 * y, cx, height / 2, r);
                            w.byte(in ? (plane == 0 ? 80 : 200) : 128);
                        }
            }
        w.trailing();
        const QByteArray slice = nal(3, 5, w.take());
        // Units in the container are preceded by a four-byte length instead of a start code. The
        // length is taken after emulation prevention, so it counts the inserted bytes.
        samples.append(u32(quint32(slice.size())) + slice);
    }
    // Movie and media headers share one timescale, so the same number is right in both: 20 frames
    // give 2000 units, or two seconds.
    const quint32 duration = quint32(frames) * frameTime;
    const QByteArray ftyp = box("ftyp", QByteArray("isom") + u32(0x200) + QByteArray("isomiso2avc1mp41"));
    QByteArray mdatBody;
    for (const QByteArray& s : samples) mdatBody += s;

    // The track header's matrix turns the picture clockwise by `rotation` degrees.
    auto fixed = [](int v) { return u32(quint32(qint32(v) * 0x10000)); };
    // Only 90, 180 and 270 select a turn; other values leave the matrix unrotated. Working with
    // whole numbers makes the fixed-point terms exact.
    const int cosA = rotation == 90 || rotation == 270 ? 0 : rotation == 180 ? -1 : 1;
    const int sinA = rotation == 90 ? 1 : rotation == 270 ? -1 : 0;
    const QByteArray trackMatrix =
        fixed(cosA) + fixed(sinA) + u32(0) + fixed(-sinA) + fixed(cosA) + u32(0) + u32(0) + u32(0) + u32(0x40000000);
    const QByteArray mvhd = fullBox("mvhd", 0, u32(0) + u32(0) + u32(timescale) + u32(duration) + u32(0x00010000) + u16(0x0100) +
                                                    QByteArray(10, '\0') + matrix() + QByteArray(24, '\0') + u32(2));
    const int shownW = rotation % 180 == 0 ? width : height, shownH = rotation % 180 == 0 ? height : width;
    const QByteArray tkhd = fullBox("tkhd", 3, u32(0) + u32(0) + u32(1) + u32(0) + u32(duration) + QByteArray(8, '\0') + u16(0) +
                                                   u16(0) + u16(0) + u16(0) + trackMatrix + u32(quint32(shownW) << 16) +
                                                   u32(quint32(shownH) << 16));
    const QByteArray mdhd = fullBox("mdhd", 0, u32(0) + u32(0) + u32(timescale) + u32(duration) + u16(0x55c4) + u16(0));
    // The length 13 takes in the terminating zero of the 12-character name, which the box needs.
    const QByteArray hdlr = fullBox("hdlr", 0, u32(0) + QByteArray("vide") + QByteArray(12, '\0') + QByteArray("VideoHandler", 13));
    const QByteArray vmhd = fullBox("vmhd", 1, QByteArray(8, '\0'));
    // Flag 1 on the "url " entry says that the media data is in this same file, so no location
    // follows.
    const QByteArray dinf = box("dinf", fullBox("dref", 0, u32(1) + fullBox("url ", 1, QByteArray())));
    // Repeats the profile, constraint and level bytes of the sequence parameter set (66, 0xc0,
    // 30), so a change there must be made here too. The low bits of 0xff announce four-byte unit
    // lengths, matching the samples, and 0xe1 announces one sequence parameter set.
    const QByteArray avcC = box("avcC", QByteArray("\x01\x42\xc0\x1e\xff\xe1", 6) + u16(quint16(sps.size())) + sps +
                                            QByteArray(1, '\x01') + u16(quint16(pps.size())) + pps);
    QByteArray entry = QByteArray(6, '\0') + u16(1) + QByteArray(16, '\0') + u16(quint16(width)) + u16(quint16(height)) +
                       u32(0x00480000) + u32(0x00480000) + u32(0) + u16(1) + QByteArray(32, '\0') + u16(0x18) + u16(0xffff) + avcC;
    const QByteArray stsd = fullBox("stsd", 0, u32(1) + box("avc1", entry));
    // One run covers the whole track, since the frames have equal length. No sync sample table is
    // written, which means that every sample can be a starting point; that holds as long as each
    // frame is an IDR picture.
    const QByteArray stts = fullBox("stts", 0, u32(1) + u32(quint32(frames)) + u32(frameTime));
    const QByteArray stsc = fullBox("stsc", 0, u32(1) + u32(1) + u32(quint32(frames)) + u32(1));
    // The leading 0 says that sizes vary and that a table with one entry per frame follows.
    QByteArray sizes = u32(0) + u32(quint32(frames));
    for (const QByteArray& s : samples) sizes += u32(quint32(s.size()));
    const QByteArray stsz = fullBox("stsz", 0, sizes);
    // One chunk: its offset is known once the moov size is.
    auto moovWith = [&](quint32 chunkOffset) {
        const QByteArray stco = fullBox("stco", 0, u32(1) + u32(chunkOffset));
        const QByteArray stbl = box("stbl", stsd + stts + stsc + stsz + stco);
        const QByteArray minf = box("minf", vmhd + dinf + stbl);
        const QByteArray mdia = box("mdia", mdhd + hdlr + minf);
        return box("moov", mvhd + box("trak", tkhd + mdia));
    };
    // A first pass with offset 0 measures the box. The offset is a fixed four-byte field, so the
    // second pass has the same size and the result stays valid. The final 8 skips the header of
    // the media data box, so the offset lands on the first sample's length.
    const qsizetype moovSize = moovWith(0).size();
    const QByteArray moov = moovWith(quint32(ftyp.size() + moovSize + 8));
    return ftyp + moov + box("mdat", mdatBody);
}

QJsonObject PlazaSandboxStudio::room() {
    QJsonArray members;
    for (const Person& p : kPeople) members.append(QString::fromLatin1(p.id));
    return QJsonObject{{"id", kRoom}, {"name", kRoom}, {"kind", "channel"}, {"created_by", "u-3"},
                       {"private", false}, {"archived", false}, {"members", members}};
}

// Keys are the attachment ids that messages() looks up. The bytes are stored as Base64 because
// JSON strings can't hold raw binary.
QJsonObject PlazaSandboxStudio::files() {
    auto file = [](const QString& name, const QString& type, const QByteArray& data) {
        return QJsonObject{{"name", name}, {"media_type", type}, {"data", QString::fromLatin1(data.toBase64())}};
    };
    return QJsonObject{
        {"studio-f-png", file(QStringLiteral("moodboard.png"), QStringLiteral("image/png"),
                              encodeImage(picture(480, 300, QColor(72, 99, 214), QColor(160, 90, 220), QStringLiteral("Moodboard")), "PNG"))},
        {"studio-f-jpeg", file(QStringLiteral("shoot-041.jpg"), QStringLiteral("image/jpeg"),
                               encodeImage(picture(640, 427, QColor(230, 140, 60), QColor(200, 60, 90), QStringLiteral("Shoot 041")), "JPEG", 85))},
        {"studio-f-gif", file(QStringLiteral("cat-typing.gif"), QStringLiteral("image/gif"), animatedGif())},
        {"studio-f-mp4", file(QStringLiteral("teaser.mp4"), QStringLiteral("video/mp4"), mp4(20, 256, 144))},
        {"studio-f-pdf", file(QStringLiteral("brief.pdf"), QStringLiteral("application/pdf"), pdf())},
    };
}

QJsonArray PlazaSandboxStudio::messages() {
    PlazaSandboxRandom rnd(0x57ad10);
    const QJsonObject bytes = files();
    // Copies the name and type but not the data. The size is that of the decoded bytes, as the
    // Base64 text is about a third longer.
    auto attachment = [&](const QString& id) {
        const QJsonObject f = bytes.value(id).toObject();
        return QJsonObject{{"id", id}, {"name", f.value("name")}, {"media_type", f.value("media_type")},
                           {"size", QByteArray::fromBase64(f.value("data").toString().toLatin1()).size()}};
    };
    const QStringList attachmentAt{QStringLiteral("studio-f-png"), QStringLiteral("studio-f-jpeg"), QStringLiteral("studio-f-gif"),
                                   QStringLiteral("studio-f-mp4"), QStringLiteral("studio-f-pdf")};
    constexpr int count = 320;
    QDateTime at(QDate(2026, 12, 1), QTime(8, 30), QTimeZone::utc());
    QJsonArray out;
    qint64 seq = 0;
    for (int i = 1; i <= count; ++i) {
        // About 25 messages a working day, with a day break between days.
        at = at.addSecs(60 * (5 + rnd.below(20)));
        if (at.time().hour() >= 18) at = QDateTime(at.date().addDays(1), QTime(8, 30 + int(rnd.below(20))), QTimeZone::utc());
        // Drawn even when the bot is the author, which keeps this draw in every round. Indexing
        // relies on below(n) staying under n.
        const Person& who = kPeople[rnd.below(std::size(kPeople))];
        const bool quill = i % 37 == 0;
        QString when;
        switch (i % 3) {
        case 0: when = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")); break;
        // The same instant written in Central European time.
        case 1: when = at.toOffsetFromUtc(3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("+01:00"); break;
        // `at` holds whole seconds, so the milliseconds are invented and zero-padded: 7 becomes
        // ".007Z". With three notations in use, comparing the strings doesn't give time order;
        // `seq` does.
        default: when = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral(".%1Z").arg(rnd.below(1000), 3, 10, QLatin1Char('0')); break;
        }
        QJsonObject m{{"id", QStringLiteral("studio-m%1").arg(i)},
                      {"user_id", quill ? QStringLiteral("quill") : QString::fromLatin1(who.id)},
                      {"author", quill ? QStringLiteral("Quill") : QString::fromLatin1(who.name)},
                      {"body", QString::fromUtf8(quill ? kQuill[rnd.below(std::size(kQuill))] : kLines[rnd.below(std::size(kLines))])},
                      {"created_at", when},
                      {"seq", ++seq},
                      {"reply_count", 0},
                      {"attachments", QJsonArray()},
                      {"version", 1}};
        // The newest messages carry one attachment of each kind, so they show on the first page.
        const int fromEnd = count - i;
        // Passes for distances 4, 8, 12, 16 and 20, which the division below maps to indexes 0 to
        // 4. Message 316 gets the PNG and message 300 the PDF.
        if (fromEnd >= 3 && fromEnd < 3 + 5 * 4 && fromEnd % 4 == 0) {
            const QString id = attachmentAt.at((fromEnd - 3) / 4);
            m.insert("attachments", QJsonArray{attachment(id)});
            m.insert("body", QStringLiteral("Here is the %1.").arg(attachment(id).value("name").toString()));
        }
        if (rnd.below(7) == 0) {
            m.insert("reactions", QJsonArray{QJsonObject{{"emoji", QStringLiteral("👍")}, {"count", 1 + int(rnd.below(4))}, {"mine", rnd.below(2) == 0}},
                                             QJsonObject{{"emoji", QStringLiteral("🎉")}, {"count", 1}, {"mine", false}}});
        }
        // The key is left out otherwise, so readers must take a missing key as not saved.
        if (i % 29 == 0) m.insert("saved", true);
        // A deleted message keeps its place, id and `seq` but loses its text.
        if (i % 41 == 0 && !quill) {
            m.insert("body", QString());
            m.insert("deleted_at", at.addSecs(120).toString(Qt::ISODateWithMs));
        }
        out.append(m);
        // Threads: every 23rd message gets a few replies.
        if (i % 23 == 0 && !m.contains("deleted_at")) {
            const int replies = 2 + int(rnd.below(4));
            // The message is already in the array, and toObject() gives a separate value, so the
            // new count takes effect only through the replace below.
            QJsonObject root = out.last().toObject();
            root.insert("reply_count", replies);
            out.replace(out.size() - 1, root);
            for (int r = 1; r <= replies; ++r) {
                const Person& rp = kPeople[rnd.below(std::size(kPeople))];
                // Replies follow their root directly and draw from the same `seq` counter, so
                // after the first thread a message's `seq` is higher than the number in its id. At
                // 30 seconds apart they end before the next top-level message, which is at least
                // five minutes later.
                out.append(QJsonObject{{"id", QStringLiteral("studio-m%1-r%2").arg(i).arg(r)},
                                       {"user_id", QString::fromLatin1(rp.id)},
                                       {"author", QString::fromLatin1(rp.name)},
                                       {"body", QString::fromUtf8(kLines[rnd.below(std::size(kLines))])},
                                       {"created_at", at.addSecs(30 * r).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))},
                                       {"seq", ++seq},
                                       {"reply_count", 0},
                                       {"attachments", QJsonArray()},
                                       {"parent_id", root.value("id")},
                                       {"version", 1}});
            }
        }
    }
    return out;
}
