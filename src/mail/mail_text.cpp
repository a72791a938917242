/*
 * Turns mail records and times into the text, symbols and colour choices shown on the mail screen.
 * The functions keep no state, and the forward draft near the end is put together from the
 * subject, signature and people helpers. Days are compared as calendar dates, after both times are
 * put into one zone. longDate and the forward draft take no zone and use the system's local time.
 */
#include "mail/mail_text.h"

#include "design/time_text.h"
#include "design/tones.h"

#include <QFileInfo>

QString PlazaMailText::dayTitle(const QDateTime& time, const QDateTime& now, const QTimeZone& zone, const QLocale& locale) {
    // Both times go into `zone` before their dates are taken, so the title follows the calendar
    // and not elapsed hours: at 00:10, a message from 23:50 is already "Yesterday".
    const QDate day = time.toTimeZone(zone).date();
    const QDate today = now.toTimeZone(zone).date();
    if (day == today) return QStringLiteral("Today");
    if (day == today.addDays(-1)) return QStringLiteral("Yesterday");
    // The same day forms as the rows' dates: month and day within the year, with the year
    // otherwise.
    if (day.year() == today.year())
        return locale.dayName(day.dayOfWeek(), QLocale::LongFormat) + QStringLiteral(", ") +
               plaza::ui::dayText(day, plaza::ui::DayForm::monthDay, locale);
    return plaza::ui::dayText(day, plaza::ui::DayForm::abbreviated, locale);
}

QString PlazaMailText::signature(const QString& fullName) {
    const QStringList pieces = fullName.split(u' ', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return {};
    // Single letters are joined only when the whole name consists of them: "J R" gives "JR", while
    // "J Smith" gives "J".
    if (pieces.size() >= 2 && std::all_of(pieces.begin(), pieces.end(), [](const QString& p) { return p.size() == 1; }))
        return pieces.join(QString());
    return pieces.front();
}

QString PlazaMailText::signatureBlock(const QString& fullName) {
    const QString s = signature(fullName);
    return s.isEmpty() ? QString() : QStringLiteral("\n\n") + s;
}

namespace {
// The first existing time at or after 08:00 on `day` in `zone`.
QDateTime eightOn(const QDate& day, const QTimeZone& zone) {
    // Tries 08:00 to 11:00 in quarter hours, 13 times in all, for a day on which the zone's clock
    // skips the wanted time. Midnight is the last resort.
    for (int minutes = 0; minutes <= 180; minutes += 15) {
        const QDateTime t(day, QTime(8, 0).addSecs(minutes * 60), zone);
        if (t.isValid() && t.toTimeZone(zone).date() == day) return t;
    }
    return QDateTime(day, QTime(0, 0), zone);
}
}  // namespace

QList<QPair<QString, QDateTime>> PlazaMailText::snoozeTimes(const QDateTime& now, const QTimeZone& zone) {
    const QDateTime local = now.toTimeZone(zone);
    const QDateTime tomorrow = eightOn(local.date().addDays(1), zone);
    QDateTime nextWeek;
    // Eight days are looked at, today included, because today may be a Monday whose 08:00 is past:
    // on Monday at 07:00 the result is today at 08:00, at 09:00 it is the Monday seven days later.
    for (int d = 0; d <= 7 && !nextWeek.isValid(); ++d) {
        const QDate day = local.date().addDays(d);
        if (day.dayOfWeek() != Qt::Monday) continue;
        const QDateTime t = eightOn(day, zone);
        if (t > now) nextWeek = t;
    }
    if (!nextWeek.isValid()) nextWeek = tomorrow;
    return {{QStringLiteral("Later today"), now.addSecs(10800)},
            {QStringLiteral("Tomorrow morning"), tomorrow},
            {QStringLiteral("Next week"), nextWeek}};
}

QString PlazaMailText::forwardSubject(const QString& subject) {
    qsizetype a = 0, e = subject.size();
    while (a < e && (subject[a] == u' ' || subject[a] == u'\t')) ++a;
    while (e > a && (subject[e - 1] == u' ' || subject[e - 1] == u'\t')) --e;
    const QString trimmed = subject.mid(a, e - a);
    const QString lower = trimmed.toLower();
    // The lower-cased copy serves the test alone, so "FW: Plan" comes back with its own spelling,
    // while "Re: Plan" becomes "Fwd: Re: Plan".
    if (lower.startsWith(u"fwd:") || lower.startsWith(u"fw:")) return trimmed;
    return QStringLiteral("Fwd: ") + trimmed;
}

QString MailFormat::shortDate(qint64 ms, const QDateTime& now, const QLocale& locale) {
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, now.timeZone());
    const QDate today = now.date();
    if (t.date() == today) return plaza::ui::shortTime(t.time(), locale);
    if (t.date() == today.addDays(-1)) return QStringLiteral("Yesterday");
    return plaza::ui::listDay(t.date(), today, locale);
}

QString MailFormat::longDate(qint64 ms, const QLocale& locale) {
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
    return plaza::ui::dayText(t.date(), plaza::ui::DayForm::full, locale) + QStringLiteral(", ") +
           plaza::ui::shortTime(t.time(), locale);
}

