// Agent, people-search and appearance operations against the loopback server.
#include "operation_test_support.h"

#include "api/agent.h"
#include "api/appearance.h"
#include "api/people.h"

#include <QSettings>

namespace {
// A complete appearance reply for rows that check the request. It carries "background" because a
// reply without one is refused as invalid.
const QByteArray kAppearance = R"({"background": "night", "accent": "green", "text_size": "large"})";
}

// Each row gives a name, the call, the server's reply, then the method, path and body expected.
// The GET rows expect nullopt for the body, while the DELETE expects an empty object. Fast runs
// send thinking "medium" with fast true, process runs "high" with false. An empty page is left out
// just like a missing one, but an empty title is still sent. Ids are escaped as one path segment,
// so "a/b" becomes a%2Fb and its slash cannot split the path. The accent call adds only_if_unset
// when it is true and omits it otherwise.
TEST(AgentOps, RequestsAsSent) {
    runOpTable({
        {"ask fast without page", [](PlazaAPI& a) { runTask(askAgent(a, "Draft a reply", std::nullopt, PlazaQuillRun::fast)); },
         R"({"id": "ar9"})", "POST", "/api/agent-requests",
         json(R"({"content": "Draft a reply", "attachments": [], "model": "claude-sonnet-5-5", "thinking": "medium", "fast": true})")},
        {"ask process, empty page", [](PlazaAPI& a) { runTask(askAgent(a, "x", QString(""), PlazaQuillRun::process)); },
         R"({"id": "ar9"})", "POST", "/api/agent-requests",
         json(R"({"content": "x", "attachments": [], "model": "claude-sonnet-5-5", "thinking": "high", "fast": false})")},
        {"ask with page", [](PlazaAPI& a) { runTask(askAgent(a, "x", QString("mail"), PlazaQuillRun::fast)); },
         R"({"id": "ar9"})", "POST", "/api/agent-requests",
         json(R"({"content": "x", "attachments": [], "model": "claude-sonnet-5-5", "thinking": "medium", "fast": true, "page": "mail"})")},
        {"resume", [](PlazaAPI& a) { runTask(resumeAgentRequest(a, "ar 3", "approve", "paid twice")); },
         R"({"id": "ar 3", "status": "queued"})", "POST", "/api/agent-requests/ar%203/resume",
         json(R"({"decision": "approve", "reconciliation": "paid twice"})")},
        {"rename", [](PlazaAPI& a) { runTask(renameAgentRequest(a, "ar1", "")); }, R"({"id": "ar1"})", "PATCH",
         "/api/agent-requests/ar1", json(R"({"title": ""})")},
        {"remove encodes a slash", [](PlazaAPI& a) { runTask(removeAgentRequest(a, "a/b")); }, R"({"id": "a/b"})", "DELETE",
         "/api/agent-requests/a%2Fb", QJsonObject()},
        {"conversation", [](PlazaAPI& a) { runTask(agentConversation(a)); },
         R"({"configured": true, "online": true, "requests": []})", "GET", "/api/agent-requests", std::nullopt},
        {"blocked", [](PlazaAPI& a) { runTask(blockedAgentRequests(a)); }, R"({"requests": []})", "GET",
         "/api/agent-requests/blocked", std::nullopt},
        {"people search encodes & and =", [](PlazaAPI& a) { runTask(peopleSearch(a, "a&b=c d")); }, "{}", "GET",
         "/api/people-search?q=a%26b%3Dc%20d", std::nullopt},
        {"accent", [](PlazaAPI& a) { runTask(setAccent(a, PlazaAccentColor::graphite, false)); }, kAppearance, "POST",
         "/api/appearance", json(R"({"accent": "graphite"})")},
        {"accent only if unset", [](PlazaAPI& a) { runTask(setAccent(a, PlazaAccentColor::blue, true)); }, kAppearance,
         "POST", "/api/appearance", json(R"({"accent": "blue", "only_if_unset": true})")},
        {"text size", [](PlazaAPI& a) { runTask(setTextSize(a, PlazaTextSize::larger)); }, kAppearance, "POST",
         "/api/appearance", json(R"({"text_size": "larger"})")},
        {"background", [](PlazaAPI& a) { runTask(setAppearance(a, PlazaBackground::automatic)); }, kAppearance, "POST",
         "/api/appearance", json(R"({"background": "auto"})")},
    });
}

