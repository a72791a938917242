// Chat, huddle, mail, calendar, work plan, snapshot, sales, CRM contact and team replies.
#include "records/calendar.h"
#include "records/chat.h"
#include "records/crm_contacts.h"
#include "records/huddle.h"
#include "records/mail.h"
#include "records/sales.h"
#include "records/status.h"
#include "records/team.h"
#include "records/workplan.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Lets the decode error escape, so a test that expects valid JSON fails through gtest's own
// exception handling and needs no extra check.
template <class T> T decodeOrThrow(const QByteArray& json) { return plaza::decode::fromBytes<T>(json); }
// True means PlazaDecodeError was thrown. An exception of another type is not caught here and
// fails the calling test, so a crash-like error can't pass as a rejected document.
template <class T> bool failsToDecode(const QByteArray& json) {
    try {
        decodeOrThrow<T>(json);
        return false;
    } catch (const PlazaDecodeError&) {
        return true;
    }
}

// Base document that tests copy and edit by text. QByteArray::replace does nothing when its
// pattern is absent, so the spacing and key order here must stay in step with the patterns below.
// A stale pattern leaves a valid message, which the null version check would still accept without
// testing anything.
const QByteArray kMessage = R"({"id": "m1", "user_id": "u1", "author": "Maren", "body": "Hi", "created_at": "2026-01-02 03:04:05",
    "seq": 7, "reply_count": 0, "attachments": [{"id": "f1", "name": "a.png", "size": 12}],
    "reactions": [{"emoji": "👍", "count": 2, "mine": true}]})";

}  // namespace

TEST(ChatRecords, MessageOptionalAndRequiredFields) {
    const auto m = decodeOrThrow<PlazaMessage>(kMessage);
    EXPECT_EQ(m.seq, 7);
    // ASSERT rather than EXPECT, because the lines after it index element 0 and must not run on an
    // empty list.
    ASSERT_EQ(m.attachments.size(), 1);
    EXPECT_EQ(m.attachments[0].size, 12);
    EXPECT_FALSE(m.attachments[0].media_type);
    ASSERT_TRUE(m.reactions);
    EXPECT_EQ(m.reactions->at(0).emoji, QString::fromUtf8("👍"));
    EXPECT_FALSE(m.version);

    // An explicit null has to decode the same way as the absent key checked just above.
    QByteArray withNullVersion = kMessage;
    withNullVersion.replace(R"("seq": 7)", R"("seq": 7, "version": null)");
    EXPECT_FALSE(decodeOrThrow<PlazaMessage>(withNullVersion).version);
    // An optional key may be missing or null, but a wrong type is still an error: the text "3" is
    // not converted to the number 3.
    QByteArray stringVersion = kMessage;
    stringVersion.replace(R"("seq": 7)", R"("seq": 7, "version": "3")");
    EXPECT_TRUE(failsToDecode<PlazaMessage>(stringVersion));
    // The pattern takes the trailing comma too, so the text stays valid JSON and the failure comes
    // from the missing key, not from the parser.
    QByteArray noAttachments = kMessage;
    noAttachments.replace(R"("attachments": [{"id": "f1", "name": "a.png", "size": 12}],)", "");
    EXPECT_TRUE(failsToDecode<PlazaMessage>(noAttachments));
    // The reactions key is the last one, so deleting it would leave a dangling comma. Swapping in
    // an unknown key keeps the JSON valid and also shows that unknown keys are ignored.
    QByteArray noReactions = kMessage;
    noReactions.replace(R"("reactions": [{"emoji": "👍", "count": 2, "mine": true}])", R"("other": 1)");
    EXPECT_FALSE(decodeOrThrow<PlazaMessage>(noReactions).reactions);
}

