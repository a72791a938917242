// Day groups and titles, sign-off, snooze choices, forward and ask texts, display formats.
#include "mail/mail_text.h"

#include <gtest/gtest.h>

namespace {

// Expected days and clock times in this file are read in this zone. In December it is one hour
// ahead of UTC, so 00:30 here on Dec 17 is 23:30 UTC on Dec 16, which is the case the toUTC()
// check below relies on.
const QTimeZone oslo("Europe/Oslo");

// The result carries the zone with it. shortDate is given no zone argument, only a now made here,
// while dayTitle gets oslo passed separately as well.
QDateTime at(int y, int m, int d, int h, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min), oslo); }

TEST(MailText, DayTitlesAndGroups) {
    const QDateTime now = at(2026, 12, 17, 12);
    EXPECT_EQ(PlazaMailText::dayTitle(at(2026, 12, 17, 0, 5), now, oslo), QStringLiteral("Today"));
    // Calendar days decide, not elapsed hours: this moment is only 12 hours and 1 minute before
    // now, yet it lies past a midnight.
    EXPECT_EQ(PlazaMailText::dayTitle(at(2026, 12, 16, 23, 59), now, oslo), QStringLiteral("Yesterday"));
    EXPECT_EQ(PlazaMailText::dayTitle(at(2026, 12, 15, 9), now, oslo), QStringLiteral("Tuesday, Dec 15"));
    // Outside the current year the weekday gives way to the year.
    EXPECT_EQ(PlazaMailText::dayTitle(at(2025, 3, 4, 9), now, oslo), QStringLiteral("Mar 4, 2025"));
    // Just after midnight in the zone is the new day, though still the previous day in UTC.
    EXPECT_EQ(PlazaMailText::dayTitle(at(2026, 12, 17, 0, 30).toUTC(), now, oslo), QStringLiteral("Today"));

    // dayGroups reads the time through the callable it is given, so a card needs no particular
    // base type or field name.
    struct Card {
        QString id;
        qint64 ms;
    };
    // The input is out of order on purpose for this check: the two June cards are separated by
    // yesterday's, and today's comes last. Groups must still come out newest first, with both June
    // cards in one group. Within it old1 precedes old2 both in the input and by being the later
    // one, so either ordering rule would satisfy the last two checks.
    const QList<Card> cards{{"old1", at(2025, 6, 1, 9).toMSecsSinceEpoch()},
                            {"y", at(2026, 12, 16, 23).toMSecsSinceEpoch()},
                            {"old2", at(2025, 6, 1, 8).toMSecsSinceEpoch()},
                            {"t", at(2026, 12, 17, 8).toMSecsSinceEpoch()}};
    const auto groups = PlazaMailText::dayGroups(cards, [](const Card& c) { return c.ms; }, now, oslo);
    // Fatal on a mismatch, because the lines below index up to groups[2].
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].first, QStringLiteral("Today"));
    EXPECT_EQ(groups[1].first, QStringLiteral("Yesterday"));
    EXPECT_EQ(groups[2].first, QStringLiteral("Jun 1, 2025"));
    EXPECT_EQ(groups[2].second[0].id, QStringLiteral("old1"));
    EXPECT_EQ(groups[2].second[1].id, QStringLiteral("old2"));
}

