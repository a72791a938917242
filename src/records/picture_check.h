// What a picture from someone else (a mail, a chat message) may cost before and while it is
// decoded. The header's size is checked by the decoders' callers; what a header does not say is
// checked here: the bytes' structure before anything is decoded (a JPEG with more scans than any
// encoder writes, a PNG whose compressed image data is more than its rows can need), and the
// decode itself, through a device that stops it once it has used its share of the CPU or is no
// longer wanted. Pure Qt Core, no image plug-in.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>

// A progressive JPEG pays for every scan over the whole picture; encoders write about ten, and
// the guidance for untrusted input is a few hundred at most.
inline constexpr int kPlazaMaxJpegScans = 256;
// The processor time one picture's decode may take on its thread.
inline constexpr std::chrono::milliseconds kPlazaPictureDecodeBudget{1000};

// The scans (start-of-scan segments) of a JPEG, counted from its markers without decoding;
// -1 when the bytes are no JPEG or its segments run past the end before the first scan.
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

// A read-only buffer for an image reader that makes every read fail once the decode reading it
// has used `budget` of its thread's processor time, or once `cancel` is set: the decoder then
// stops at its next read. Make it on the thread that decodes.
class PlazaGuardedPictureBuffer : public QBuffer {
public:
    using Cancel = std::shared_ptr<const std::atomic<bool>>;
    PlazaGuardedPictureBuffer(const QByteArray& bytes, std::chrono::nanoseconds budget, Cancel cancel);
    // Whether a read was refused (over budget or cancelled): what was decoded is not the picture.
    bool stopped() const { return m_stopped; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    std::chrono::nanoseconds m_budget;
    std::chrono::nanoseconds m_started;
    Cancel m_cancel;
    bool m_stopped = false;
};

// This thread's processor time so far.
std::chrono::nanoseconds plazaThreadCpuTime();