TEST(ChatRecords, MessageEqualityCoversSavedAndReactions) {
    const auto a = decodeOrThrow<PlazaMessage>(kMessage);
    auto b = a;
    EXPECT_EQ(a, b);
    // Equal values must hash equally, or QSet would keep both copies of a in the last check of
    // this test.
    EXPECT_EQ(qHash(a), qHash(b));
    b.saved = true;
    EXPECT_NE(a, b);
    // Resets the saved flag first, so the next inequality can come from nothing but the changed
    // reaction count, 3 against 2.
    b = a;
    (*b.reactions)[0].count = 3;
    EXPECT_NE(a, b);
    // Three insertions leave two entries: the second a is a duplicate, while b differs in one
    // reaction count.
    EXPECT_EQ(QSet<PlazaMessage>({a, a, b}).size(), 2);
}

TEST(ChatRecords, RoomsPagesSearchAndSettings) {
    const auto rooms = decodeOrThrow<QList<PlazaRoom>>(R"([{"id": "r1", "name": "general", "kind": "channel", "unread": 3, "listed": null},
        {"id": "r2", "name": "Ole", "kind": "dm", "unread": 0, "list_rank": 2, "listed": false}])");
    ASSERT_EQ(rooms.size(), 2);
    EXPECT_FALSE(rooms[0].listed);
    EXPECT_FALSE(rooms[0].list_rank);
    // For an optional, EXPECT_FALSE checks just that no value is held. Comparing with false tells
    // an explicit false apart from the null in the first room.
    EXPECT_EQ(rooms[1].listed, false);
    // A list type needs an array at the top level; a single object is not wrapped into a list of
    // one.
    EXPECT_TRUE(failsToDecode<QList<PlazaRoom>>(R"({"id": "r1"})"));
    // A fractional count is rejected rather than truncated to 1.
    EXPECT_TRUE(failsToDecode<QList<PlazaRoom>>(R"([{"id": "r1", "name": "g", "kind": "channel", "unread": 1.5}])"));

    // The attachment has nothing but an id. An error that deep must fail the whole page, not
    // silently drop the attachment or its message.
    EXPECT_TRUE(failsToDecode<PlazaMessagePage>(R"({"messages": [{"id": "m1", "user_id": "u1", "author": "M", "body": "",
        "created_at": "t", "seq": 1, "reply_count": 0, "attachments": [{"id": "f1"}]}], "last_seq": 1, "has_more": false})"));
    EXPECT_TRUE(decodeOrThrow<PlazaMessageSearch>(R"({"results": []})").results.isEmpty());

    const auto s = decodeOrThrow<PlazaRoomSettings>(R"({"id": "r1", "name": "general", "kind": "channel", "created_by": "u1",
        "private": true, "archived": false, "members": ["u1", "u2"]})");
    // The JSON key is private, which is a C++ keyword, hence the trailing underscore on the
    // member.
    EXPECT_TRUE(s.private_);
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping
    // and would split the macro arguments at the comma.
    EXPECT_EQ(s.members, (QList<QString>{"u1", "u2"}));
    // Here the private key is left out, and it must not default to false. The empty members list
    // is not the problem, since the key is present.
    EXPECT_TRUE(failsToDecode<PlazaRoomSettings>(R"({"id": "r1", "name": "g", "kind": "channel", "created_by": "u1",
        "archived": false, "members": []})"));
}

TEST(HuddleRecords, StateDecodingAndRemoteConnections) {
    // A state without a running huddle may carry little more than the active flag. The helper
    // methods must cope with the missing participants and id instead of reading an empty optional.
    const auto bare = decodeOrThrow<PlazaHuddleState>(R"({"active": false, "participants": null})");
    EXPECT_FALSE(bare.id);
    EXPECT_FALSE(bare.participants);
    EXPECT_FALSE(bare.joined);
    EXPECT_TRUE(bare.remoteConnections("u1").isEmpty());
    EXPECT_EQ(bare.listID(), "");

    const auto s = decodeOrThrow<PlazaHuddleState>(R"({"active": true, "participants": [
        {"user_id": "u1", "name": "A", "conn": "c1", "muted": false, "video": false, "screen": false},
        {"user_id": "u2", "name": "B", "conn": "c2", "muted": true, "video": false, "screen": false},
        {"user_id": "u2", "name": "B", "conn": "c3", "muted": true, "video": false, "screen": false}]})");
    // The map goes from user id to connection and leaves out the user passed in. As u2 appears
    // twice, with c2 and then c3, the later entry wins and the result is u2 to c3.
    EXPECT_EQ(s.remoteConnections("u1"), (QMap<QString, QString>{{"u2", "c3"}}));
    // An id that matches nobody excludes nobody. Three participants still give two entries, u1 and
    // u2, because the map holds one connection per user.
    EXPECT_EQ(s.remoteConnections("nobody").size(), 2);
    // A participant without conn is rejected, so remoteConnections can rely on each one having a
    // connection.
    EXPECT_TRUE(failsToDecode<PlazaHuddleState>(R"({"active": true, "participants": [
        {"user_id": "u1", "name": "A", "muted": false, "video": false, "screen": false}]})"));
}