TEST(AgentOps, AcknowledgementsMustDecode) {
    // Success of the HTTP call is not enough: a reply without an id is an invalid response.
    EXPECT_EQ(outcomeWithReply("{}", [](PlazaAPI& a) { runTask(askAgent(a, "x", std::nullopt, PlazaQuillRun::fast)); }), invalid());
    // Resuming needs more than the id. The table's reply also has a status and passes, while this
    // one has the id alone and fails.
    EXPECT_EQ(outcomeWithReply(R"({"id": "r"})", [](PlazaAPI& a) { runTask(resumeAgentRequest(a, "r", "d", "r")); }), invalid());
    EXPECT_EQ(outcomeWithReply(R"({"ok": true})", [](PlazaAPI& a) { runTask(renameAgentRequest(a, "r", "t")); }), invalid());
    // The id must be a string here. The number 5 is not converted, unlike the item_id in a people
    // search.
    EXPECT_EQ(outcomeWithReply(R"({"id": 5})", [](PlazaAPI& a) { runTask(removeAgentRequest(a, "r")); }), invalid());
}

TEST(PeopleOps, SearchIsLenientButNeedsAnObject) {
    CannedReplyClient client;
    // Two oddities in one reply: a numeric item_id, and a number where the list of prospects
    // belongs.
    client.reply(R"({"clients": [{"item_id": 42, "name": "Nordvik Bakery", "phone": "+1 (555) 201-4432"}], "prospects": 7})");
    const PlazaPeopleSearch s = runTask(peopleSearch(client.api(), "nord"));
    ASSERT_EQ(s.clients.size(), 1);
    // The number 42 is read as the text "42".
    EXPECT_EQ(s.clients[0].item_id, QString("42"));
    // The reach comes from the phone number, shown without its +1 country code.
    EXPECT_EQ(s.clients[0].reach(), "(555) 201-4432");
    // A list of the wrong type counts as empty and does not spoil the clients beside it.
    EXPECT_TRUE(s.prospects.isEmpty());
    // The leniency ends at the top level, where an array in place of the object is refused.
    EXPECT_EQ(outcomeWithReply("[]", [](PlazaAPI& a) { runTask(peopleSearch(a, "x")); }), invalid());
}

TEST(AppearanceOps, RepliesTurnBackIntoValues) {
    struct Case { QByteArray reply; std::optional<PlazaAccentColor> accent; PlazaBackground background; };
    // An unknown background falls back to automatic and an unknown accent to no value. Names match
    // by exact case, so "Green" gives no accent although "slate" in the same reply is still read.
    const Case cases[] = {
        {R"({"background": "night", "accent": "green"})", PlazaAccentColor::green, PlazaBackground::night},
        {R"({"background": "sunset"})", std::nullopt, PlazaBackground::automatic},
        {R"({"background": "slate", "accent": "Green"})", std::nullopt, PlazaBackground::slate},
    };
    for (const Case& c : cases) {
        CannedReplyClient client;
        client.reply(c.reply);
        // Blue and sky are sent but no row expects them back, so a call that echoed its argument
        // in place of reading the reply would fail here.
        EXPECT_EQ(runTask(setAccent(client.api(), PlazaAccentColor::blue)), c.accent) << c.reply.constData();
        EXPECT_EQ(runTask(setAppearance(client.api(), PlazaBackground::sky)), c.background) << c.reply.constData();
    }
    // The accent is valid, yet the reply is refused for its missing background, even though the
    // caller asked only about the accent.
    EXPECT_EQ(outcomeWithReply(R"({"accent": "blue"})", [](PlazaAPI& a) { runTask(setAccent(a, PlazaAccentColor::blue)); }),
              invalid());
}

