/*
 * Works out plain values for the chat page from the messages, rooms, people, names and files
 * handed to it; nothing here draws or sends. Row layout compares a message with the one just
 * before it, so callers pass messages in display order with a times list that lines up index by
 * index. Meeting and GIF names are cut down from free text to a limited set of characters and a
 * capped length. Nothing is kept between calls except constant lookup tables.
 */
#include "chat/chat_rules.h"
#include "records/service_time.h"

#include "chat/chat_time.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

QString ChatRules::emojiName(const QString& emoji) {
    // Lookup is by exact code points: the heart matches only with its U+FE0F selector, and a bare
    // U+2764 comes back unchanged.
    static const QHash<QString, QString> names{
        {QString::fromUtf8("\U0001F44D"), QStringLiteral("Thumbs up")},
        {QString::fromUtf8("\u2764\uFE0F"), QStringLiteral("Red heart")},
        {QString::fromUtf8("\U0001F602"), QStringLiteral("Face with tears of joy")},
        {QString::fromUtf8("\U0001F389"), QStringLiteral("Party popper")},
        {QString::fromUtf8("\u2705"), QStringLiteral("Check mark button")},
        {QString::fromUtf8("\U0001F64F"), QStringLiteral("Folded hands")},
        {QString::fromUtf8("\U0001F525"), QStringLiteral("Fire")},
        {QString::fromUtf8("\U0001F440"), QStringLiteral("Eyes")},
    };
    return names.value(emoji, emoji);
}

ChatRowLayout ChatRowLayout::compute(const QList<PlazaMessage>& messages, const QList<std::optional<QDateTime>>& times,
                                     qsizetype i, std::optional<qint64> newFrom) {
    ChatRowLayout out;
    const PlazaMessage& m = messages.at(i);
    out.showsNew = newFrom && *newFrom == m.seq;
    // The first row has no predecessor to compare with, so it opens both a day and a group.
    // Returning here also keeps the i - 1 lookups below in range.
    if (i == 0) {
        out.showsDay = true;
        out.showsHeader = true;
        return out;
    }
    const PlazaMessage& prev = messages.at(i - 1);
    // A deleted message ends its group, so the next one by the same author shows avatar and name
    // again.
    const bool sameAuthor = prev.user_id == m.user_id && !prev.deleted_at;
    const std::optional<QDateTime>& at = times.at(i);
    const std::optional<QDateTime>& before = times.at(i - 1);
    // Without both times neither the day nor the gap can be judged, so no day divider is drawn and
    // grouping falls back to the author alone.
    if (!at || !before) {
        out.showsDay = false;
        out.showsHeader = out.showsNew || !sameAuthor;
        return out;
    }
    // Days are compared in local time, so the divider falls at the reader's midnight rather than
    // at UTC midnight.
    const bool sameDay = at->toLocalTime().date() == before->toLocalTime().date();
    // The gap is measured from the previous message, not from the group's start. A message 299 s
    // later joins the group, one exactly 300 s later starts a new one, and a steady chat can stay
    // in one group for hours.
    const bool close = sameAuthor && before->msecsTo(*at) < 300 * 1000;
    out.showsDay = !sameDay;
    out.showsHeader = out.showsNew || !sameDay || !close;
    return out;
}

namespace ChatRules {

QList<PlazaRoom> filteredRooms(const QList<PlazaRoom>& rooms, const QString& search,
                               const QHash<QString, PlazaMessage>& previews) {
    QList<PlazaRoom> kept;
    // A search also finds rooms marked as not listed; without one, a room with no listed flag
    // counts as listed.
    if (!search.isEmpty()) {
        const QString needle = search.toCaseFolded();
        for (const PlazaRoom& r : rooms)
            if (r.name.toCaseFolded().contains(needle)) kept.append(r);
    } else {
        for (const PlazaRoom& r : rooms)
            if (r.listed.value_or(true)) kept.append(r);
    }
    // One room without a rank is enough to switch the whole list to sorting by time. An empty list
    // counts as ranked and returns at once.
    const bool ranked = std::all_of(kept.begin(), kept.end(), [](const PlazaRoom& r) { return r.list_rank.has_value(); });
    if (ranked) return kept;
    QList<std::optional<QDateTime>> times;
    times.reserve(kept.size());
    for (const PlazaRoom& r : kept) {
        const auto p = previews.constFind(r.id);
        times.append(p == previews.constEnd() ? std::nullopt : plazaReadServiceTime(p->created_at, MessagesTime::forms));
    }
    // Indexes are sorted instead of rooms so that each room stays paired with its time, which is
    // parsed only once.
    QList<qsizetype> order(kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const auto& ta = times[a];
        const auto& tb = times[b];
        if (ta && tb) return *ta > *tb;
        // A dated room goes before an undated one, and two undated rooms compare equal, which
        // gives the sort the consistent order it requires.
        return ta.has_value() && !tb.has_value();
    });
    QList<PlazaRoom> out;
    out.reserve(kept.size());
    for (qsizetype i : order) out.append(kept[i]);
    return out;
}