TEST(HuddleRecords, JoinAndPoll) {
    // The nested state needs no more than active, and an empty ice_servers array is a valid
    // answer.
    const auto j = decodeOrThrow<PlazaHuddleJoined>(R"({"sid": "s1", "conn": "c1", "state": {"active": true}, "ice_servers": []})");
    EXPECT_EQ(j.sid, "s1");
    EXPECT_TRUE(j.ice_servers.isEmpty());
    EXPECT_TRUE(failsToDecode<PlazaHuddleJoined>(R"({"sid": "s1", "conn": "c1", "state": {"active": true}, "ice_servers": [{"username": "x"}]})"));

    // The member is named signals_ because Qt defines signals as a macro by default. A null sdpMid
    // decodes to no value, while the line index 0 beside it is a real value.
    const auto p = decodeOrThrow<PlazaHuddlePolled>(R"({"joined": true, "state": {"active": true}, "signals": [
        {"seq": 4, "from": "u2", "from_conn": "c2", "type": "ice", "data": {"candidates": [{"candidate": "a", "sdpMid": null, "sdpMLineIndex": 0}]}}]})");
    ASSERT_EQ(p.signals_.size(), 1);
    EXPECT_FALSE(p.signals_[0].data.candidates->at(0).sdpMid);
    // Type checks reach down to the candidates inside a signal: the index "0" as text fails the
    // whole poll reply.
    EXPECT_TRUE(failsToDecode<PlazaHuddlePolled>(R"({"joined": true, "state": {"active": true}, "signals": [
        {"seq": 4, "from": "u2", "from_conn": "c2", "type": "ice", "data": {"candidates": [{"candidate": "a", "sdpMLineIndex": "0"}]}}]})"));
    // A poll with nothing to deliver must still send the signals key; its absence is an error, not
    // an empty list.
    EXPECT_TRUE(failsToDecode<PlazaHuddlePolled>(R"({"joined": true, "state": {"active": true}})"));
}

TEST(HuddleRecords, SignalPayloadEncodesAsReceived) {
    PlazaHuddleSignalData d;
    // Unset parts are left out of the encoded object rather than written as null, so a default
    // payload has no keys at all.
    EXPECT_TRUE(d.toJson().isEmpty());
    d.description = PlazaHuddleDescription{"offer", "v=0"};
    EXPECT_EQ(d.toJson(), (QJsonObject{{"description", QJsonObject{{"type", "offer"}, {"sdp", "v=0"}}}}));

    PlazaHuddleSignalData c;
    // Braces fill the fields in the order candidate, sdpMid, sdpMLineIndex, so reordering the
    // struct would change what these values mean.
    c.candidates = QList<PlazaHuddleCandidate>{{"candidate:1", std::nullopt, 1}, {"candidate:2", QString("0"), 0}};
    const QJsonObject o = c.toJson();
    const QJsonArray a = o.value("candidates").toArray();
    // Comparing the whole object also catches a stray "sdpMid": null, which a lookup of single
    // keys could miss.
    EXPECT_EQ(a[0].toObject(), (QJsonObject{{"candidate", "candidate:1"}, {"sdpMLineIndex", 1}}));
    EXPECT_TRUE(a[0].toObject().value("sdpMLineIndex").isDouble());
    EXPECT_EQ(a[1].toObject().value("sdpMid"), "0");
    // Decoding the encoder's own output checks that both directions agree on key names, and that
    // the missing description stays missing.
    const auto back = PlazaHuddleSignalData::fromJson(o);
    EXPECT_EQ(back.candidates->size(), 2);
    EXPECT_EQ(back.candidates->at(1).sdpMid, QString("0"));
    EXPECT_FALSE(back.description);
}

