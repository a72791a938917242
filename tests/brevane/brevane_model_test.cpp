/*
 * Drives the workspace model through sign-in runs that the test answers by hand, so success,
 * failure, cancellation and overlap can be replayed in a chosen order. The model gets a callback
 * that starts a coroutine numbered by call order. Answering that number resumes the coroutine, and
 * the outcome is read straight afterwards from the model's url and note. The url stays empty while
 * a run is pending. gtest builds a new fixture for each test, so numbering starts again at 0.
 */
#include "api/errors.h"
#include "brevane/brevane_model.h"

#include <QCoroSignal>
#include <QMap>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Handoff requests that stay pending until the test answers them, in any order.
class PendingHandoffs : public QObject {
    Q_OBJECT
public:
    int calls = 0;

    // A QCoro task starts running as soon as it is called, so the number is taken before the first
    // wait and follows the order of the calls.
    QCoro::Task<QString> next() {
        // Each answer wakes all waiting runs, so the loop looks for its own number and otherwise
        // waits again: with runs 0 and 1 pending, answering 1 leaves run 0 suspended. An answer
        // stored beforehand is found without waiting.
        const int call = calls++;
        while (!m_answers.contains(call)) co_await qCoro(this, &PendingHandoffs::answered);
        const auto answer = m_answers.take(call);
        if (answer.error) std::rethrow_exception(answer.error);
        co_return answer.code;
    }
    void succeed(int call, const QString& code) { answer(call, {code, nullptr}); }
    // The exception is stored under its static type E, so pass the exact error type that the model
    // should see.
    template <class E> void fail(int call, E error) { answer(call, {{}, std::make_exception_ptr(error)}); }

signals:
    void answered();

private:
    struct Answer {
        QString code;
        std::exception_ptr error;
    };
    // The answer must be in the map before the signal goes out, or the woken run would not find it
    // and would wait again. Processing events then lets queued continuations finish, so the test
    // can check the model on its next line.
    void answer(int call, Answer a) {
        m_answers.insert(call, std::move(a));
        emit answered();
        QCoreApplication::processEvents();
    }
    QMap<int, Answer> m_answers;
};

// The codes differ in letter and length, so a url shows which run it came from.
const QString codeA = QString(32, u'a');
const QString codeB = QString(40, u'B');
const QString unreadableNote =
    QStringLiteral("Sign in to Brevane below. (Quill Plaza returned an unreadable response. Try again.)");

class BrevaneModelTest : public ::testing::Test {
protected:
    std::unique_ptr<BrevaneWorkspaceModel> makeModel() {
        return std::make_unique<BrevaneWorkspaceModel>([this] { return handoffs.next(); }, addresses);
    }
    QUrl signedIn(const QString& code) const {
        return QUrl(QStringLiteral("https://brevane.example/workspace?plaza_code=") + code);
    }

    PendingHandoffs handoffs;
    BrevaneAddresses addresses =
        BrevaneAddresses::from(QStringLiteral("brevane.example"), QUrl(QStringLiteral("https://brevane.example/")));
};

TEST_F(BrevaneModelTest, OpensTheSignedInWorkspace) {
    auto model = makeModel();
    model->open();
    EXPECT_TRUE(model->url().isEmpty());
    handoffs.succeed(0, codeA);
    EXPECT_EQ(model->url(), signedIn(codeA));
    EXPECT_TRUE(model->note().isEmpty());
}

TEST_F(BrevaneModelTest, AFailureShowsHomeWithANote) {
    struct Case {
        std::function<void(PendingHandoffs&)> fail;
        QString note;
    };
    const Case cases[] = {
        {[](PendingHandoffs& h) { h.fail(0, PlazaAPIError::invalidResponse()); }, unreadableNote},
        {[](PendingHandoffs& h) { h.fail(0, PlazaAPIError::server(QStringLiteral("Connect Google first."))); },
         QStringLiteral("Sign in to Brevane below. (Connect Google first.)")},
        {[](PendingHandoffs& h) { h.fail(0, PlazaAPIError::signedOut()); },
         QStringLiteral("Sign in to Brevane below. (Sign in to Quill Plaza again.)")},
        {[](PendingHandoffs& h) {
             h.fail(0, PlazaNetworkError(QNetworkReply::TimeoutError, QStringLiteral("The request timed out.")));
         },
         QStringLiteral("Sign in to Brevane below. (The request timed out.)")},
    };
    for (const Case& c : cases) {
        // A new source for each case makes every failure call 0. It is declared before the model,
        // so it outlives the model that calls it.
        PendingHandoffs fresh;
        BrevaneWorkspaceModel model([&fresh] { return fresh.next(); }, addresses);
        model.open();
        c.fail(fresh);
        EXPECT_EQ(model.note(), c.note);
        EXPECT_EQ(model.url(), addresses.home);
    }
}