QString MailFormat::people(const QList<PlazaMailPerson>& people) {
    QStringList out;
    for (const PlazaMailPerson& p : people) out.append(p.name.isEmpty() ? p.email : p.name);
    return out.join(QStringLiteral(", "));
}

QString MailFormat::initials(const PlazaMailPerson& person) {
    const QString source = person.name.isEmpty() ? person.email : person.name;
    QStringList pieces;
    QString current;
    for (const QChar c : source) {
        // A separator that stands first or follows another one makes no empty piece. Without a
        // name, the address is cut at its dots and at sign, and its first two pieces give the
        // letters.
        if (c == u' ' || c == u'.' || c == u'@') {
            if (!current.isEmpty()) pieces.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty()) pieces.append(current);
    QString out;
    for (qsizetype i = 0; i < pieces.size() && i < 2; ++i) {
        const QString& p = pieces[i];
        // The first character, kept whole when it is a surrogate pair.
        const qsizetype len = p.size() > 1 && p[0].isHighSurrogate() && p[1].isLowSurrogate() ? 2 : 1;
        out += p.left(len).toUpper();
    }
    return out.isEmpty() ? QStringLiteral("?") : out;
}

int MailFormat::avatarColorIndex(const PlazaMailPerson& person) {
    quint32 h = 0;
    // Reducing at every step keeps h below 65536, so the product and the sum fit 32 bits. The
    // colour depends on this exact arithmetic: "ab" gives 97, then 97 * 31 + 98 = 3105, and 3105 %
    // 6 = 3.
    for (const uint v : person.email.toLower().toUcs4()) h = (h * 31 + v) % 65536;
    return int(h % 6);
}

PlazaColor MailFormat::avatarColor(const PlazaMailPerson& person) {
    // The six entries match the % 6 in avatarColorIndex; reordering them recolours people.
    static constexpr PlazaColor palette[6] = {
        PlazaVisualStyle::blue, PlazaVisualStyle::good, PlazaVisualStyle::warn,
        PlazaColor::fixed(0x734FD1), PlazaColor::fixed(0x0D859E), PlazaVisualStyle::bad};
    return palette[avatarColorIndex(person)];
}

QString MailFormat::attachmentSymbol(const PlazaMailAttachment& attachment) {
    const QString mime = attachment.mime.value_or(QString()).toLower();
    const QString last = attachment.name.section(u'/', -1);
    // The text after the last dot counts, so "a.tar.gz" is judged as "gz"; a name without a dot
    // depends on its mime type.
    const qsizetype dot = last.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : last.mid(dot + 1).toLower();
    auto in = [&](std::initializer_list<const char*> list) {
        for (const char* e : list)
            if (ext == QLatin1String(e)) return true;
        return false;
    };
    // The first match wins, so a name ending in .png is a photo even when its mime type says
    // application/pdf.
    if (mime.startsWith(u"image/") || in({"png", "jpg", "jpeg", "gif", "heic", "webp"})) return QStringLiteral("photo");
    if (mime == u"application/pdf" || ext == u"pdf") return QStringLiteral("doc.richtext");
    if (in({"zip", "gz", "tar", "rar", "7z"})) return QStringLiteral("doc.zipper");
    if (in({"xls", "xlsx", "csv", "numbers"})) return QStringLiteral("tablecells");
    if (ext == u"ics" || mime == u"text/calendar") return QStringLiteral("calendar");
    if (mime.startsWith(u"audio/")) return QStringLiteral("waveform");
    if (mime.startsWith(u"video/")) return QStringLiteral("film");
    return QStringLiteral("doc");
}

PlazaMailForward plazaMailForward(const PlazaMailMessage& message, const PlazaMailThread& thread,
                                  const QString& userFullName, const QLocale& locale) {
    PlazaMailForward f;
    f.subject = PlazaMailText::forwardSubject(thread.subject);
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(message.date);
    const QString when = plaza::ui::dayText(date.date(), plaza::ui::DayForm::abbreviated, locale) + QStringLiteral(", ") +
                         plaza::ui::shortTime(date.time(), locale);
    // The separator line brings two line breaks of its own, because the signature block is empty
    // when there is no name to sign with.
    f.draft = PlazaMailText::signatureBlock(userFullName) +
              QStringLiteral("\n\n---------- Forwarded message ----------\nFrom: ") +
              (message.from.name.isEmpty() ? message.from.email : message.from.name) + QStringLiteral(" <") +
              message.from.email + QStringLiteral(">\nDate: ") + when + QStringLiteral("\nSubject: ") +
              thread.subject + QStringLiteral("\nTo: ") + MailFormat::people(message.to) + QStringLiteral("\n\n") +
              message.text;
    return f;
}

std::optional<QString> plazaMailAskText(const PlazaMailThread& thread, const QString& question) {
    const QString q = question.trimmed();
    if (q.isEmpty()) return std::nullopt;
    QString sender = QStringLiteral("unknown sender");
    if (!thread.messages.isEmpty()) {
        // The sender is taken from the last message of the list, whoever wrote the earlier ones.
        const PlazaMailPerson& from = thread.messages.back().from;
        sender = (from.name.isEmpty() ? from.email : from.name) + QStringLiteral(" <") + from.email + u'>';
    }
    return QStringLiteral("About the email \"") + thread.subject + QStringLiteral("\" from ") + sender +
           QStringLiteral(": ") + q;
}