TEST(MailRecords, InboxThreadAndCamelCaseKeys) {
    // One thread card, decoded alone below and also pasted into an inbox document, so both routes
    // check the same keys.
    const QByteArray card = R"({"id": "t1", "from": {"name": "Ole", "email": "o@h.dev"}, "subject": "S", "snippet": "s",
        "lastMs": 1767225600000, "count": 2, "unread": true, "starred": false, "pinned": false, "hasAttachments": false, "category": "primary"})";
    const auto inbox = decodeOrThrow<PlazaMailInbox>(R"({"sections": [{"id": "s", "title": "Today", "threads": [)" + card + "]}], \"nextCursor\": null}");
    EXPECT_FALSE(inbox.nextCursor);
    // The value is far beyond the 32-bit limit of 2147483647, so the field must be 64 bits wide;
    // the LL suffix makes the expected side match.
    EXPECT_EQ(inbox.sections[0].threads[0].lastMs, 1767225600000LL);
    QByteArray snake = card;
    // Renames the key alone. The snake_case spelling is not accepted as an alias, so the card
    // counts as lacking lastMs.
    snake.replace("lastMs", "last_ms");
    EXPECT_TRUE(failsToDecode<PlazaMailCard>(snake));
    QByteArray stringTime = card;
    // Puts quotes around the digits: a number sent as text is refused even when it would parse
    // cleanly.
    stringTime.replace("1767225600000", "\"1767225600000\"");
    EXPECT_TRUE(failsToDecode<PlazaMailCard>(stringTime));

    const QByteArray msg = R"({"id": "m1", "from": {"name": "A", "email": "a@x"}, "to": [], "date": 1, "text": "t",
        "html": "", "unread": false, "snippet": "", "attachments": []})";
    const auto m = decodeOrThrow<PlazaMailMessage>(msg);
    // The cc key may be absent, whereas to is required even when it has no entries, as the noTo
    // case shows.
    EXPECT_FALSE(m.cc);
    EXPECT_EQ(m.html, QString(""));
    QByteArray noTo = msg;
    noTo.replace(R"("to": [],)", "");
    EXPECT_TRUE(failsToDecode<PlazaMailMessage>(noTo));
    QByteArray badPerson = msg;
    // A recipient with a name but no email fails the whole message.
    badPerson.replace(R"("to": [])", R"("to": [{"name": "B"}])");
    EXPECT_TRUE(failsToDecode<PlazaMailMessage>(badPerson));
    EXPECT_TRUE(failsToDecode<PlazaMailThreadResponse>(R"({"id": "t1", "subject": "", "messages": [], "readOnly": false})"));
}

