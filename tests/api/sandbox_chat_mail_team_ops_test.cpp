// The sandbox's chat, agent, people, huddle, mail, calendar, team, work plan and sales routes
// answer the client's own operations with replies that decode.
#include "operation_test_support.h"

#include "api/agent.h"
#include "api/appearance.h"
#include "api/calendar.h"
#include "api/huddles.h"
#include "api/mail.h"
#include "api/people.h"
#include "api/rooms.h"
#include "api/sales.h"
#include "api/team.h"
#include "api/workplan.h"

namespace {

// Runs the client's operations against the sandbox installed in the test server and checks the
// decoded replies against its seeded data, one area per test. SandboxClient joins the two sides:
// it registers a cookie and csrf value in the sandbox and signs the client in with the same pair.
// Each test builds its own client and server, but within a test the steps depend on their order,
// because later ones use the ids, versions and counts that earlier ones produced. The last test
// goes without the fixture and signs in with a cookie the sandbox does not know.
struct SandboxClient {
    PlazaTestClient c;
    PlazaSandboxState* state = nullptr;
    explicit SandboxClient(const QString& user = QStringLiteral("u-1"), int generateRows = 0) {
        // installSandbox hands back a reference, so state is a borrowed pointer that this struct
        // never deletes.
        state = &c.server.installSandbox();
        state->generateRows = generateRows;
        // The session and the csrf value sit under the same cookie key, and both must match what
        // signIn gives the client below.
        state->sessions.insert("chat-cookie", user);
        state->csrf.insert("chat-cookie", "chat-csrf");
        c.signIn(QStringLiteral("chat-cookie"), testSession(user, QStringLiteral("chat-csrf")));
    }
    PlazaAPI& api() { return c.api; }
    // The body runs before the member c is destroyed, so the request log can still be read.
    // HasFailure looks at the whole running test, so an earlier failed check also brings this
    // note, even when the last request itself went through.
    ~SandboxClient() {
        // On a failed step, say which request the sandbox refused.
        if (::testing::Test::HasFailure() && c.server.requestCount() > 0) {
            // last() needs a list that is not empty, which the count check above ensures.
            const PlazaHttpRequest last = c.server.requests().last();
            ADD_FAILURE() << "last request: " << last.method.constData() << " " << last.target.constData();
        }
    }
};

}  // namespace

// One message is carried through the whole test: sent, sent again, edited, reacted to, saved and
// answered. Moving a step can change the version or the counts that later steps expect.
TEST(SandboxChatMailTeamOps, ChatRoundTrip) {
    SandboxClient s;
    const QList<PlazaRoom> list = runTask(rooms(s.api()));
    ASSERT_GE(list.size(), 5);
    const PlazaMessagePage page = runTask(messages(s.api(), "general"));
    ASSERT_FALSE(page.messages.isEmpty());
    EXPECT_GT(page.last_seq, 0);
    const PlazaMessage sent = runTask(send(s.api(), "Hello from the test", "general", "nonce-1", std::nullopt,
                                           {{"note.txt", "hello"}}));
    EXPECT_EQ(sent.author, "Maren Halvorn");
    // An assert rather than an expect, because the next line indexes the first attachment.
    ASSERT_EQ(sent.attachments.size(), 1);
    EXPECT_EQ(runTask(downloadMessageFile(s.api(), sent.attachments[0].id, "general")), QByteArray("hello"));
    // The nonce is reused with a different body, yet the id of the first message comes back: the
    // nonce decides whether a send is new, not the text.
    EXPECT_EQ(runTask(send(s.api(), "Hello again", "general", "nonce-1")).id, sent.id);
    // An edit names the version it was based on. This one succeeds, so the next edit, which passes
    // the same sent.version again, is out of date and is refused with a message for the user.
    const PlazaMessage edited = runTask(editMessage(s.api(), sent.id, "general", "Edited", *sent.version));
    EXPECT_EQ(edited.body, "Edited");
    EXPECT_EQ(outcomeOf([&] { runTask(editMessage(s.api(), sent.id, "general", "Stale", *sent.version)); }),
              server("This message changed. Reload and try again."));
    EXPECT_EQ(runTask(reactToMessage(s.api(), sent.id, "general", "🎉", true)).reactions->size(), 1);
    EXPECT_EQ(runTask(saveMessage(s.api(), sent.id, "general", true)).saved, true);
    const PlazaMessage reply = runTask(send(s.api(), "In thread", "general", "nonce-2", sent.id, {}));
    // Only the message sent with sent.id as its fifth argument counts here. The resend with
    // nonce-1 added nothing.
    EXPECT_EQ(runTask(replies(s.api(), sent.id, "general")).messages.size(), 1);
    EXPECT_TRUE(runTask(deleteMessage(s.api(), reply.id, "general", *reply.version)).deleted_at.has_value());
    EXPECT_FALSE(runTask(searchMessages(s.api(), "launch")).isEmpty());
    // markRead gives nothing to compare, so this step passes when it does not throw.
    runTask(markRead(s.api(), page.last_seq, "general"));
    EXPECT_TRUE(runTask(roomSettings(s.api(), "general")).members.contains("u-12"));
    EXPECT_EQ(runTask(chatPeople(s.api())).size(), 13);
    EXPECT_EQ(runTask(teammates(s.api())).size(), 13);
}

