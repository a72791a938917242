// Counting the characters a user sees: grapheme clusters ("é" written as e + accent is one,
// so is a flag or a family emoji), not UTF-16 units. Every length limit of the client counts
// with these.
#pragma once

#include <QString>
#include <QStringView>

// How many graphemes `text` holds.
qsizetype plazaGraphemeCount(QStringView text);
// The same, but stops counting at `limit` (for "at least n" checks on long texts).
qsizetype plazaGraphemeCount(QStringView text, qsizetype limit);
// The first `count` graphemes of `text` (all of it when it is shorter).
QString plazaFirstGraphemes(const QString& text, qsizetype count);
// Text as the service stores a message, draft or note, for comparing what was sent with what a
// read shows: line ends unified, blanks at the ends of lines and blank lines at the end dropped.
QString plazaStoredText(const QString& text);
