/*
 * Runs the refresh loop and the accent sync against scripted replies, with no server and no real
 * clock. A test queues replies in a fixture, starts a run with setSignedIn(true) or follow(), and
 * moves the loop on by firing its manual delay. The service lambdas take replies from the front of
 * the queue and count their calls. They finish at once unless a gate holds them, so a test can
 * check results right after the call that caused them. The gates let a test change state while a
 * request is still open.
 */
#include "loop_fakes.h"

#include "api/errors.h"

#include "app_test_print.h"

#include <gtest/gtest.h>

namespace {

using Rooms = QList<PlazaRoomUnread>;
using RoomsReply = std::variant<Rooms, std::exception_ptr>;

// The id defaults to "u1" in each session built here, so the accent tests see repeated calls as
// one account. An accent of nullopt stands for an account that has none set.
PlazaSession refreshSession(QList<QString> apps, std::optional<QString> accent = std::nullopt, QString id = "u1") {
    PlazaSession s;
    s.id = id;
    s.name = "Ada Quill";
    s.email = "ada@example.com";
    s.csrf = "t";
    s.apps = std::move(apps);
    s.accent = std::move(accent);
    return s;
}

// One loop with scripted replies.
struct LoopFixture {
    // One entry is used per rooms request, front first. When the queue is empty the last good list
    // is repeated, so a test needs to script only the rounds where something changes.
    std::deque<RoomsReply> roomReplies;
    Rooms lastRooms;
    std::deque<std::variant<PlazaSession, std::exception_ptr>> sessionReplies;
    int roomCalls = 0, sessionCalls = 0, huddleCalls = 0, leaveCalls = 0, signedOutCalls = 0, withdrawnCalls = 0;
    bool active = false;
    bool holdRooms = false;  // the next rooms request waits for release()
    PlazaWakeup roomsGate;
    RecordingNotifier notifier;
    RecordingBadge badge;
    // Owned by the loop once the constructor has set its parent, so this pointer is valid for as
    // long as the loop is.
    ManualDelay* delay = new ManualDelay;
    // Declared last so that it is destroyed first: the loop holds references to the notifier and
    // badge, and its lambdas point back into this fixture.
    std::unique_ptr<PlazaRefreshLoop> loop;

    LoopFixture() {
        PlazaRefreshLoop::Services s;
        s.rooms = [this]() -> QCoro::Task<Rooms> {
            ++roomCalls;
            // The call is already counted here, so a held request shows in roomCalls. The reply is
            // picked after the wait, from whatever the queue holds when the gate opens.
            if (holdRooms) co_await roomsGate.wait();
            RoomsReply r = roomReplies.empty() ? RoomsReply(lastRooms) : roomReplies.front();
            if (!roomReplies.empty()) roomReplies.pop_front();
            if (auto* e = std::get_if<std::exception_ptr>(&r)) std::rethrow_exception(*e);
            // Reached by good replies only. After a list and then an error, an empty queue gives
            // that list again, not the error.
            lastRooms = std::get<Rooms>(r);
            co_return std::get<Rooms>(r);
        };
        s.refreshSession = [this]() -> QCoro::Task<PlazaSession> {
            ++sessionCalls;
            // Without a script the account still has Home, so access checks pass and long runs
            // need no setup.
            auto r = sessionReplies.empty() ? decltype(sessionReplies)::value_type(refreshSession({"Home"}))
                                            : sessionReplies.front();
            if (!sessionReplies.empty()) sessionReplies.pop_front();
            if (auto* e = std::get_if<std::exception_ptr>(&r)) std::rethrow_exception(*e);
            co_return std::get<PlazaSession>(r);
        };
        s.refreshHuddles = [this]() -> QCoro::Task<void> {
            ++huddleCalls;
            co_return;
        };
        s.leaveHuddle = [this]() -> QCoro::Task<void> {
            ++leaveCalls;
            co_return;
        };
        s.signedOut = [this] {
            ++signedOutCalls;
            // The callback ends the run from inside the loop's own round, so the loop has to cope
            // with setSignedIn(false) before that round has returned.
            loop->setSignedIn(false);
        };
        s.accessWithdrawn = [this]() -> QCoro::Task<void> {
            ++withdrawnCalls;
            loop->setSignedIn(false);
            co_return;
        };
        s.applicationActive = [this] { return active; };
        loop = std::make_unique<PlazaRefreshLoop>(std::move(s), notifier, badge, delay);
        delay->setParent(loop.get());
    }
};

Rooms rooms(std::initializer_list<std::tuple<const char*, const char*, qint64>> list) {
    Rooms out;
    for (auto [id, name, n] : list) out.append(PlazaRoomUnread{id, name, n});
    return out;
}

// Taking the concrete type matters: make_exception_ptr stores a copy of the static type, and a
// base reference would cut off the derived part that the catching code looks at.
std::exception_ptr refreshError(const auto& e) { return std::make_exception_ptr(e); }

}  // namespace