TEST(AppearanceOps, TextSizeIsStoredOnlyAfterSuccess) {
    QSettings settings;
    settings.setValue("plaza.textSize", "large");
    // Without a text_size in the reply the size sent stands. An unknown one such as "huge" gives
    // standard, not the size sent, and a known one wins over the size sent: standard goes out,
    // large comes back.
    struct Case { QByteArray reply; PlazaTextSize sent, want; } cases[] = {
        {R"({"background": "auto"})", PlazaTextSize::larger, PlazaTextSize::larger},
        {R"({"background": "auto", "text_size": "huge"})", PlazaTextSize::larger, PlazaTextSize::standard},
        {R"({"background": "auto", "text_size": "large"})", PlazaTextSize::standard, PlazaTextSize::large},
    };
    for (const Case& c : cases) {
        CannedReplyClient client;
        client.reply(c.reply);
        EXPECT_EQ(runTask(setTextSize(client.api(), c.sent)), c.want);
        // Each row ends on a different size from the one stored before it (large, larger,
        // standard, large), so a call that skipped the write would be noticed.
        EXPECT_EQ(QSettings().value("plaza.textSize").toString(),
                  c.want == PlazaTextSize::standard ? "standard" : c.want == PlazaTextSize::large ? "large" : "larger");
    }
    // Starts from a size other than the "larger" both failing calls send, so a write made before
    // the reply was checked would show up below.
    QSettings().setValue("plaza.textSize", "large");
    EXPECT_EQ(outcomeWithReply(R"({"error": "Try later."})", [](PlazaAPI& a) { runTask(setTextSize(a, PlazaTextSize::larger)); }),
              server("Try later."));
    // This reply even names the size sent, but without a background it does not decode, and the
    // size must not be stored.
    EXPECT_EQ(outcomeWithReply(R"({"text_size": "larger"})", [](PlazaAPI& a) { runTask(setTextSize(a, PlazaTextSize::larger)); }),
              invalid());
    EXPECT_EQ(QSettings().value("plaza.textSize").toString(), "large");
    // Settings outlast the test, so the key is removed to keep the size from reaching other tests.
    QSettings().remove("plaza.textSize");
}

TEST(QuillRunOps, ModesBodiesAndStoredChoice) {
    EXPECT_EQ(PlazaQuillRun::allCases(), (QList<PlazaQuillRun>{PlazaQuillRun::fast, PlazaQuillRun::process}));
    EXPECT_EQ(PlazaQuillRun(PlazaQuillRun::process).rawValue(), "Process");
    EXPECT_EQ(PlazaQuillRun().id(), "Fast");
    // The raw value is matched by exact case, "Process" and not "process".
    EXPECT_EQ(PlazaQuillRun::fromRawValue("process"), std::nullopt);
    // The three entries fit the model, thinking and fast keys that the mode contributes to a
    // request in the table above.
    EXPECT_EQ(PlazaQuillRun(PlazaQuillRun::fast).body().size(), 3);
    QSettings settings;
    // An invalid QVariant stands for a choice that was never stored. Where fromRawValue gives
    // nullopt for unknown text, the stored choice falls back to fast, so "process" and "Slow" both
    // read as fast.
    struct Case { QVariant stored; PlazaQuillRun want; } cases[] = {
        {QVariant(), PlazaQuillRun::fast}, {"Process", PlazaQuillRun::process}, {"process", PlazaQuillRun::fast},
        {"Fast", PlazaQuillRun::fast}, {"Slow", PlazaQuillRun::fast},
    };
    for (const Case& c : cases) {
        // The missing case removes the key, as storing an invalid variant would not be the same as
        // having no entry.
        if (c.stored.isValid()) settings.setValue("quill.mode", c.stored);
        else settings.remove("quill.mode");
        EXPECT_EQ(PlazaQuillRun::stored(settings), c.want) << c.stored.toString().toStdString();
    }
    // Composers read this same key, so a mode left behind would change how they start.
    settings.remove("quill.mode");
}
