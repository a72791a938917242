// The agent's transcript rules: noise, the chat cutoff, the page rule, times, the visible
// thread, recent chats, the transcript, and the welcome's greeting and suggestions.
#include "agent/agent_welcome.h"
#include "records/service_time.h"
#include "agent/blocked_work.h"
#include "agent/quill_chat.h"
#include "agent/quill_time.h"
#include "design/time_text.h"

#include <gtest/gtest.h>

namespace {
// Builds a finished request in which only the id and text must be given. The default creation
// time, 10:00 UTC, matters in the thread test: requests that leave it out count as created after
// both thread starts used there, 09:00 and 07:30.
PlazaAgentRequest request(const QString& id, const QString& content, std::optional<QString> page = std::nullopt,
                          std::optional<QString> origin = std::nullopt, std::optional<QString> reply = std::nullopt,
                          const QString& created = QStringLiteral("2026-12-15T10:00:00Z")) {
    PlazaAgentRequest r;
    r.id = id;
    r.content = content;
    r.status = QStringLiteral("completed");
    r.page = std::move(page);
    r.origin = std::move(origin);
    r.reply = std::move(reply);
    r.created_at = created;
    return r;
}
const std::optional<QString> none;
QString q(const char* s) { return QString::fromUtf8(s); }
}  // namespace

// Noise is decided in two ways. The text alone decides for whole probe words, trimmed and in any
// letter case, so "testing 2" stays. The reply decides only when the origin is "quill": "CANARY
// passed" is noise there but not on a request without an origin, and a quill request with no reply
// yet is kept.
TEST(QuillRules, Noise) {
    struct Case {
        const char* content;
        std::optional<QString> origin;
        std::optional<QString> reply;
        bool noise;
    } cases[] = {
        {"  TeSt \n", none, none, true},
        {"PING", none, none, true},
        {"testing 2", none, none, false},
        {"Plaza Bridge Check 7", none, none, true},
        {"Weekly check", q("quill"), q("CANARY passed"), true},
        {"Weekly check", none, q("CANARY passed"), false},
        {"Weekly check", q("quill"), q("I didn\u2019t finish"), true},
        {"Weekly check", q("quill"), q("I didn't finish"), true},
        {"Weekly check", q("quill"), none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        EXPECT_EQ(PlazaQuillChat::isNoise(request("1", q(c.content), none, c.origin, c.reply)), c.noise);
    }
}

TEST(QuillRules, CutoffPageRuleAndTimes) {
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 30, 12, 500), Qt::UTC);
    // The half second in now is dropped, not rounded: 09:30:12.500 gives 09:30:12Z, which must
    // read back as the same instant. Only the "chat" key with a false flag yields a cutoff.
    const auto cut = PlazaQuillChat::cutoff(q("chat"), false, now);
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut, "2026-12-15T09:30:12Z");
    EXPECT_EQ(plazaReadServiceTime(*cut), QDateTime(QDate(2026, 12, 15), QTime(9, 30, 12), Qt::UTC));
    EXPECT_FALSE(PlazaQuillChat::cutoff(q("images"), false, now));
    EXPECT_FALSE(PlazaQuillChat::cutoff(none, false, now));
    EXPECT_FALSE(PlazaQuillChat::cutoff(q("chat"), true, now));

    // Times need a zone; offsets count.
    EXPECT_EQ(plazaReadServiceTime(QStringLiteral("2024-05-01T12:20:30.123+02:00")),
              QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30, 123), Qt::UTC));
    // Besides plain junk, the list holds near misses: a date alone, a time without a zone, a space
    // in place of the T, month 13, and a year in non-ASCII digits.
    for (const char* bad : {"", "soon", "2024-05-01", "2024-05-01T10:20:30", "2024-05-01 10:20:30Z", "2024-13-01T10:20:30Z",
                            "٢٠٢٤-05-01T10:20:30Z"})
        EXPECT_FALSE(plazaReadServiceTime(q(bad))) << bad;
    // Three days on, the label has to name the date; on the same day it must not. Unreadable times
    // give an empty label instead of an error.
    const QDateTime later = now.addDays(3);
    EXPECT_EQ(NativeQuillTime::label("2026-12-15T09:30:12.999Z", later), NativeQuillTime::label("2026-12-15T09:30:12Z", later));
    EXPECT_TRUE(NativeQuillTime::label("2026-12-15T09:30:12Z", later).contains(QLatin1String("Dec 15, ")));
    EXPECT_FALSE(NativeQuillTime::label("2026-12-15T09:30:12Z", now).contains(QLatin1String("Dec")));
    EXPECT_EQ(NativeQuillTime::label("not a time", now), "");
    // The time never shows seconds, whatever the locale's short form holds.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German),
                                  QLocale(QLocale::Finnish)}) {
        // The time is picked so that its parts cannot be confused: 09 can only be the seconds,
        // since the hour shows as 14 or 2 and the minutes as 05.
        const QString shown = plaza::ui::shortTime(QTime(14, 5, 9), locale);
        EXPECT_FALSE(shown.contains(QLatin1String("09"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QLatin1String("05"))) << shown.toStdString();
    }

    // Without a target the rule is asked about the general chat, which takes requests whose page
    // is "Chat" or empty. A named target takes only its own page, so a request with no page stays
    // out of CRM.
    struct PageCase {
        std::optional<QString> page;
        std::optional<QString> target;
        bool belongs;
    } pages[] = {
        {q("CRM"), q("CRM"), true}, {q("CRM"), none, false},  {q("Chat"), none, true},
        {q(""), none, true},        {q(""), q("CRM"), false}, {none, q("CRM"), false},
    };
    for (const PageCase& c : pages)
        EXPECT_EQ(PlazaQuillChat::belongs(request("1", "x", c.page), c.target), c.belongs)
            << c.page.value_or("-").toStdString() << " / " << c.target.value_or("-").toStdString();
}