TEST(MailText, SignatureForwardAndAsk) {
    // A longer first word stands alone as the sign-off, so the surname is dropped. Two single
    // letters are joined without the space, and an empty or blank name yields no sign-off at all.
    const struct {
        const char* name;
        const char* sig;
    } names[] = {{"Ana Okafor", "Ana"}, {"A O", "AO"}, {"Ana", "Ana"}, {"", ""}, {"   ", ""}};
    for (const auto& n : names) EXPECT_EQ(PlazaMailText::signature(n.name), QString::fromUtf8(n.sig)) << n.name;

    // An empty subject still gets the prefix, trailing space included.
    EXPECT_EQ(PlazaMailText::forwardSubject(""), QStringLiteral("Fwd: "));
    // A subject that already starts with a forward prefix, in either spelling and any of these
    // letter cases, is only trimmed and never prefixed twice. A reply prefix does not count as
    // one, so it stays behind the new "Fwd: ".
    EXPECT_EQ(PlazaMailText::forwardSubject("  FW: x\t"), QStringLiteral("FW: x"));
    EXPECT_EQ(PlazaMailText::forwardSubject("fwd:y"), QStringLiteral("fwd:y"));
    EXPECT_EQ(PlazaMailText::forwardSubject("Re: z"), QStringLiteral("Fwd: Re: z"));

    PlazaMailThread thread;
    thread.subject = QStringLiteral("Budget");
    PlazaMailMessage m;
    // No display name, so the address takes its place and the From line below shows it twice. The
    // second recipient is nameless too and appears in the To line as a bare address.
    m.from = {QString(), QStringLiteral("ana@a.example")};
    m.to = {{QStringLiteral("Ben"), QStringLiteral("ben@a.example")}, {QString(), QStringLiteral("c@a.example")}};
    m.text = QStringLiteral("Numbers attached.");
    m.date = at(2026, 12, 15, 9, 14).toMSecsSinceEpoch();
    thread.messages = {m};
    const PlazaMailForward f = plazaMailForward(m, thread, QStringLiteral("Dmitri Ivanov"), QLocale(QLocale::English));
    EXPECT_EQ(f.subject, QStringLiteral("Fwd: Budget"));
    EXPECT_TRUE(f.recipient.isEmpty());
    // The draft opens with blank lines above the sign-off, which is the first name taken from
    // "Dmitri Ivanov". This check stops at "Date: " and the next one resumes at the Subject line,
    // so the rendered date itself is not pinned.
    EXPECT_TRUE(f.draft.startsWith(QStringLiteral("\n\nDmitri\n\n---------- Forwarded message ----------\nFrom: "
                                                  "ana@a.example <ana@a.example>\nDate: ")));
    EXPECT_TRUE(f.draft.endsWith(QStringLiteral("\nSubject: Budget\nTo: Ben, c@a.example\n\nNumbers attached.")));

    // A question of nothing but whitespace gives an empty optional, so callers must test the
    // result before dereferencing it. Otherwise the question is trimmed before it is appended.
    EXPECT_FALSE(plazaMailAskText(thread, " \n\t"));
    EXPECT_EQ(*plazaMailAskText(thread, " Is it final? "),
              QStringLiteral("About the email \"Budget\" from ana@a.example <ana@a.example>: Is it final?"));
    // The sender comes from the thread's messages, so a thread without any needs the fallback
    // wording.
    thread.messages.clear();
    EXPECT_TRUE(plazaMailAskText(thread, "q")->contains(u"from unknown sender: q"));
}

TEST(MailText, SnoozeTimes) {
    // Converts each time to oslo before printing, so the expected strings are wall-clock times
    // there. Only the weekday is printed, which leaves the exact date open.
    auto times = [](const QDateTime& now) {
        QStringList out;
        for (const auto& [label, t] : PlazaMailText::snoozeTimes(now, oslo))
            out.append(label + u' ' + t.toTimeZone(oslo).toString(QStringLiteral("ddd HH:mm")));
        return out.join(u'|');
    };
    // Thursday 22:30 and Monday 07:00 (2026-12-21 is a Monday).
    EXPECT_EQ(times(at(2026, 12, 17, 22, 30)),
              QStringLiteral("Later today Fri 01:30|Tomorrow morning Fri 08:00|Next week Mon 08:00"));
    // "Later today" is three hours on: 07:00 becomes 10:00 here, and 22:30 above crosses midnight
    // to Friday 01:30 under the same label.
    EXPECT_EQ(times(at(2026, 12, 21, 7)),
              QStringLiteral("Later today Mon 10:00|Tomorrow morning Tue 08:00|Next week Mon 08:00"));
    // The strings above cannot tell one Monday from another, so this pins the date: asked on a
    // Monday, "Next week" is the Monday seven days later, not the same day. Index 2 is the "Next
    // week" entry.
    EXPECT_EQ(PlazaMailText::snoozeTimes(at(2026, 12, 21, 9), oslo)[2].second, at(2026, 12, 28, 8));
}

