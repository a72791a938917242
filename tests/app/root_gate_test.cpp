/*
 * Runs the sign-in gate against scripted services and checks which face it shows, which message it
 * leaves on the card and which services it called. A test first fills the reply queues and then
 * starts a restore, sign-in or sign-out; the fake services take one reply per call and count the
 * calls. They finish without suspending unless a hold flag is set, so the outcome can be read
 * right after the start. With a hold flag the operation stops halfway, which lets a test look at
 * the state in between and try to start a second one before waking it.
 */
#include "app/sign_in_gate.h"

#include "api/errors.h"
#include "app/refresh_loop.h"

#include "app_test_print.h"

#include "support/test_api.h"

#include <gtest/gtest.h>
#include <deque>
#include <variant>

namespace {

using Face = PlazaSignInGate::Face;

// The id is fixed at "u1", which is what the opened list then contains. Only the apps vary, and
// whether "Home" is among them decides if the workspace opens.
PlazaSession gateSession(QList<QString> apps) { return testSession(QStringLiteral("u1"), QStringLiteral("t"), std::move(apps)); }

// Either the value a service returns or the exception it throws, so one queue can script successes
// and failures in order.
template <class T> using Reply = std::variant<T, std::exception_ptr>;
// The parameter keeps its concrete type, so the stored exception can be caught by that type. The
// result converts to a Reply of any value type.
std::exception_ptr gateError(const auto& e) { return std::make_exception_ptr(e); }

// Copies the front entry before removing it, because pop_front() destroys it. The queue must not
// be empty, so a test has to queue a reply for each call it expects to get this far.
template <class T> T take(std::deque<Reply<T>>& q) {
    Reply<T> r = q.front();
    q.pop_front();
    if (auto* e = std::get_if<std::exception_ptr>(&r)) std::rethrow_exception(*e);
    return std::get<T>(r);
}

// The gate is declared last and so destroyed first, while the state its services use through the
// captured pointer is still there.
struct GateFixture {
    // An empty optional stands for no stored cookie. By default one is stored, so restore() goes
    // on to read the session.
    std::optional<QByteArray> token = QByteArray("cookie");
    std::deque<Reply<PlazaSession>> sessions;
    std::deque<Reply<QString>> signIns;
    std::deque<std::exception_ptr> logouts;  // null: success
    int refreshCalls = 0, logoutCalls = 0, localCalls = 0, resetCalls = 0, settingsClosed = 0;
    QList<QString> opened;
    // Holds the changes the gate signals after the fixture has connected, so the opening face it
    // starts with is not in the list.
    QList<Face> faces;
    // Read when the service is called, so a flag must be set before the operation starts. The
    // matching gate then lets the call go on.
    bool holdSignIn = false, holdRefresh = false;
    PlazaWakeup signInGate, refreshGate;
    std::unique_ptr<PlazaSignInGate> gate;

    GateFixture() {
        PlazaSignInGate::Services s;
        s.storedToken = [this]() -> QCoro::Task<std::optional<QByteArray>> {
            std::optional<QByteArray> copy = token;  // co_return of a member may move it away
            co_return copy;
        };
        s.refreshSession = [this]() -> QCoro::Task<PlazaSession> {
            // Counted before the hold, so a call that is still waiting already shows in the
            // number.
            ++refreshCalls;
            if (holdRefresh) co_await refreshGate.wait();
            co_return take(sessions);
        };
        s.browserSignIn = [this]() -> QCoro::Task<QString> {
            if (holdSignIn) co_await signInGate.wait();
            co_return take(signIns);
        };
        s.logout = [this]() -> QCoro::Task<void> {
            ++logoutCalls;
            // An empty queue means success, so tests queue an entry only for a logout that should
            // fail. The copy is made before the entry is removed.
            auto e = logouts.empty() ? nullptr : logouts.front();
            if (!logouts.empty()) logouts.pop_front();
            if (e) std::rethrow_exception(e);
            co_return;
        };
        s.signOutLocally = [this] { ++localCalls; };
        s.openHome = [this](const PlazaSession& s) { opened.append(s.id); };
        s.resetNavigation = [this] { ++resetCalls; };
        s.closeSettings = [this] { ++settingsClosed; };
        gate = std::make_unique<PlazaSignInGate>(std::move(s));
        // Connected without a context object, so the connection lasts until the gate itself goes,
        // which happens before the faces list does.
        QObject::connect(gate.get(), &PlazaSignInGate::faceChanged, [this](Face f) { faces.append(f); });
    }
    void restore() { gate->startRestore(); }
};

}  // namespace

// Nothing has been started yet, so this is the state the gate is constructed in.
TEST(SignInGate, StartsOnTheOpeningScreen) {
    GateFixture f;
    EXPECT_EQ(f.gate->face(), Face::opening);
    EXPECT_TRUE(f.gate->checking());
    EXPECT_FALSE(f.gate->signedIn());
}

