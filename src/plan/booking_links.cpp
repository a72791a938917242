/*
 * Reads the stored "key=link" text into a map and writes it back with one entry changed. saving
 * builds its map with parse, so lines that parse skips are gone from the new text as well. Nothing
 * here keeps state or stores the result.
 */
#include "plan/booking_links.h"

#include "plan/schedule_text.h"

#include <QStringList>
#include <algorithm>

namespace PlazaBookingLinks {

QMap<QString, QString> parse(const QString& stored) {
    QMap<QString, QString> links;
    const QStringList lines = stored.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        qsizetype start = 0;
        while (start < line.size() && line.at(start) == QLatin1Char('='))
            ++start;
        const qsizetype equals = line.indexOf(QLatin1Char('='), start);
        if (equals < 0)
            continue;
        const QString key = line.mid(start, equals - start);
        // The link runs to the end of the line, so an "=" inside it survives: "intro=a?x=1" gives
        // the key "intro" and the link "a?x=1".
        const QString link = line.mid(equals + 1);
        if (key.isEmpty() || link.isEmpty())
            continue;
        links.insert(key, link);
    }
    return links;
}

std::optional<QString> saving(const QString& link, const QString& key, const QString& stored) {
    const QString trimmed = link.trimmed();
    QMap<QString, QString> links = parse(stored);
    if (trimmed.isEmpty()) {
        links.remove(key);
    } else {
        // A line feed inside a link would break it into two lines at the next parse.
        if (trimmed.contains(QLatin1Char('\n')) || !PlazaScheduleText::safeLink(trimmed))
            return std::nullopt;
        links.insert(key, trimmed);
    }
    QStringList lines;
    lines.reserve(links.size());
    for (auto it = links.cbegin(); it != links.cend(); ++it)
        lines.append(it.key() + QLatin1Char('=') + it.value());
    // Ascending by code point of the whole line (UTF-16 order differs above the BMP).
    std::sort(lines.begin(), lines.end(),
              [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return lines.join(QLatin1Char('\n'));
}

}  // namespace PlazaBookingLinks