// u-2 is not shown the leadership room. The 120 generated rows give the bench room enough messages
// for more than one page.
TEST(SandboxChatMailTeamOps, PrivateRoomsAndBenchRoom) {
    SandboxClient outsider(QStringLiteral("u-2"), 120);
    QStringList ids;
    for (const PlazaRoom& r : runTask(rooms(outsider.api()))) ids << r.id;
    EXPECT_FALSE(ids.contains("leadership"));
    EXPECT_TRUE(ids.contains("general-bench"));
    const PlazaMessagePage newest = runTask(messages(outsider.api(), "general-bench"));
    EXPECT_EQ(newest.messages.size(), 50);
    EXPECT_TRUE(newest.has_more);
    EXPECT_EQ(newest.last_seq, 120);
    // The sequence number passed here is an exclusive upper limit. If the numbers run without
    // gaps, the newest page holds 71 to 120, so asking before 71 must give a page that ends at 70,
    // with no message repeated or skipped.
    const PlazaMessagePage older = runTask(messages(outsider.api(), "general-bench", newest.messages.first().seq));
    EXPECT_EQ(older.messages.last().seq, newest.messages.first().seq - 1);
}

TEST(SandboxChatMailTeamOps, HuddleAgentPeopleAndAppearance) {
    SandboxClient s;
    const PlazaHuddleJoined joined = runTask(joinHuddle(s.api(), "design-crit", {"u-9"}));
    EXPECT_EQ(joined.state.remoteConnections("u-1").size(), 2);
    EXPECT_FALSE(joined.ice_servers.isEmpty());
    // The sid returned by the join is needed by both the state change and the leave, so the join
    // has to come first.
    runTask(setHuddleState(s.api(), "design-crit", joined.sid, {{"muted", true}}));
    runTask(leaveHuddle(s.api(), "design-crit", joined.sid));
    // Leaving design-crit does not empty the list; the sandbox still reports at least one huddle.
    EXPECT_FALSE(runTask(huddles(s.api())).huddles.isEmpty());

    runTask(askAgent(s.api(), "Summarise my week", QString("home"), PlazaQuillRun::process));
    const PlazaAgentConversation conversation = runTask(agentConversation(s.api()));
    // The newest request is at the end of the list, so last() finds the one just asked, with the
    // page it was asked from.
    EXPECT_EQ(conversation.requests.last().page, QString("home"));
    runTask(renameAgentRequest(s.api(), conversation.requests.last().id, "Week"));
    runTask(removeAgentRequest(s.api(), conversation.requests.last().id));
    const PlazaBlockedAgentRequests blocked = runTask(blockedAgentRequests(s.api()));
    ASSERT_FALSE(blocked.requests.isEmpty());
    runTask(resumeAgentRequest(s.api(), blocked.requests.first().id, "approve", ""));
    // Approving only the first entry empties the list, so this check relies on a single blocked
    // request being there.
    EXPECT_TRUE(runTask(blockedAgentRequests(s.api())).requests.isEmpty());

    const PlazaPeopleSearch found = runTask(peopleSearch(s.api(), "north"));
    ASSERT_FALSE(found.clients.isEmpty());
    EXPECT_EQ(found.clients.first().item_id, QString("c-1001"));
    // With true as the last argument the account's existing blue wins over purple, and the reply
    // tells which colour is in force. With false, the next call does replace it.
    EXPECT_EQ(runTask(setAccent(s.api(), PlazaAccentColor::purple, true)), PlazaAccentColor::blue);
    EXPECT_EQ(runTask(setAccent(s.api(), PlazaAccentColor::red, false)), PlazaAccentColor::red);
    EXPECT_EQ(runTask(setAppearance(s.api(), PlazaBackground::slate)), PlazaBackground::slate);
    // QSettings outlives the test, so a text size stored during it would otherwise reach later
    // ones.
    QSettings().remove("plaza.textSize");
}

