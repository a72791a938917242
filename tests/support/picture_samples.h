// Pictures whose cost is not in their header, for the tests of the decoders' limits.
#pragma once

#include <QByteArray>

// A progressive JPEG of `side` × `side` whose smallest AC scan is repeated `extra` times before
// its end: inside every size budget, it costs its decoder one pass over the picture per scan.
QByteArray manyScansJpeg(int side, int extra);
// The JPEG with `inserted` put right before the marker of its first scan.
QByteArray insertedBeforeFirstScan(const QByteArray& jpeg, const QByteArray& inserted);
// A 100 × 100 PNG whose one IDAT holds the rows and then `zeros` bytes more, all compressed.
QByteArray inflatingPastPng(int zeros);
// A PNG of `side` × `side` of noise (slow to decode, every byte counts).
QByteArray noisePng(int side);