TEST(MailRecords, SmallReplies) {
    // The url alone is not enough; the reply must also carry expiresIn.
    EXPECT_TRUE(failsToDecode<PlazaGoogleConnectionStart>(R"({"url": "https://x/api/native/google/start"})"));
    EXPECT_EQ(decodeOrThrow<PlazaGoogleConnectionStart>(R"({"url": "u", "expiresIn": 600})").expiresIn, 600);
    // The decoder keeps duplicates in the list. They collapse to one entry in a QSet, which
    // depends on the account's equality and hash agreeing.
    const auto accounts = decodeOrThrow<PlazaMailAccounts>(R"({"accounts": [{"address": "a@h.dev", "name": "A"}, {"address": "a@h.dev", "name": "A"}]})");
    EXPECT_EQ(QSet<PlazaMailAccount>(accounts.accounts.begin(), accounts.accounts.end()).size(), 1);
    // collected_week is text that arrives already formatted, such as "$1,250.00" in the snapshot
    // test, so a bare 1250 is a type error.
    EXPECT_TRUE(failsToDecode<PlazaStatusSnapshot::Money>(R"({"collected_week": 1250, "failed_count": 0})"));
    // The calendar flag is the number 1 here, and it must not be read as true.
    EXPECT_TRUE(failsToDecode<PlazaMailStatus>(R"({"configured": true, "email": "", "gmail": true, "organize": true, "calendar": 1, "sending": true})"));
}

TEST(CalendarRecords, EventsAndCalendars) {
    const QByteArray ev = R"({"id": "e1", "calendarId": "c1", "source": "google", "title": "Standup", "startMs": 1, "endMs": 2,
        "allDay": false, "location": "", "conferenceUrl": null, "description": "", "readOnly": false})";
    const auto e = decodeOrThrow<PlazaCalendarEvent>(ev);
    EXPECT_FALSE(e.conferenceUrl);
    QByteArray badUrl = ev;
    // Null is accepted for this key, but a number is not: optional covers absence, not a wrong
    // type.
    badUrl.replace(R"("conferenceUrl": null)", R"("conferenceUrl": 5)");
    EXPECT_TRUE(failsToDecode<PlazaCalendarEvent>(badUrl));
    QByteArray noLocation = ev;
    noLocation.replace(R"("location": "",)", "");
    // The same wrapper with an empty events array decodes on the next line, so this failure comes
    // from the event without a location.
    EXPECT_TRUE(failsToDecode<PlazaCalendarEvents>(R"({"events": [)" + noLocation + R"(], "timeZone": "UTC", "truncated": false})"));
    EXPECT_TRUE(decodeOrThrow<PlazaCalendarEvents>(R"({"events": [], "timeZone": "UTC", "truncated": false})").events.isEmpty());
    EXPECT_TRUE(failsToDecode<PlazaCalendarCreated>("{}"));

    const auto cals = decodeOrThrow<PlazaCalendars>(R"({"google": true, "calendars": [
        {"id": "a", "summary": "A", "primary": true, "accessRole": "reader", "selected": true},
        {"id": "b", "summary": "B", "primary": false, "accessRole": "writer", "selected": true, "hidden": true}]})");
    // Calendar a has no hidden key, and its absence counts as not hidden. Calendar b is selected
    // too, yet hidden wins and isShown returns false.
    EXPECT_TRUE(cals.calendars[0].isShown());
    // Write access follows accessRole, independently of visibility: reader gives false here, while
    // the hidden calendar b is still writable as writer.
    EXPECT_FALSE(cals.calendars[0].isWritable());
    EXPECT_FALSE(cals.calendars[1].isShown());
    EXPECT_TRUE(cals.calendars[1].isWritable());
    EXPECT_TRUE(failsToDecode<PlazaCalendars>(R"({"calendars": []})"));
}

TEST(WorkPlanRecords, PlanEntriesTasksAndCalls) {
    // The today entry carries just the keys an entry needs here. The plan's null people and
    // missing can_assign both decode to something that tests false.
    const auto plan = decodeOrThrow<PlazaWorkPlan>(R"({"person": {"id": "u1", "name": "M"}, "date": "2026-01-02",
        "overdue": [], "today": [{"id": "task:42", "kind": "task", "title": "Call", "due": "2026-01-02", "all_day": true}],
        "week": [], "upcoming": [], "people": null})");
    EXPECT_FALSE(plan.people);
    EXPECT_FALSE(plan.can_assign);
    const PlazaWorkEntry& entry = plan.today[0];
    EXPECT_FALSE(entry.version);
    EXPECT_FALSE(entry.can_complete);
    EXPECT_FALSE(entry.reminder_id);
    // The entry under week lacks all_day, which the accepted entry above has. One bad entry in one
    // section fails the entire plan.
    EXPECT_TRUE(failsToDecode<PlazaWorkPlan>(R"({"person": {"id": "u1", "name": "M"}, "date": "d", "overdue": [], "today": [],
        "week": [{"id": "x", "kind": "task", "title": "t", "due": "d"}], "upcoming": []})"));

    // A task may have a null assignee_id, which decodes to no value.
    EXPECT_FALSE(decodeOrThrow<PlazaAdminTask>(R"({"id": "t", "title": "", "notes": "", "assignee_id": null, "assignee": "",
        "status": "Open", "due_date": ""})").assignee_id);
    EXPECT_TRUE(failsToDecode<PlazaAdminTasks>(R"({"tasks": [{"id": "t", "title": "", "notes": "", "status": "Open", "due_date": ""}],
        "admins": [], "statuses": []})"));
    EXPECT_TRUE(failsToDecode<PlazaCallsPage>(R"({"calls": [{"id": "c", "source": "", "who": "", "client": "", "direction": "",
        "at": "", "duration": 125, "outcome": "", "notes": "", "external_recording": "", "mine": true}],
        "team": false, "can_coach": false, "people": []})"));
    EXPECT_EQ(decodeOrThrow<PlazaTeamPlanViewer>(R"({"id": "u1", "name": "M", "is_admin": true, "can_approve_posts": false,
        "can_coach": true, "tabs": [], "more": ["Dialer"]})").more, QList<QString>{"Dialer"});
}