TEST(SignInGate, RestoreOutcomes) {
    struct Case {
        const char* name;
        std::optional<QByteArray> token;
        // Also given for the case without a cookie, where it must stay in the queue: the refresh
        // count checked below is then 0.
        Reply<PlazaSession> reply;
        Face face;
        QString error;
        int opened;
    } cases[] = {
        {"no stored cookie", std::nullopt, gateSession({"Home"}), Face::signIn, "", 0},
        {"home", QByteArray("c"), gateSession({"CRM", "Home"}), Face::workspace, "", 1},
        {"no home", QByteArray("c"), gateSession({"CRM"}), Face::signIn, "This account cannot open Plaza Home.", 0},
        {"rejected", QByteArray("c"), gateError(PlazaAPIError::signedOut()), Face::signIn, "Sign in to continue.", 0},
        {"offline", QByteArray("c"), gateError(PlazaNetworkError(QNetworkReply::HostNotFoundError, "x")), Face::signIn,
         "Plaza is unreachable. Check your connection and retry.", 0},
        {"server message", QByteArray("c"), gateError(PlazaAPIError::server("Down for maintenance.")), Face::signIn,
         "Plaza is unreachable. Check your connection and retry.", 0},
        {"unreadable", QByteArray("c"), gateError(PlazaAPIError::invalidResponse()), Face::signIn,
         "Plaza is unreachable. Check your connection and retry.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GateFixture f;
        f.token = c.token;
        f.sessions = {c.reply};
        f.restore();
        // The fake services did not suspend, so the restore has already run to its end here.
        EXPECT_EQ(f.gate->face(), c.face);
        EXPECT_EQ(f.gate->error(), c.error);
        EXPECT_EQ(f.opened.size(), c.opened);
        EXPECT_EQ(f.refreshCalls, c.token ? 1 : 0);
        // Looks for the opposite outcome among the signalled faces. A restore that ends in the
        // workspace must not flash the card first, and one that ends on the card must not flash
        // the workspace.
        EXPECT_FALSE(f.faces.contains(c.face == Face::workspace ? Face::signIn : Face::workspace))
            << "no face in between";
    }
}

TEST(SignInGate, RetryShowsTheOpeningScreenAgainAndRepeatsTheCheck) {
    GateFixture f;
    // The first check takes the error and the retry takes the session. The click in between must
    // take nothing, or the retry would find the queue empty.
    f.sessions = {gateError(PlazaNetworkError(QNetworkReply::HostNotFoundError, "x")), gateSession({"Home"})};
    f.restore();
    ASSERT_EQ(f.gate->face(), Face::signIn);
    f.holdRefresh = true;
    f.restore();
    EXPECT_EQ(f.gate->face(), Face::opening);
    f.restore();  // a second click while one runs starts nothing
    // One call for the failed check and one for the retry that is being held.
    EXPECT_EQ(f.refreshCalls, 2);
    f.refreshGate.wake();
    EXPECT_EQ(f.gate->face(), Face::workspace);
    EXPECT_EQ(f.gate->error(), "");
    EXPECT_EQ(f.opened, QList<QString>{"u1"});
}

TEST(SignInGate, SignInOutcomes) {
    struct Case {
        const char* name;
        Reply<QString> browser;
        // Empty when the browser step fails, because the session must not be read then. The
        // refresh count below confirms it.
        std::optional<Reply<PlazaSession>> session;
        Face face;
        // "earlier" is a marker, not a message: it means the text already on the card has to stay,
        // as it does when the user cancels.
        QString error;
    } cases[] = {
        {"home", QString("Ada"), gateSession({"Home"}), Face::workspace, ""},
        {"no home", QString("Ada"), gateSession({"Mail"}), Face::signIn, "This account cannot open Plaza Home."},
        {"sheet closed", gateError(PlazaCancelled()), std::nullopt, Face::signIn, "earlier"},
        {"load cancelled", gateError(PlazaNetworkError(QNetworkReply::OperationCanceledError, "c")), std::nullopt,
         Face::signIn, "earlier"},
        {"expired", gateError(NativeAuthError::failed("Sign-in expired. Start again.")), std::nullopt, Face::signIn,
         "Sign-in expired. Start again."},
        {"keyring", gateError(NativeAuthError::keychain()), std::nullopt, Face::signIn,
         "This computer could not save your sign-in. Check your keyring and try again."},
        {"session read fails", QString("Ada"), gateError(PlazaAPIError::server("No such user.")), Face::signIn,
         "No such user."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GateFixture f;
        // The restore without a token brings the gate to the card without reading a session. The
        // one after it is rejected, so this setup accounts for exactly one refresh call.
        f.token.reset();
        f.restore();
        f.sessions = {gateError(PlazaAPIError::signedOut())};
        f.token = "x";
        f.restore();  // puts a message on the card
        ASSERT_EQ(f.gate->error(), "Sign in to continue.");
        f.signIns = {c.browser};
        f.sessions.clear();
        if (c.session) f.sessions.push_back(*c.session);
        f.holdSignIn = true;
        f.gate->startSignIn();
        EXPECT_TRUE(f.gate->signingIn());
        EXPECT_EQ(f.gate->face(), Face::signIn) << "the card stays while the sign-in runs";
        // Both calls must be ignored while the browser step is held. Just one browser reply is
        // queued, so a second sign-in would have nothing to take.
        f.gate->startSignIn();
        f.restore();
        f.signInGate.wake();
        EXPECT_FALSE(f.gate->signingIn());
        EXPECT_EQ(f.gate->face(), c.face);
        // The text of a server error is shown here as it came, whereas a failed restore replaces
        // it with the fixed "unreachable" message.
        EXPECT_EQ(f.gate->error(), c.error == "earlier" ? QString("Sign in to continue.") : c.error);
        EXPECT_EQ(f.refreshCalls, 1 + (c.session ? 1 : 0)) << "no second sign-in or restore while one runs";
    }
}

TEST(SignInGate, SignOutAndTheSignedOutHandler) {
    GateFixture f;
    f.sessions = {gateSession({"Home"})};
    f.restore();
    ASSERT_EQ(f.gate->face(), Face::workspace);

    f.logouts = {gateError(PlazaNetworkError(QNetworkReply::TimeoutError, "The request timed out."))};
    // signOut() returns the message to show when it failed, and an empty optional when it
    // succeeded.
    EXPECT_EQ(QCoro::waitFor(f.gate->signOut()), std::optional<QString>("The request timed out."));
    EXPECT_EQ(f.gate->face(), Face::workspace) << "a failed sign-out keeps the workspace";
    EXPECT_EQ(f.resetCalls, 0);

    // The one queued failure has been used up, so this second attempt succeeds.
    EXPECT_EQ(QCoro::waitFor(f.gate->signOut()), std::nullopt);
    EXPECT_EQ(f.gate->face(), Face::signIn);
    EXPECT_EQ(f.settingsClosed, 1);
    EXPECT_EQ(f.resetCalls, 1);
    EXPECT_EQ(f.gate->error(), "");

    // A session the service no longer knows counts as signed out.
    GateFixture g;
    g.sessions = {gateSession({"Home"})};
    g.restore();
    g.logouts = {gateError(PlazaAPIError::signedOut())};
    EXPECT_EQ(QCoro::waitFor(g.gate->signOut()), std::nullopt);
    EXPECT_EQ(g.gate->face(), Face::signIn);

    // The handler a screen calls: back to the card, message as it was.
    GateFixture h;
    // The first session lacks Home and puts a message on the card; the second one is for the
    // sign-in that follows.
    h.sessions = {gateSession({"CRM"}), gateSession({"Home"})};
    h.restore();
    ASSERT_EQ(h.gate->error(), "This account cannot open Plaza Home.");
    h.signIns = {QString("Ada")};
    h.gate->startSignIn();
    ASSERT_EQ(h.gate->face(), Face::workspace);
    auto handler = h.gate->signedOutHandler();
    // The successful sign-in already cleared the earlier message, so leaving it as it was means an
    // empty one.
    handler();
    EXPECT_EQ(h.gate->face(), Face::signIn);
    EXPECT_EQ(h.gate->error(), "") << "the handler leaves the card's message as it was";
    EXPECT_EQ(h.settingsClosed, 1);
    EXPECT_EQ(h.resetCalls, 1);
    // The handler is a copy held by the test, so it outlives the gate and has to cope with that by
    // itself.
    h.gate.reset();
    handler();  // harmless once the gate is gone
}

TEST(SignInGate, WithdrawnAccessAlsoEndsTheSessionOnTheService) {
    for (bool logoutFails : {false, true}) {
        SCOPED_TRACE(logoutFails);
        GateFixture f;
        f.sessions = {gateSession({"Home"})};
        f.restore();
        if (logoutFails) f.logouts = {gateError(PlazaNetworkError(QNetworkReply::HostNotFoundError, "x"))};
        // Waits for the whole task, so the counts below include both the request to the service
        // and the local clean-up after it.
        QCoro::waitFor(f.gate->endForWithdrawnAccess());
        EXPECT_EQ(f.logoutCalls, 1) << "POST /api/logout is sent";
        EXPECT_EQ(f.localCalls, 1) << "and the local session ends whatever the service said";
        EXPECT_EQ(f.settingsClosed, 1);
        EXPECT_EQ(f.resetCalls, 1);
        EXPECT_EQ(f.gate->face(), Face::signIn);
        EXPECT_EQ(f.gate->error(), "Your Plaza access changed. Sign in again if you need this workspace.");
    }
}