TEST(SandboxChatMailTeamOps, MailAndCalendar) {
    SandboxClient s;
    PlazaMailInbox page = runTask(mailInbox(s.api(), "inbox"));
    int cards = 0;
    // Cards are added before the cursor is checked, so the last page, which has no cursor, is
    // counted too.
    while (true) {
        for (const PlazaMailSection& section : page.sections) cards += section.threads.size();
        if (!page.nextCursor) break;
        page = runTask(mailInbox(s.api(), "inbox", page.nextCursor));
    }
    EXPECT_EQ(cards, 12);  // the four of mail.json and eight of the reader's corpus
    const PlazaMailThread thread = runTask(mailThread(s.api(), "t1"));
    ASSERT_EQ(thread.messages.size(), 1);
    const QByteArray file = runTask(mailAttachment(s.api(), "t1", "t1m1", thread.messages[0].attachments[0].id));
    EXPECT_EQ(file, QByteArray("twelve croissants, one tart"));
    EXPECT_FALSE(runTask(mailSearch(s.api(), "invoice")).sections.isEmpty());
    const PlazaMailQueued queued = runTask(sendMail(s.api(), {"arne@fjordline.example"}, "Hi", "Body", "key-1", QString("t2"),
                                                    std::nullopt, {{"a.txt", "a"}}));
    // The first cancel finds the queued mail and returns true. The second finds nothing left to
    // cancel and returns false rather than throwing.
    EXPECT_TRUE(runTask(cancelMailSend(s.api(), queued.sendId)));
    EXPECT_FALSE(runTask(cancelMailSend(s.api(), queued.sendId)));
    EXPECT_EQ(runTask(mailAccounts(s.api())).size(), 2);
    EXPECT_TRUE(runTask(mailStatus(s.api())).gmail);

    const PlazaCalendars cals = runTask(calendars(s.api()));
    // Only the calendars that are switched on are asked for, so the event count below depends on
    // this filter.
    QList<QString> shown;
    for (const PlazaCalendar& cal : cals.calendars)
        if (cal.isShown()) shown << cal.id;
    EXPECT_EQ(shown.size(), 2);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const PlazaCalendarEvents week = runTask(calendarEvents(s.api(), now.addDays(-1), now.addDays(7), shown));
    EXPECT_GE(week.events.size(), 3);
}