TEST_F(BrevaneModelTest, TryAgainKeepsTheOldNoteUntilTheNewRunEnds) {
    auto model = makeModel();
    model->open();
    handoffs.fail(0, PlazaAPIError::invalidResponse());
    ASSERT_EQ(model->note(), unreadableNote);

    model->tryAgain();
    // Starting again empties the url at once but leaves the note alone until the new run ends.
    EXPECT_TRUE(model->url().isEmpty());
    EXPECT_EQ(model->note(), unreadableNote);
    handoffs.succeed(1, codeB);
    EXPECT_EQ(model->url(), signedIn(codeB));
    EXPECT_TRUE(model->note().isEmpty());
}

// open() starts run 0 and tryAgain() starts run 1. Answering them in different orders shows that
// only the latest run may change the model.
TEST_F(BrevaneModelTest, AReplacedRunIsDroppedWhicheverWayItEnds) {
    // The older run fails after the newer one succeeded: no note over the workspace.
    {
        PendingHandoffs h;
        BrevaneWorkspaceModel model([&h] { return h.next(); }, addresses);
        model.open();
        model.tryAgain();
        h.succeed(1, codeB);
        h.fail(0, PlazaAPIError::invalidResponse());
        EXPECT_EQ(model.url(), signedIn(codeB));
        EXPECT_TRUE(model.note().isEmpty());
    }
    // The older run succeeds after the newer one failed: the note and home page stay.
    {
        PendingHandoffs h;
        BrevaneWorkspaceModel model([&h] { return h.next(); }, addresses);
        model.open();
        model.tryAgain();
        h.fail(1, PlazaAPIError::invalidResponse());
        h.succeed(0, codeA);
        EXPECT_EQ(model.url(), addresses.home);
        EXPECT_EQ(model.note(), unreadableNote);
    }
    // The older run answers while the newer one is still pending: the indicator stays.
    {
        PendingHandoffs h;
        BrevaneWorkspaceModel model([&h] { return h.next(); }, addresses);
        model.open();
        model.tryAgain();
        h.fail(0, PlazaAPIError::invalidResponse());
        EXPECT_TRUE(model.url().isEmpty());
        EXPECT_TRUE(model.note().isEmpty());
    }
}

TEST_F(BrevaneModelTest, ACancelledRunSaysNothing) {
    auto model = makeModel();
    model->open();
    handoffs.fail(0, PlazaAPIError::invalidResponse());
    model->tryAgain();
    handoffs.fail(1, PlazaCancelled());
    EXPECT_EQ(model->note(), unreadableNote);  // the earlier note, not a new one
    // A cancelled run does not fall back to the home page, as other failures do.
    EXPECT_TRUE(model->url().isEmpty());

    model->tryAgain();
    // A network error counts as cancelled by its code, not its type: the same type with
    // TimeoutError does produce a note.
    handoffs.fail(2, PlazaNetworkError(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled")));
    EXPECT_EQ(model->note(), unreadableNote);
}

TEST_F(BrevaneModelTest, AReplyAfterTheScreenWentAwayIsDropped) {
    auto model = makeModel();
    model->open();
    model.reset();
    handoffs.succeed(0, codeA);  // resumes the orphaned run: must touch nothing
    // No run 1 was started, so this answer just stays in the map, but its signal would still wake
    // a run left waiting.
    handoffs.fail(1, PlazaAPIError::invalidResponse());
    SUCCEED();
}

}  // namespace

#include "brevane_model_test.moc"