TEST(SnapshotRecords, StatusAndTeam) {
    // The sales object is empty but present, and that is enough for it to decode. The quill object
    // comes last so that a test can cut it out together with the comma before it.
    const QByteArray base = R"({"date": "2026-01-02", "sales": {}, "fulfillment": {"awaiting": 1, "drafted_week": 2,
        "approved_week": 3, "live_week": 4}, "money": {"collected_week": "$1,250.00", "failed_count": 0},
        "clients": {"concern_count": 0}, "quill": {"open": 1, "failed_week": 0}})";
    const auto s = decodeOrThrow<PlazaStatusSnapshot>(base);
    EXPECT_FALSE(s.sales.today);
    EXPECT_FALSE(s.quill.note);
    EXPECT_EQ(s.money.collected_week, "$1,250.00");
    QByteArray noQuill = base;
    noQuill.replace(R"(, "quill": {"open": 1, "failed_week": 0})", "");
    // An absent section is an error, unlike the absent note inside quill, which simply has no
    // value.
    EXPECT_TRUE(failsToDecode<PlazaStatusSnapshot>(noQuill));

    // With people alone the snapshot decodes, and the remaining sections checked here stay unset.
    const auto t = decodeOrThrow<PlazaTeamSnapshot>(R"({"people": [{"id": "u1", "name": "M"}]})");
    EXPECT_FALSE(t.person);
    EXPECT_FALSE(t.plan);
    EXPECT_FALSE(t.dialer);
    EXPECT_FALSE(t.posts_awaiting);
    // Zero talk minutes must come through as a value inside a dialer section that is present,
    // distinct from the unset dialer above.
    EXPECT_EQ(decodeOrThrow<PlazaTeamSnapshot>(R"({"people": [], "dialer": {"logged": 1, "placed": 2, "talk_minutes": 0,
        "appointments_set": 0}})").dialer->talk_minutes, 0);
}

TEST(SalesRecords, LeadsConfigAndPipeline) {
    const QByteArray lead = R"({"id": "l1", "name": "N", "board": "B", "phone": "", "email": "", "website": "", "contact": "",
        "city": "", "state": "", "status": "", "follow_up": "", "attempts": 0, "callback_at": null})";
    const auto page = decodeOrThrow<PlazaSalesLeads>(R"({"leads": [)" + lead + R"(], "total": 1, "offset": 0, "callbacks_due": 0})");
    EXPECT_FALSE(page.leads[0].callback_at);
    EXPECT_FALSE(page.leads[0].last_outcome);
    QByteArray textAttempts = lead;
    // The pattern includes the key because replace changes all matches; a bare 0 could alter other
    // text in the lead.
    textAttempts.replace(R"("attempts": 0)", R"("attempts": "0")");
    EXPECT_TRUE(failsToDecode<PlazaSalesLeads>(R"({"leads": [)" + textAttempts + R"(], "total": 1, "offset": 0, "callbacks_due": 0})"));

    const QByteArray config = R"({"calls_active": true, "my_number_enabled": false, "my_cell": "", "sales_number": "",
        "texting_active": false, "booking_enabled": false})";
    // my_number may be missing, but the neighbouring my_cell may not, as the next case checks.
    EXPECT_FALSE(decodeOrThrow<PlazaSalesConfig>(config).my_number);
    QByteArray noCell = config;
    noCell.replace(R"("my_cell": "",)", "");
    EXPECT_TRUE(failsToDecode<PlazaSalesConfig>(noCell));

    const auto row = decodeOrThrow<PlazaPipelineRecord>(R"({"id": "p", "name": "", "board": "", "status": "", "stage_label": "",
        "source_name": "", "owner": "", "phone": "", "email": "", "contact": "", "city": "", "state": "", "follow_up": "",
        "attempts": 1, "value": 1200})");
    // JSON has a single number type, so the whole number 1200 must be accepted for a
    // floating-point field. A fraction is refused only where the field is an integer, like unread
    // in the rooms test.
    EXPECT_DOUBLE_EQ(row.value, 1200.0);
    EXPECT_FALSE(row.next_follow_up);
    // The embedded lead has just an id, so it fails the same checks as a lead in a list and takes
    // the outcome down with it.
    EXPECT_TRUE(failsToDecode<PlazaSalesOutcome>(R"({"id": "o", "lead": {"id": "l1"}})"));
}