// Totals by round: 3+0 = 3, then 5+0+2 = 7, then 5+1+1 = 7, then 0. General rises from 3 to 5 in
// round two and Sales from 0 to 1 in round three, which makes two notes. New room starts at 2 and
// falls to 1, so it never gets one.
TEST(RefreshLoop, FirstRoundIsBaselineLaterRisesNotifyAndBadgeFollowsTotal) {
    LoopFixture f;
    f.roomReplies = {rooms({{"a", "General", 3}, {"b", "Sales", 0}}),
                     rooms({{"a", "General", 5}, {"b", "Sales", 0}, {"c", "New room", 2}}),
                     rooms({{"a", "General", 5}, {"b", "Sales", 1}, {"c", "New room", 1}}),
                     rooms({{"a", "General", 0}, {"b", "Sales", 0}})};
    // Signing in runs the first round at once; the delay is started for the round after it.
    f.loop->setSignedIn(true);
    EXPECT_EQ(f.roomCalls, 1);
    EXPECT_TRUE(f.notifier.notes.isEmpty()) << "nothing is announced right after sign-in";
    EXPECT_EQ(f.badge.label(), "3");
    EXPECT_EQ(f.huddleCalls, 1);
    EXPECT_TRUE(f.delay->isActive());
    EXPECT_EQ(f.delay->interval(), std::chrono::milliseconds(8000));

    ASSERT_TRUE(f.delay->fire());
    // Stops the test on a wrong size, because the next lines index into the list.
    ASSERT_EQ(f.notifier.notes.size(), 1) << "a room seen for the first time only sets its baseline";
    EXPECT_EQ(f.notifier.notes[0].title, "New message in General");
    EXPECT_EQ(f.notifier.notes[0].body, "5 unread messages");
    EXPECT_EQ(f.badge.label(), "7");
    EXPECT_EQ(f.loop->unreadTotal(), 7);

    ASSERT_TRUE(f.delay->fire());
    ASSERT_EQ(f.notifier.notes.size(), 2);
    EXPECT_EQ(f.notifier.notes[1].title, "New message in Sales");
    EXPECT_EQ(f.notifier.notes[1].body, "1 unread message");

    ASSERT_TRUE(f.delay->fire());
    EXPECT_EQ(f.notifier.notes.size(), 2) << "falling counts announce nothing";
    EXPECT_EQ(f.badge.label(), "") << "badge removed when every room is read";
    EXPECT_FALSE(f.loop->observedUnread().contains("c")) << "rooms no longer listed drop out";
}

TEST(RefreshLoop, NoNotificationWhileTheApplicationIsActiveButBaselineMoves) {
    LoopFixture f;
    // The count goes from 1 to 4 while active, then stays at 4. Had the baseline stayed at 1, the
    // third round would announce the rise late.
    f.roomReplies = {rooms({{"a", "General", 1}}), rooms({{"a", "General", 4}}), rooms({{"a", "General", 4}})};
    f.loop->setSignedIn(true);
    f.active = true;
    f.delay->fire();
    EXPECT_TRUE(f.notifier.notes.isEmpty());
    f.active = false;
    f.delay->fire();
    EXPECT_TRUE(f.notifier.notes.isEmpty()) << "the count seen while active is the new baseline";
}

TEST(RefreshLoop, AccessIsCheckedEveryEighthRoundAndWithdrawnHomeEndsTheWorkspace) {
    LoopFixture f;
    f.loop->setSignedIn(true);
    // Sign-in was round 1, so seven fires reach round 8. The following batches of eight end at
    // rounds 16 and 24, where the next two checks fall.
    for (int i = 1; i < 8; ++i) ASSERT_TRUE(f.delay->fire());
    EXPECT_EQ(f.loop->rounds(), 8);
    EXPECT_EQ(f.sessionCalls, 1) << "first access check after the 8th round, not at the start";
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(f.delay->fire());
    EXPECT_EQ(f.sessionCalls, 2);
    EXPECT_EQ(f.withdrawnCalls, 0);

    // A valid session that lacks Home: this goes to accessWithdrawn, not to signedOut.
    f.sessionReplies = {refreshSession({"CRM", "Clients"})};
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(f.delay->fire());
    EXPECT_EQ(f.withdrawnCalls, 1);
    EXPECT_FALSE(f.loop->signedIn());
    EXPECT_EQ(f.badge.label(), "");
    EXPECT_FALSE(f.delay->isActive());
    const int calls = f.roomCalls;
    EXPECT_FALSE(f.delay->fire());
    EXPECT_EQ(f.roomCalls, calls) << "no round after the workspace closed";
}