QList<PlazaChatPerson> offeredPeople(const QList<PlazaChatPerson>& people, const QString& me) {
    QList<PlazaChatPerson> out;
    for (const PlazaChatPerson& p : people)
        if (p.active && (me.isEmpty() || p.id != me)) out.append(p);
    return out;
}

bool showsAgentRow(const QString& search) {
    return search.isEmpty() || QStringLiteral("quill").contains(search.toLower());
}

namespace {

// Keeps only a-z and 0-9 of the first word: "Ana-Li Roy" gives "anali". A first word with none of
// these gives an empty slug, which the caller skips.
QString slug(const QString& name) {
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return {};
    QString out;
    for (const QChar c : words.first().toLower())
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            out.append(c);
    return out;
}

}  // namespace

QString meetingChannelName(const QString& me, const QList<QString>& invited) {
    QStringList slugs;
    for (const QString& name : QList<QString>{me} + invited)
        if (const QString s = slug(name); !s.isEmpty()) slugs.append(s);
    // Sorting makes the name independent of who starts the meeting: "Zoe Park" inviting "Ann Lee"
    // gives "meet-ann-zoe", and so does the reverse.
    std::sort(slugs.begin(), slugs.end());
    return (QStringLiteral("meet-") + slugs.join(QLatin1Char('-'))).left(60);
}

QString meetingFallbackName(const QString& name, qint64 msecsSinceEpoch) {
    // 55 characters, a dash and 4 digits stay within the same limit of 60 as the channel name.
    return name.left(55) + QLatin1Char('-') + QString::number(msecsSinceEpoch).right(4);
}

std::optional<QString> gifQuery(const QString& text) {
    const QString trimmed = text.trimmed();
    if (!trimmed.toLower().startsWith(QLatin1String("/gif"))) return std::nullopt;
    const QString rest = trimmed.mid(4);
    // "/gif cats" gives "cats" and "/gif" alone gives an empty query, but "/gifs" is ordinary
    // text.
    if (!rest.isEmpty() && !rest.at(0).isSpace()) return std::nullopt;
    return rest.trimmed();
}

QString gifFileName(const QString& title) {
    QString kept;
    for (const uint c : title.toUcs4()) {
        const QChar::Category cat = QChar::category(char32_t(c));
        // Combining marks count as part of a word, so accents stored as separate code points
        // survive.
        const bool alnum = (cat >= QChar::Mark_NonSpacing && cat <= QChar::Number_Other) ||
                           (cat >= QChar::Letter_Uppercase && cat <= QChar::Letter_Other);
        if (alnum || c == ' ' || c == '-' || c == '.' || c == '_') kept.append(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1));
    }
    // Trim spaces only (other white space was dropped above).
    qsizetype start = 0, end = kept.size();
    while (start < end && kept.at(start) == QLatin1Char(' ')) ++start;
    while (end > start && kept.at(end - 1) == QLatin1Char(' ')) --end;
    kept = kept.mid(start, end - start);
    // The first 60 characters as the user sees them (code points, so no pair is cut).
    const QList<uint> points = kept.toUcs4();
    if (points.size() > 60) kept = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), 60);
    if (kept.isEmpty()) kept = QStringLiteral("GIF");
    return kept + QStringLiteral(".gif");
}

QString sendSignature(const QString& body, const QString& room, const QList<ChatDraftFile>& files) {
    QStringList parts;
    for (const ChatDraftFile& f : files)
        parts.append(f.name + QLatin1Char(':') +
                     QString::fromLatin1(QCryptographicHash::hash(f.data, QCryptographicHash::Sha256).toHex()));
    // Draft ids are left out, so attaching the same file again gives the same signature, while
    // reordering the files changes it.
    return body + QLatin1Char('|') + room + QLatin1Char('|') + parts.join(QLatin1Char('|'));
}

QSize displaySize(QSizeF content) {
    const double w = content.width(), h = content.height();
    // Written as a negation so that NaN sizes also take the default.
    if (!(w > 0 && h > 0)) return {280, 210};
    // 1120 × 560 scales by 0.25 to 280 × 140; 100 × 50 stays as it is.
    const double s = std::min(1.0, 280.0 / std::max(w, h));
    return {int(std::lround(w * s)), int(std::lround(h * s))};
}


bool looksLikeImage(const QString& name) {
    static const QStringList kinds{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                   QStringLiteral("gif"), QStringLiteral("heic"), QStringLiteral("webp")};
    // Judges by the text after the last dot, in any case; the bytes are not looked at.
    return kinds.contains(QFileInfo(name).suffix().toLower());
}

}  // namespace ChatRules