TEST(QuillRules, ThreadRecentAndTranscript) {
    PlazaAgentConversation conversation;
    conversation.configured = true;
    conversation.requests = {
        request("old", "Earlier question", none, none, q("Earlier answer"), "2026-12-15T08:00:00Z"),
        request("crm", "Leads?", q("CRM")),
        request("ping", "ping"),
    };
    // A fresh chat thread hides what existed; a request added afterwards shows even when its
    // time says otherwise.
    auto thread = PlazaQuillChat::startThread(q("2026-12-15T09:00:00Z"), conversation);
    EXPECT_TRUE(PlazaQuillChat::shown(conversation.requests, none, thread).isEmpty());
    // Created at 07:00, two hours before the thread began, yet shown: with a loaded conversation
    // the thread goes by which requests it already knew, not by the clock.
    conversation.requests.push_back(request("new", "Clock skew", none, none, none, "2026-12-15T07:00:00Z"));
    ASSERT_EQ(PlazaQuillChat::shown(conversation.requests, none, thread).size(), 1);
    // Before the first load: only what was created since the start.
    thread = PlazaQuillChat::startThread(q("2026-12-15T07:30:00Z"), std::nullopt);
    EXPECT_FALSE(thread.known);
    // With nothing known, time decides against the 07:30 start: "old" at 08:00 stays and "new" at
    // 07:00 drops. The CRM request belongs to another page, and "ping", though created at 10:00,
    // is left out as noise.
    const auto sinceStart = PlazaQuillChat::shown(conversation.requests, none, thread);
    ASSERT_EQ(sinceStart.size(), 1);
    EXPECT_EQ(sinceStart[0].id, "old");
    // Whole history of a page.
    EXPECT_EQ(PlazaQuillChat::shown(conversation.requests, q("CRM"), {}).size(), 1);

    // Recents: no noise, no agent-started requests, at most twelve, labels cut at 60.
    QList<PlazaAgentRequest> many;
    // Seventeen requests in all once the two below are added. Those two are filtered out first,
    // and the twelve newest of the remaining fifteen are kept in their order, hence ids 3 to 14.
    for (int i = 0; i < 15; ++i) many.push_back(request(QString::number(i), QString(70, QLatin1Char('a' + i))));
    many.push_back(request("q", "Check sites", none, q("quill"), q("ok")));
    many.push_back(request("n", "test"));
    const auto recents = PlazaQuillChat::recent(many);
    ASSERT_EQ(recents.size(), 12);
    EXPECT_EQ(recents.first().id, "3");
    EXPECT_EQ(recents.last().id, "14");
    EXPECT_EQ(PlazaQuillChat::recentLabel(recents.first()).size(), 60);
    // A request without text falls back to its reply for the label.
    EXPECT_EQ(PlazaQuillChat::recentLabel(request("r", "", none, none, q("Only a reply"))), "Only a reply");

    // Each request contributes up to two lines, with a blank line between requests and none at the
    // end. One started by the agent omits the "You" line, and one without a reply omits the
    // "Quill" line.
    const QString text = PlazaQuillChat::transcript({request("a", "Hi", none, none, q("Hello")),
                                                     request("b", "Sites", none, q("quill"), q("All fine")),
                                                     request("c", "Pending")});
    EXPECT_EQ(text, "You: Hi\nQuill: Hello\n\nQuill: All fine\n\nYou: Pending");
    EXPECT_EQ(PlazaQuillChat::transcript({}), "");
}

