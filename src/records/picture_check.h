// What a picture from someone else (a mail, a chat message) may cost before and while it is
// decoded. The header's size is checked by the decoders' callers; what a header does not say is
// checked here: the bytes' structure before anything is decoded (a JPEG with more scans than any
// encoder writes, a PNG whose compressed image data is more than its rows can need), and the
// decode itself, through a device that stops it once it has used its share of the CPU or is no
// longer wanted. Pure Qt Core, no image plug-in.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>

// A progressive JPEG pays for every scan over the whole picture; encoders write about ten, and
// the guidance for untrusted input is a few hundred at most.
inline constexpr int kPlazaMaxJpegScans = 256;
// The processor time one picture's decode may take on its thread.
inline constexpr std::chrono::milliseconds kPlazaPictureDecodeBudget{1000};

// The scans (start-of-scan segments) of a JPEG, counted from its markers without decoding and
// found as the decoder finds them: after the start of image (FF D8, whatever follows), bytes
// other than FF, FF 00 pairs and the fill FFs before a marker code are skipped, and a segment
// whose length is under two takes only its two length bytes. -1 when the bytes are no JPEG.
int plazaJpegScanCount(const QByteArray& bytes);
// The bytes of a PNG's compressed image data (its IDAT chunks) and the most its rows can need
// once inflated (the filter byte of every row included, the seven passes of an interlaced
// picture counted); both -1 when the bytes are no PNG with a readable header.
struct PlazaPngData {
    qint64 compressed = -1;
    qint64 rowsNeed = -1;
};
PlazaPngData plazaPngData(const QByteArray& bytes);
// Why a picture's bytes are refused before decoding; empty when they may be decoded.
QString plazaPictureRefusal(const QByteArray& bytes);

// A read-only device over a picture's bytes for an image reader that makes every read fail once
// the decode reading it has used `budget` of its thread's processor time, or once `cancel` is
// set: the decoder then stops at its next read. It is no QBuffer on purpose: a reader that knows
// a QBuffer (the JPEG reader does) takes its bytes straight from the buffer's array and never
// reads through it. Unbuffered, so every read the decoder makes is one read here. Make it on the
// thread that decodes.
class PlazaGuardedPictureDevice : public QIODevice {
public:
    using Cancel = std::shared_ptr<const std::atomic<bool>>;
    PlazaGuardedPictureDevice(const QByteArray& bytes, std::chrono::nanoseconds budget, Cancel cancel);
    // Read-only and unbuffered whatever else `mode` asks.
    bool open(OpenMode mode) override;
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    // Whether a read was refused (over budget or cancelled): what was decoded is not the picture.
    bool stopped() const { return m_stopped; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    std::chrono::nanoseconds m_budget;
    std::chrono::nanoseconds m_started;
    Cancel m_cancel;
    bool m_stopped = false;
};

// This thread's processor time so far.
std::chrono::nanoseconds plazaThreadCpuTime();