TEST(MailFormat, Formats) {
    const QDateTime now = at(2026, 12, 17, 15);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    // The expected text is produced by the same locale instead of a literal, since the spacing
    // before AM or PM depends on the locale data that comes with Qt.
    EXPECT_EQ(MailFormat::shortDate(at(2026, 12, 17, 9, 5).toMSecsSinceEpoch(), now, en),
              en.toString(QTime(9, 5), QLocale::ShortFormat));
    // A locale whose short time carries seconds (the C locale of a bare session) shows none.
    EXPECT_EQ(MailFormat::shortDate(at(2026, 12, 17, 7, 22).addSecs(23).toMSecsSinceEpoch(), now, QLocale::c()),
              QStringLiteral("07:22"));
    EXPECT_EQ(MailFormat::shortDate(at(2026, 12, 16, 23, 59).toMSecsSinceEpoch(), now, en), QStringLiteral("Yesterday"));
    // Rows leave out the weekday that dayTitle adds for a day in the current year.
    EXPECT_EQ(MailFormat::shortDate(at(2026, 1, 1, 10).toMSecsSinceEpoch(), now, en), QStringLiteral("Jan 1"));
    // Another year: the same month-day form with the year, as the list's day headers read.
    EXPECT_EQ(MailFormat::shortDate(at(2025, 12, 31, 10).toMSecsSinceEpoch(), now, en), QStringLiteral("Dec 31, 2025"));
    EXPECT_EQ(PlazaMailText::dayTitle(at(2025, 12, 31, 10), now, oslo, en), QStringLiteral("Dec 31, 2025"));
    EXPECT_EQ(PlazaMailText::dayTitle(at(2026, 12, 15, 10), now, oslo, en), QStringLiteral("Tuesday, Dec 15"));
    // The user's locale decides the forms, in the rows and the headers alike.
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    EXPECT_EQ(MailFormat::shortDate(at(2025, 12, 16, 10).toMSecsSinceEpoch(), now, gb),
              PlazaMailText::dayTitle(at(2025, 12, 16, 10), now, oslo, gb));
    // The check above only proves that row and header agree; this literal also fixes what they
    // agree on.
    EXPECT_EQ(MailFormat::shortDate(at(2025, 12, 16, 10).toMSecsSinceEpoch(), now, gb), QStringLiteral("16 Dec 2025"));

    EXPECT_EQ(MailFormat::people({{"Ana", "a@x"}, {"", "b@x"}}), QStringLiteral("Ana, b@x"));
    // With neither name nor address there is still something to draw.
    EXPECT_EQ(MailFormat::initials({"", ""}), QStringLiteral("?"));
    EXPECT_EQ(MailFormat::initials({"ana", "a@x"}), QStringLiteral("A"));
    EXPECT_EQ(MailFormat::initials({"ana okafor", "a@x"}), QStringLiteral("AO"));
    // Without a name the initials come from the part before the @, split at the dot.
    EXPECT_EQ(MailFormat::initials({"", "ana.okafor@x.example"}), QStringLiteral("AO"));
    // The colour follows the address without regard to case, so a sender keeps it when the display
    // name changes.
    EXPECT_EQ(MailFormat::avatarColorIndex({"A", "Ana@X.example"}), MailFormat::avatarColorIndex({"B", "ana@x.example"}));

    // The extension is matched without regard to case and decides even against the MIME type:
    // clip.zip stays an archive though declared as video. The type counts when there is no
    // extension, as for "song", and with neither the plain document symbol remains.
    const struct {
        const char* name;
        std::optional<QString> mime;
        const char* symbol;
    } files[] = {
        {"PHOTO.PNG", std::nullopt, "photo"},
        {"data.csv", QString("application/octet-stream"), "tablecells"},
        {"invite.ics", std::nullopt, "calendar"},
        {"README", std::nullopt, "doc"},
        {"clip.zip", QString("video/mp4"), "doc.zipper"},
        {"a.pdf", std::nullopt, "doc.richtext"},
        {"song", QString("audio/mpeg"), "waveform"},
    };
    for (const auto& f : files)
        EXPECT_EQ(MailFormat::attachmentSymbol({"id", f.name, 1, f.mime}), QString::fromUtf8(f.symbol)) << f.name;
}

}  // namespace