TEST(QuillRules, WelcomeAndReviewHeading) {
    struct Hour {
        // The hours sit on the boundaries: afternoon starts at 12 and evening at 17. An empty name
        // leaves out the comma as well.
        int hour;
        const char* greeting;
    } hours[] = {{11, "Good morning"}, {12, "Good afternoon"}, {16, "Good afternoon"}, {17, "Good evening"}, {0, "Good morning"}};
    for (const Hour& h : hours) EXPECT_EQ(PlazaAgentWelcome::greeting("", h.hour), q(h.greeting));
    EXPECT_EQ(PlazaAgentWelcome::greeting("Maren Halvorn", 9), "Good morning, Maren");
    struct Name {
        const char* name;
        const char* first;
    } names[] = {{"Maren Halvorn", "Maren"}, {"  Maren   Halvorn ", "Maren"}, {"J Halvorn", "J"}, {"J H", "JH"}, {"", ""}};
    for (const Name& n : names) EXPECT_EQ(PlazaAgentWelcome::firstName(q(n.name)), q(n.first)) << n.name;

    auto group = [](const char* key, QList<QString> prompts) {
        // The title is the key in capitals, which is where "IMAGES" in the expected suggestion
        // below comes from.
        return PlazaBoardGroup{q(key), q(key).toUpper(), q("symbol"), std::nullopt, prompts};
    };
    const QList<PlazaBoardGroup> board{group("chat", {"c"}), group("clients", {}), group("images", {"i1", "i2"}),
                                       group("prospects", {"p1"}), group("operations", {"o1"}), group("marketing", {"m1"})};
    // The chat group borrows from the others: the first prompt of each, in board order, up to
    // three. It skips itself and the empty clients group, so i1, p1 and o1 fill the places and
    // marketing is not reached.
    const auto onChat = PlazaAgentWelcome::suggestions(board, board[0]);
    ASSERT_EQ(onChat.size(), 3);
    EXPECT_EQ(onChat[0].prompt, "i1");
    EXPECT_EQ(onChat[1].prompt, "p1");
    EXPECT_EQ(onChat[2].prompt, "o1");
    // Any other group offers its own prompts, cut at four. The prompts come from the group passed
    // in, not from the board's entry with the same key, so "4" appears and "i1" does not.
    const auto six = group("images", {"1", "2", "3", "4", "5", "6"});
    const auto four = PlazaAgentWelcome::suggestions(board, six);
    ASSERT_EQ(four.size(), 4);
    EXPECT_EQ(four[3], (PlazaAgentWelcome::Suggestion{"IMAGES", "symbol", "4"}));
    // The clients group has no prompts and, unlike chat, borrows none.
    EXPECT_TRUE(PlazaAgentWelcome::suggestions(board, board[1]).isEmpty());

    PlazaBlockedAgentRequest blocked;
    // A request that names neither requester nor page still gets a full heading from the two
    // fallback words. The page goes through a display name, so "Docs" reads "Documents".
    EXPECT_EQ(PlazaBlockedWorkModel::heading(blocked), "Teammate \u00B7 Chat");
    blocked.requester = "Tobias";
    blocked.page = "Docs";
    EXPECT_EQ(PlazaBlockedWorkModel::heading(blocked), "Tobias \u00B7 Documents");
}