TEST(CRMRecords, ContactIdentityAndPrimaryFlag) {
    const auto c = decodeOrThrow<PlazaCRMContact>(R"({"name": "Ada"})");
    // Without an id the list identity is built from the name: "record-" plus "Ada". Two contacts
    // that lack ids and share a name would therefore share an identity.
    EXPECT_EQ(c.listID(), "record-Ada");
    EXPECT_FALSE(c.isPrimary());
    EXPECT_EQ(decodeOrThrow<PlazaCRMContact>(R"({"id": "", "name": "Ada"})").listID(), "");
    // The flag arrives as a whole number, not a boolean: 2 counts as primary, 0 and a missing key
    // do not.
    EXPECT_TRUE(decodeOrThrow<PlazaCRMContact>(R"({"name": "Ada", "is_primary": 2})").isPrimary());
    EXPECT_FALSE(decodeOrThrow<PlazaCRMContact>(R"({"name": "Ada", "is_primary": 0})").isPrimary());
    // These cover a boolean, text and a fraction for is_primary, then a numeric name and a missing
    // one. Streaming the document into the assertion shows which case failed.
    for (const char* bad : {R"({"name": "A", "is_primary": true})", R"({"name": "A", "is_primary": "1"})",
                            R"({"name": "A", "is_primary": 1.5})", R"({"name": 3})", "{}"})
        EXPECT_TRUE(failsToDecode<PlazaCRMContact>(bad)) << bad;
    EXPECT_TRUE(decodeOrThrow<QList<PlazaClientSearchHit>>("[]").isEmpty());
    EXPECT_TRUE(failsToDecode<QList<PlazaClientSearchHit>>(R"([{"id": "c", "name": "n"}])"));
    // An empty object is not taken for an empty list, although an empty array is.
    EXPECT_TRUE(failsToDecode<QList<PlazaClientSearchHit>>(R"({})"));
}

TEST(TeamReplies, EveryKeyRequired) {
    // A count of zero is a valid answer and must not be confused with a missing key, which the
    // next line rejects.
    EXPECT_EQ(decodeOrThrow<PlazaSessionsEnded>(R"({"ok": true, "signed_out": 0})").signed_out, 0);
    EXPECT_TRUE(failsToDecode<PlazaSessionsEnded>(R"({"ok": true})"));
    EXPECT_TRUE(decodeOrThrow<PlazaTeamAccessChanged>(R"({"apps": [], "custom_access": false})").apps.isEmpty());
    // Null does not stand in for an empty list on a required key; the empty array above is
    // accepted.
    EXPECT_TRUE(failsToDecode<PlazaTeamAccessChanged>(R"({"apps": null, "custom_access": false})"));
    EXPECT_TRUE(failsToDecode<PlazaAccountNameChanged>(R"({"ok": true})"));
    // A false ok is ordinary data to the decoder, so callers must check the flag themselves; no
    // exception reports it.
    EXPECT_EQ(decodeOrThrow<PlazaAccountNameChanged>(R"({"ok": false, "name": "M"})").name, "M");
}