TEST(SandboxChatMailTeamOps, TeamWorkPlanAndSales) {
    SandboxClient s;
    const PlazaCreatedID created = runTask(createTeamMember(s.api(), "Nils Berg", "nils@halvorn.digital", "member", {"Chat"}));
    EXPECT_FALSE(created.id.isEmpty());
    runTask(updateTeamAccess(s.api(), created.id, std::nullopt));
    EXPECT_EQ(runTask(endOtherSessions(s.api())).signed_out, 2);  // the owner's phone and laptop
    // The first call already ended the other sessions, so a repeat succeeds with a count of zero.
    EXPECT_EQ(runTask(endOtherSessions(s.api())).signed_out, 0);

    EXPECT_EQ(runTask(teamPlanViewer(s.api())).tabs.first(), "Follow up");
    PlazaWorkPlan plan = runTask(workPlan(s.api(), ""));
    ASSERT_TRUE(plan.people.has_value());
    // Days are relative to today; a new reminder lands in its bucket by its due time.
    const qsizetype upcoming = plan.upcoming.size();
    ASSERT_FALSE(plan.overdue.isEmpty());
    // The loop walks the plan fetched earlier, so completing entries on the server does not
    // disturb it. A reminder is completed through its reminder_id, hence the check for one.
    for (const PlazaWorkEntry& e : plan.overdue)
        if (e.kind == "reminder" && e.reminder_id) runTask(completeWorkEntry(s.api(), e));
    // Twenty days ahead lies beyond the current week, so the reminder lands in upcoming. The time
    // is in UTC and its text ends in Z; the same text is compared with the stored due value below.
    const QString later = QDateTime(QDate::currentDate().addDays(20), QTime(9, 0), Qt::UTC).toString(Qt::ISODate);
    runTask(createReminder(s.api(), "Order cake", "", later, std::nullopt));
    plan = runTask(workPlan(s.api(), ""));
    // Other kinds of entry may still be overdue; only the reminders were completed.
    for (const PlazaWorkEntry& e : plan.overdue) EXPECT_NE(e.kind, "reminder") << e.title.toStdString();
    EXPECT_EQ(plan.upcoming.size(), upcoming + 1);
    EXPECT_EQ(plan.upcoming.last().due, later);
    EXPECT_EQ(runTask(workPlan(s.api(), "u-2")).person.name, "Tobias Lindqvist");

    const PlazaCallsPage page = runTask(calls(s.api(), ""));
    ASSERT_EQ(page.calls.size(), 3);
    EXPECT_EQ(runTask(addCoachNote(s.api(), "Nice", page.calls[1].id)).author, "Maren Halvorn");
    EXPECT_TRUE(runTask(teamSnapshot(s.api(), "u-6")).dialer.has_value());
    // Asked without a person, the snapshot names the first teammate.
    const PlazaTeamSnapshot firstMate = runTask(teamSnapshot(s.api(), ""));
    ASSERT_TRUE(firstMate.person.has_value());
    EXPECT_EQ(firstMate.person->id, firstMate.people.first().id);
    EXPECT_EQ(runTask(statusSnapshot(s.api())).money.failed_count, 1);
    const PlazaAdminTask t = runTask(createAdminTask(s.api(), "Plan party", QString("u-2")));
    EXPECT_EQ(t.assignee, "Tobias Lindqvist");
    EXPECT_EQ(runTask(updateAdminTask(s.api(), t, "Done")).status, "Done");
    // The count includes the task created just above.
    EXPECT_EQ(runTask(adminTasks(s.api())).tasks.size(), 3);

    const PlazaSalesLeads first = runTask(salesLeads(s.api(), "", "", 0));
    EXPECT_EQ(first.leads.size(), 50);
    EXPECT_GT(first.total, 50);
    // The second page holds the rest only while the total is at most 100. With 60 leads, offset 50
    // would return 10.
    EXPECT_EQ(runTask(salesLeads(s.api(), "", "", 50)).leads.size(), first.total - 50);
    const PlazaSalesLeadDetail lead = runTask(salesLead(s.api(), first.leads[0].id));
    const PlazaSalesCallStarted call = runTask(startSalesCall(s.api(), lead.id, lead.phone));
    // The call id from startSalesCall ties the outcome to that call. The reply carries the updated
    // lead, whose details now hold the note.
    EXPECT_EQ(runTask(recordSalesOutcome(s.api(), lead.id, "callback", "Call after lunch", QString("2026-12-18T13:00:00Z"), call.call_id))
                  .lead.details, "Call after lunch");
    EXPECT_TRUE(runTask(salesConfig(s.api())).calls_active);
    EXPECT_EQ(runTask(clientSearch(s.api(), "bak")).size(), 1);
    runTask(deleteCRMContact(s.api(), "ct-1"));
    // The first delete really removed the contact, so the second one fails with the server's own
    // message.
    EXPECT_EQ(outcomeOf([&] { runTask(deleteCRMContact(s.api(), "ct-1")); }), server("Not found."));
}

TEST(SandboxChatMailTeamOps, EveryRouteWantsASession) {
    PlazaTestClient c;
    c.server.installSandbox();
    // The client has a cookie and a session of its own, so it is the sandbox that turns the
    // request down.
    c.signIn(QStringLiteral("unknown-cookie"), testSession());
    EXPECT_EQ(outcomeOf([&] { runTask(rooms(c.api)); }), signedOut());
}