TEST(RefreshLoop, LostSessionSignsOutOtherFailuresAreSkipped) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool signsOut;
    } cases[] = {
        {"signed out", refreshError(PlazaAPIError::signedOut()), true},
        {"server", refreshError(PlazaAPIError::server("Busy.")), false},
        {"unreadable", refreshError(PlazaAPIError::invalidResponse()), false},
        {"offline", refreshError(PlazaNetworkError(QNetworkReply::HostNotFoundError, "offline")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopFixture f;
        // Round two fails. For the errors that are skipped, round three rises from 2 to 3 and
        // gives one note, which shows that the baseline of 2 outlived the failure.
        f.roomReplies = {rooms({{"a", "General", 2}}), c.error, rooms({{"a", "General", 3}})};
        f.loop->setSignedIn(true);
        f.delay->fire();
        EXPECT_EQ(f.signedOutCalls, c.signsOut ? 1 : 0);
        if (c.signsOut) {
            EXPECT_FALSE(f.loop->signedIn());
            EXPECT_TRUE(f.loop->observedUnread().isEmpty());
            EXPECT_EQ(f.badge.label(), "");
            EXPECT_EQ(f.leaveCalls, 1) << "the clean-up run leaves the huddle";
        } else {
            EXPECT_EQ(f.badge.label(), "2") << "counts and badge stay as they were";
            ASSERT_TRUE(f.delay->fire()) << "the loop goes on";
            EXPECT_EQ(f.notifier.notes.size(), 1);
        }
    }
    // The same rule for the access check.
    LoopFixture f;
    // Used at round 8, the first access check. The reply queued after it is used at round 16.
    f.sessionReplies = {refreshError(PlazaNetworkError(QNetworkReply::TimeoutError, "t"))};
    f.loop->setSignedIn(true);
    for (int i = 1; i < 8; ++i) f.delay->fire();
    EXPECT_TRUE(f.loop->signedIn());
    f.sessionReplies = {refreshError(PlazaAPIError::signedOut())};
    for (int i = 0; i < 8; ++i) f.delay->fire();
    EXPECT_EQ(f.signedOutCalls, 1);
    EXPECT_EQ(f.withdrawnCalls, 0);
}

TEST(RefreshLoop, SignOutCleansUpAndDropsAReplyOfTheEndedRun) {
    LoopFixture f;
    // The loop has not been signed in yet, and the clean-up still has to run.
    f.loop->setSignedIn(false);
    EXPECT_EQ(f.leaveCalls, 1) << "the clean-up also runs at launch";
    EXPECT_EQ(f.badge.label(), "");
    EXPECT_EQ(f.roomCalls, 0);

    f.roomReplies = {rooms({{"a", "General", 2}}), rooms({{"a", "General", 9}})};
    f.loop->setSignedIn(true);
    // Puts something in the dismissed set, so that finding it empty after sign-out proves it was
    // cleared.
    f.loop->dismissHuddle("a");
    EXPECT_EQ(f.badge.label(), "2");
    f.holdRooms = true;
    f.delay->fire();  // second round now waits for its reply
    f.loop->setSignedIn(false);
    EXPECT_TRUE(f.loop->observedUnread().isEmpty());
    EXPECT_TRUE(f.loop->dismissedHuddles().isEmpty());
    EXPECT_EQ(f.badge.label(), "");
    // Resumes the held request, which now returns 9 for a room last seen at 2. If the loop took
    // it, the badge would show 9 and a note would appear.
    f.roomsGate.wake();  // the late reply of the ended run
    EXPECT_TRUE(f.loop->observedUnread().isEmpty());
    EXPECT_EQ(f.badge.label(), "");
    EXPECT_TRUE(f.notifier.notes.isEmpty());

    // Signing in again starts a fresh first round with a fresh baseline.
    f.holdRooms = false;
    // The same 9 is now a first count, so it sets the baseline silently, and the round counter
    // starts again at 1.
    f.roomReplies = {rooms({{"a", "General", 9}})};
    f.loop->setSignedIn(true);
    EXPECT_TRUE(f.notifier.notes.isEmpty());
    EXPECT_EQ(f.loop->rounds(), 1);
}

TEST(RefreshLoop, RoomListedTwiceKeepsOneCount) {
    LoopFixture f;
    // The first entry wins: the result is 2, not the later 5 and not the sum 7.
    f.roomReplies = {rooms({{"a", "General", 2}, {"a", "General", 5}})};
    f.loop->setSignedIn(true);
    EXPECT_EQ(f.loop->observedUnread().value("a"), 2);
    EXPECT_EQ(f.badge.label(), "2");
}

// ---- accent --------------------------------------------------------------------------------

namespace {
// Stands in for both sides of the sync: stored is this computer's accent, and replies are the
// account's answers to an offer. An answer is an accent, no accent or an exception. There is no
// default answer, so a test must queue one for each offer it lets through.
struct AccentFixture {
    QString stored;
    QStringList adopted;
    QStringList offered;
    std::deque<std::variant<std::optional<QString>, std::exception_ptr>> replies;
    bool hold = false;
    PlazaWakeup gate;
    std::unique_ptr<PlazaAccentSync> sync;
    AccentFixture() {
        PlazaAccentSync::Services s;
        s.localAccent = [this] { return stored; };
        s.adoptAccent = [this](const QString& a) {
            adopted.append(a);
            stored = a;
        };
        // The accent is taken by value because the coroutine may be suspended at the gate after
        // the caller's string is gone.
        s.seedAccount = [this](QString a) -> QCoro::Task<std::optional<QString>> {
            offered.append(a);
            if (hold) co_await gate.wait();
            auto r = replies.front();
            replies.pop_front();
            if (auto* e = std::get_if<std::exception_ptr>(&r)) std::rethrow_exception(*e);
            co_return std::get<std::optional<QString>>(r);
        };
        sync = std::make_unique<PlazaAccentSync>(std::move(s));
    }
};
}  // namespace

TEST(AccentSync, AccountAccentWinsOverThisComputer) {
    AccentFixture f;
    f.stored = "purple";
    // No session: nothing is adopted or offered.
    f.sync->follow(std::nullopt);
    // Green differs from the stored purple and is adopted, which also updates stored. The second
    // green therefore matches and changes nothing.
    f.sync->follow(refreshSession({"Home"}, "green"));
    EXPECT_EQ(f.adopted, QStringList{"green"});
    f.sync->follow(refreshSession({"Home"}, "green"));
    EXPECT_EQ(f.adopted.size(), 1) << "same accent: nothing";
    EXPECT_TRUE(f.offered.isEmpty());
}

TEST(AccentSync, UnsetAccountIsSeededOncePerSessionAndRetriedAfterAFailure) {
    AccentFixture f;
    f.stored = "purple";
    // One reply is enough, since the second follow must not make an offer. It equals the local
    // accent, so nothing is adopted either.
    f.replies = {std::optional<QString>("purple")};
    f.sync->follow(refreshSession({"Home"}, std::nullopt));
    f.sync->follow(refreshSession({"Home"}, QString("mauve")));  // unknown counts as unset
    EXPECT_EQ(f.offered, QStringList{"purple"});
    EXPECT_EQ(f.sync->seededFor(), QString("u1"));
    EXPECT_TRUE(f.adopted.isEmpty());

    AccentFixture g;  // missing local accent offers the first one; a failure allows another offer
    // The three replies are a failure, an answer without accent, and orange. The first two leave
    // seededFor unset and stored empty, so blue is offered each time until orange is adopted.
    g.replies = {refreshError(PlazaNetworkError(QNetworkReply::TimeoutError, "t")), std::optional<QString>(),
                 std::optional<QString>("orange")};
    g.sync->follow(refreshSession({"Home"}));
    EXPECT_EQ(g.sync->seededFor(), std::nullopt);
    g.sync->follow(refreshSession({"Home"}));
    EXPECT_EQ(g.sync->seededFor(), std::nullopt) << "a reply without accent allows another offer";
    g.sync->follow(refreshSession({"Home"}));
    EXPECT_EQ(g.offered, (QStringList{"blue", "blue", "blue"}));
    EXPECT_EQ(g.adopted, QStringList{"orange"}) << "an accent chosen elsewhere meanwhile wins";
    EXPECT_EQ(g.sync->seededFor(), QString("u1"));
}

TEST(AccentSync, NoSecondOfferWhileOneIsUnderWay) {
    AccentFixture f;
    f.hold = true;
    f.replies = {std::optional<QString>("blue")};
    f.sync->follow(refreshSession({"Home"}));
    // Arrives while the first offer waits at the gate, before seededFor is set, so the open offer
    // itself has to block a second one.
    f.sync->follow(refreshSession({"Home"}));
    EXPECT_EQ(f.offered.size(), 1);
    f.gate.wake();
    EXPECT_EQ(f.sync->seededFor(), QString("u1"));
}

