#include "records/text_rules.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <limits>

namespace {

// Text whose every unit is below U+0300 and holds no CR LF pair has one grapheme per unit
// (combining marks, joiners, variation selectors, surrogates and Hangul jamo all lie above).
bool simple(QStringView text) {
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x300) return false;
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') return false;
    }
    return true;
}

// The position after the first `count` graphemes, or the text's end.
qsizetype boundaryAfter(QStringView text, qsizetype count) {
    if (count <= 0) return 0;
    if (simple(text)) return std::min(count, text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype pos = 0;
    for (qsizetype seen = 0; seen < count; ++seen) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) return text.size();
        pos = next;
    }
    return pos;
}

}  // namespace

qsizetype plazaGraphemeCount(QStringView text, qsizetype limit) {
    if (text.isEmpty() || limit <= 0) return 0;
    if (simple(text)) return std::min(limit, text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (count < limit && finder.toNextBoundary() > 0) ++count;
    return count;
}

qsizetype plazaGraphemeCount(QStringView text) {
    return plazaGraphemeCount(text, std::numeric_limits<qsizetype>::max());
}

QString plazaFirstGraphemes(const QString& text, qsizetype count) {
    const qsizetype end = boundaryAfter(text, count);
    return end >= text.size() ? text : text.left(end);
}

QString plazaStoredText(const QString& text) {
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(u'\r', u'\n');
    QStringList lines = unified.split(u'\n');
    for (QString& line : lines) {
        qsizetype e = line.size();
        while (e > 0 && line[e - 1].isSpace()) --e;
        line.truncate(e);
    }
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines.join(u'\n');
}
