// The mail screen's text and format helpers: day groups and titles of the thread list, the
// sign-off name, snooze choices, forward subject and body, the ask-the-agent request, short
// dates, people lists, avatar initials and colours, attachment symbols. Pure functions of
// their inputs (clock, time zone and locale are passed in).
#pragma once

#include "design/tokens.h"
#include "records/mail.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <algorithm>

struct PlazaMailText {
    // "Today", "Yesterday", else "Monday, Dec 14" within now's year or "Dec 14, 2025", in `zone`
    // and the locale's day forms (the same forms as the rows' short dates).
    static QString dayTitle(const QDateTime& time, const QDateTime& now, const QTimeZone& zone,
                            const QLocale& locale = QLocale());

    // Items grouped by the day of their time, newest day first; items keep their order.
    template <class T, class Ms>
    static QList<QPair<QString, QList<T>>> dayGroups(const QList<T>& items, Ms ms, const QDateTime& now,
                                                     const QTimeZone& zone) {
        struct Group {
            QString title;
            QDateTime start;
            QList<T> items;
        };
        QList<Group> groups;
        for (const T& item : items) {
            const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms(item), zone);
            const QString title = dayTitle(t, now, zone);
            auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.title == title; });
            if (it == groups.end()) groups.append({title, QDateTime(t.date(), QTime(0, 0), zone), {item}});
            else it->items.append(item);
        }
        std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.start > b.start; });
        QList<QPair<QString, QList<T>>> out;
        for (const Group& g : groups) out.append({g.title, g.items});
        return out;
    }

    // The name to sign with: the first name, or initials run together; empty for no name.
    static QString signature(const QString& fullName);
    // "\n\n" and the sign-off name, or empty.
    static QString signatureBlock(const QString& fullName);
    // "Later today", "Tomorrow morning", "Next week", in this order.
    static QList<QPair<QString, QDateTime>> snoozeTimes(const QDateTime& now, const QTimeZone& zone);
    // The trimmed subject, prefixed with "Fwd: " unless it already starts with "fwd:"/"fw:".
    static QString forwardSubject(const QString& subject);
};

struct MailFormat {
    // Time of day today, "Yesterday", "Dec 14" within the year, else "Dec 14, 2025": one day
    // form for every date of a list, from the locale.
    static QString shortDate(qint64 ms, const QDateTime& now = QDateTime::currentDateTime(),
                             const QLocale& locale = QLocale());
    // "Tuesday, December 16, 2025, 9:14 AM": a date's tooltip.
    static QString longDate(qint64 ms, const QLocale& locale = QLocale());
    static QString people(const QList<PlazaMailPerson>& people);
    static QString initials(const PlazaMailPerson& person);
    // One of six colours from the lower-cased address alone.
    static PlazaColor avatarColor(const PlazaMailPerson& person);
    static int avatarColorIndex(const PlazaMailPerson& person);
    // "photo", "doc.richtext", "doc.zipper", "tablecells", "calendar", "waveform", "film" or "doc".
    static QString attachmentSymbol(const PlazaMailAttachment& attachment);
};

// Forwarding a message: the composer's new subject and body.
struct PlazaMailForward {
    QString recipient;
    QString subject;
    QString draft;
};
PlazaMailForward plazaMailForward(const PlazaMailMessage& message, const PlazaMailThread& thread,
                                  const QString& userFullName, const QLocale& locale = QLocale());

// The question about a thread as sent to the agent; none when the question is blank.
std::optional<QString> plazaMailAskText(const PlazaMailThread& thread, const QString& question);
inline const char* const kPlazaMailAskSentNote = "Sent to Quill. The answer is in Quill chat.";
