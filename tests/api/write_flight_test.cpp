// One way to send a write and to tell, from a later read, whether a write whose answer was lost
// happened: PlazaWriteFlight and PlazaWriteHolds::read().
#include "api/errors.h"
#include "api/write_holds.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// A success that could not be read: the service finished, and the write may have happened.
std::exception_ptr lostAnswer() {
    return std::make_exception_ptr(PlazaAPIError::unreadableSuccess(QStringLiteral("Quill Plaza returned an unreadable response."), 200));
}
std::exception_ptr refusal() { return std::make_exception_ptr(PlazaAPIError::server(QStringLiteral("Pick a client."), 422)); }
std::exception_ptr timeOut() {
    return std::make_exception_ptr(PlazaNetworkError(QNetworkReply::TimeoutError, QStringLiteral("Plaza did not answer in time.")));
}

PlazaWrite timeLog(const QStringList& before = {}) {
    PlazaWrite w;
    w.key = QStringLiteral("support.time.log/t-1");
    w.list = QStringLiteral("support.times/t-1");
    w.match = QJsonObject{{QStringLiteral("minutes"), 30}, {QStringLiteral("note"), QStringLiteral("Fixed the form")}};
    w.before = before;
    w.notice = QStringLiteral("The time may have been logged.");
    w.happened = QStringLiteral("The time was logged.");
    w.missed = QStringLiteral("The time was not logged. You can log it again.");
    return w;
}

PlazaSeen entry(const QString& id, const QJsonValue& minutes, const QString& note) {
    return PlazaSeen{id, QJsonObject{{QStringLiteral("minutes"), minutes}, {QStringLiteral("note"), note}}};
}

void holdAfterLostAnswer(PlazaWriteHolds& holds, const PlazaWrite& w, const std::exception_ptr& failure = lostAnswer()) {
    PlazaWriteFlight flight(holds, w);
    ASSERT_TRUE(flight);
    ASSERT_EQ(flight.land(failure), PlazaWriteFlight::Landing::unclear);
}

}  // namespace

TEST(WriteFlight, OneFlightPerWriteAndWhatEachAnswerLeaves) {
    PlazaWriteHolds holds;
    PlazaWrite w = timeLog();
    {
        PlazaWriteFlight first(holds, w);
        ASSERT_TRUE(first);
        EXPECT_TRUE(holds.inFlight(w.key));
        PlazaWriteFlight second(holds, w);
        EXPECT_FALSE(second) << "a second press while the first is on its way";
        EXPECT_EQ(second.refusal(), QStringLiteral("This is already on its way."));
        PlazaWrite other = w;
        other.key = QStringLiteral("support.time.log/t-2");
        EXPECT_TRUE(PlazaWriteFlight(holds, other)) << "another record's write is its own";
        EXPECT_EQ(first.land(nullptr), PlazaWriteFlight::Landing::done);
    }
    EXPECT_TRUE(holds.canSend(w.key)) << "a time log may be logged again after it went through";

    // A write stated once (a draft sent, an invoice charged) is refused after a clear success.
    PlazaWrite once = w;
    once.key = QStringLiteral("mail.draft.send/d-1");
    once.once = true;
    {
        PlazaWriteFlight f(holds, once);
        ASSERT_TRUE(f);
        f.land(nullptr);
    }
    EXPECT_FALSE(holds.canSend(once.key));
    EXPECT_FALSE(PlazaWriteFlight(holds, once));
    holds.forgetDone(once.key);
    EXPECT_TRUE(holds.canSend(once.key)) << "what made it final no longer stands";
    // A write stated once that a read found after a lost answer is done too.
    once.list = QStringLiteral("mail.sent");
    once.match = QJsonObject{{QStringLiteral("subject"), QStringLiteral("Kickoff")}};
    holdAfterLostAnswer(holds, once);
    ASSERT_EQ(holds.read(once.list, holds.readStarted(), {PlazaSeen{QStringLiteral("m-1"), once.match}}).size(), 1);
    EXPECT_FALSE(holds.canSend(once.key));

    // Each failure, and what it leaves held.
    struct Case {
        const char* name;
        std::exception_ptr failure;
        PlazaWriteFlight::Landing landing;
        bool held;
    } const cases[] = {
        {"refused with the service's message", refusal(), PlazaWriteFlight::Landing::refused, false},
        {"a lost session", std::make_exception_ptr(PlazaAPIError::signedOut()), PlazaWriteFlight::Landing::signedOut, false},
        {"cancelled", std::make_exception_ptr(PlazaCancelled()), PlazaWriteFlight::Landing::cancelled, false},
        {"a 502", lostAnswer(), PlazaWriteFlight::Landing::unclear, true},
        {"a 503 with the service's message",
         std::make_exception_ptr(PlazaAPIError::server(QStringLiteral("Temporary failure."), 503)),
         PlazaWriteFlight::Landing::unclear, true},
        {"an unreadable answer", std::make_exception_ptr(PlazaAPIError::invalidResponse()), PlazaWriteFlight::Landing::unclear,
         true},
        {"a time-out", timeOut(), PlazaWriteFlight::Landing::unclear, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlazaWriteHolds h;
        PlazaWrite write = timeLog();
        write.once = true;
        PlazaWriteFlight f(h, write);
        ASSERT_TRUE(f);
        EXPECT_EQ(f.land(c.failure), c.landing);
        EXPECT_EQ(f.land(c.failure), c.landing) << "landing twice changes nothing";
        EXPECT_EQ(h.isHeld(write.key), c.held);
        EXPECT_FALSE(h.inFlight(write.key));
        EXPECT_FALSE(h.isDone(write.key)) << "only a clear success marks a write done";
        EXPECT_EQ(h.canSend(write.key), !c.held);
        if (c.held) {
            EXPECT_EQ(h.held(write.key)->notice, write.notice);
            EXPECT_EQ(PlazaWriteFlight(h, write).refusal(), write.notice);
        }
    }

    // A write a repeat does no harm to goes one flight at a time and holds nothing.
    {
        PlazaWriteHolds h;
        const PlazaWrite label = PlazaWrite::harmless(QStringLiteral("mail.action/t-1/pin"));
        PlazaWriteFlight f(h, label);
        ASSERT_TRUE(f);
        EXPECT_FALSE(PlazaWriteFlight(h, label)) << "while it is on its way";
        EXPECT_EQ(f.land(lostAnswer()), PlazaWriteFlight::Landing::unclear);
        EXPECT_FALSE(h.isHeld(label.key));
        EXPECT_TRUE(h.canSend(label.key));
    }

    // A flight whose coroutine never landed marks nothing and leaves the write free.
    PlazaWriteHolds h;
    { PlazaWriteFlight f(h, once); }
    EXPECT_TRUE(h.canSend(once.key));
}

// Only the write itself settles its hold: a new matching record, compared as the service stores
// it; never a twin that was there before. A read begun before the failure, or after a time-out
// one begun before the service can have finished, never says that it did not happen.
TEST(WriteFlight, AReadSettlesAHoldOnlyByRecognisingTheWriteItself) {
    struct Case {
        const char* name;
        QStringList before;
        QList<PlazaSeen> read;
        std::optional<bool> happened;  // none: the hold stays
        QString id;
    };
    const QList<PlazaSeen> older{entry(QStringLiteral("e-1"), 30, QStringLiteral("Fixed the form"))};
    const Case cases[] = {
        {"a new entry with what was sent", {}, {entry("e-9", 30, "Fixed the form")}, true, "e-9"},
        {"numbers as numbers, text as stored", {}, {entry("e-9", 30.0, "  Fixed the form\r\n")}, true, "e-9"},
        {"only the twin that was there before", {"e-1"}, older, false, {}},
        {"the twin and a new one", {"e-1"}, older + QList<PlazaSeen>{entry("e-9", 30, "Fixed the form")}, true, "e-9"},
        {"a new entry with other minutes", {}, {entry("e-9", 45, "Fixed the form")}, false, {}},
        {"minutes as text are not the number", {}, {entry("e-9", QStringLiteral("30"), "Fixed the form")}, false, {}},
        {"nothing at all", {}, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlazaWrite w = timeLog(c.before);
        {
            // A read begun before the failure: it may show the write's own record (the service
            // did it before the answer was lost), never that it did not happen.
            PlazaWriteHolds holds;
            const quint64 early = holds.readStarted();
            holdAfterLostAnswer(holds, w);
            const auto readings = holds.read(w.list, early, c.read);
            EXPECT_EQ(readings.size(), c.happened.value_or(false) ? 1 : 0) << "a read begun before the failure";
            EXPECT_EQ(holds.isHeld(w.key), !c.happened.value_or(false));
        }
        PlazaWriteHolds holds;
        holdAfterLostAnswer(holds, w);
        EXPECT_TRUE(holds.read(QStringLiteral("support.times/t-2"), holds.readStarted(), c.read).isEmpty())
            << "another task's list";
        QList<PlazaWriteReading> signalled;
        QObject::connect(&holds, &PlazaWriteHolds::settled, [&](const PlazaWriteReading& r) { signalled.append(r); });
        const auto readings = holds.read(w.list, holds.readStarted(), c.read);
        if (!c.happened) {
            EXPECT_TRUE(readings.isEmpty());
            EXPECT_TRUE(holds.isHeld(w.key));
            continue;
        }
        ASSERT_EQ(readings.size(), 1);
        EXPECT_EQ(readings.first().happened, *c.happened);
        EXPECT_EQ(readings.first().id, c.id);
        EXPECT_EQ(readings.first().text, *c.happened ? w.happened : w.missed);
        EXPECT_EQ(signalled.size(), 1);
        EXPECT_FALSE(holds.isHeld(w.key));
    }
}

// After a failure where the service may still be working on the write (a time-out, a dropped
// connection, a gateway's 502 or 504) only a read that starts once the grace has passed may say
// it did not happen; where the service itself answered, any later read may. A reading that says
// so keeps the reason the service gave.
TEST(WriteFlight, AfterADropATimeOutOrAGatewayErrorOnlyAReadAfterTheGraceSaysItDidNotHappen) {
    const auto network = [](QNetworkReply::NetworkError code) {
        return std::make_exception_ptr(PlazaNetworkError(code, QStringLiteral("Plaza could not be reached.")));
    };
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool grace;
        QString said;  // the service's reason, kept in the reading
    };
    const Case cases[] = {
        {"a time-out", timeOut(), true, {}},
        {"a dropped connection", network(QNetworkReply::RemoteHostClosedError), true, {}},
        {"a reset connection", network(QNetworkReply::ProxyConnectionClosedError), true, {}},
        {"a gateway's 502", std::make_exception_ptr(PlazaAPIError::server(QStringLiteral("Quill Plaza returned HTTP 502."), 502)), true, {}},
        {"a gateway's 504 with its words", std::make_exception_ptr(PlazaAPIError::said(QStringLiteral("Upstream request timeout"), 504)), true,
         {}},
        {"the service's 500 with its reason", std::make_exception_ptr(PlazaAPIError::said(QStringLiteral("Ledger is locked"), 500)), false,
         QStringLiteral("Ledger is locked")},
        {"an unreadable success", lostAnswer(), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlazaWriteHolds holds;
        holds.setTimeoutGrace(std::chrono::milliseconds(150));
        const PlazaWrite w = timeLog();
        QElapsedTimer t;
        t.start();
        holdAfterLostAnswer(holds, w, c.failure);
        QList<PlazaWriteReading> readings = holds.read(w.list, holds.readStarted(), {});
        if (c.grace) {
            EXPECT_TRUE(readings.isEmpty()) << "the service may still be working on it";
            // It may be found at once, though: a record it made is there.
            PlazaWriteHolds found;
            found.setTimeoutGrace(std::chrono::hours(1));
            holdAfterLostAnswer(found, w, c.failure);
            EXPECT_EQ(found.read(w.list, found.readStarted(), {entry("e-9", 30, "Fixed the form")}).size(), 1);
            while (t.elapsed() < 5000 && readings.isEmpty()) readings = holds.read(w.list, holds.readStarted(), {});
            EXPECT_GE(t.elapsed(), 150);
        }
        ASSERT_EQ(readings.size(), 1);
        EXPECT_FALSE(readings.first().happened);
        EXPECT_FALSE(holds.isHeld(w.key));
        EXPECT_EQ(readings.first().reason, c.said);
        EXPECT_EQ(readings.first().text, c.said.isEmpty() ? w.missed : w.missed + QStringLiteral(" Plaza said: ") + c.said + u'.');
    }
}

// A held write sent again under its own idempotency key (the service answers the repeat with the
// first write's record) goes beside its hold; the hold goes only with that answer.
TEST(WriteFlight, ARetryUnderTheHeldKeyGoesBesideItsHoldUntilItIsAnswered) {
    PlazaWrite w = timeLog();
    w.requestKey = QStringLiteral("K-1");
    PlazaWrite retry = w;
    retry.retryUnderKey = true;
    PlazaWrite otherKey = retry;
    otherKey.requestKey = QStringLiteral("K-2");
    struct Case {
        const char* name;
        std::exception_ptr answer;
        bool held;  // after the retry lands
    };
    const Case cases[] = {
        {"answered", nullptr, false},
        {"refused", refusal(), false},
        {"unclear again", lostAnswer(), true},
        {"never answered (signed out)", std::make_exception_ptr(PlazaAPIError::signedOut()), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlazaWriteHolds holds;
        holdAfterLostAnswer(holds, w);
        EXPECT_FALSE(PlazaWriteFlight(holds, w)) << "the same write without its key's retry";
        EXPECT_FALSE(PlazaWriteFlight(holds, otherKey)) << "under another key";
        const quint64 between = holds.readStarted();
        PlazaWriteFlight again(holds, retry);
        ASSERT_TRUE(again);
        EXPECT_FALSE(PlazaWriteFlight(holds, retry)) << "one flight";
        EXPECT_TRUE(holds.isHeld(w.key)) << "held while the retry is on its way";
        again.land(c.answer);
        EXPECT_EQ(holds.isHeld(w.key), c.held);
        if (c.held) {
            EXPECT_TRUE(holds.read(w.list, between, {}).isEmpty()) << "a read begun before the retry failed";
        }
    }
}

// "I checked" lifts only a hold no read can tell; one a read can tell waits for that read.
TEST(WriteFlight, ICheckedLiftsOnlyAHoldNoReadCanTell) {
    PlazaWriteHolds holds;
    const PlazaWrite told = timeLog();
    PlazaWrite untold = timeLog();
    untold.key = QStringLiteral("sales.call/l-1");
    untold.shows = PlazaWrite::Shows::nothing;
    holdAfterLostAnswer(holds, told);
    holdAfterLostAnswer(holds, untold);
    EXPECT_FALSE(holds.canLift(told.key));
    holds.lift(told.key);
    EXPECT_TRUE(holds.isHeld(told.key));
    EXPECT_TRUE(holds.canLift(untold.key));
    holds.lift(untold.key);
    EXPECT_FALSE(holds.isHeld(untold.key));
}

// A change to a record shows in the record; a record that left its list tells nothing there
// and is read where it went, by id. A write whose record leaves the list shows by its going.
TEST(WriteFlight, ChangesAndRemovalsAreReadOnTheirOwnRecord) {
    const QString list = QStringLiteral("sales.calling");
    PlazaWrite outcome;
    outcome.key = QStringLiteral("sales.outcome/l-4");
    outcome.shows = PlazaWrite::Shows::set;
    outcome.list = list;
    outcome.record = QStringLiteral("l-4");
    outcome.match = QJsonObject{{QStringLiteral("outcome"), QStringLiteral("not_interested")}};
    {
        PlazaWriteHolds holds;
        holdAfterLostAnswer(holds, outcome);
        const QList<PlazaSeen> others{{QStringLiteral("l-5"), {}}};
        EXPECT_TRUE(holds.read(list, holds.readStarted(), others).isEmpty()) << "the lead left the calling list";
        EXPECT_EQ(holds.unseen(list, others), QStringList{QStringLiteral("l-4")});
        // Read by id, where it went.
        const PlazaSeen byID{QStringLiteral("l-4"), QJsonObject{{QStringLiteral("outcome"), QStringLiteral("not_interested")}}};
        const auto r = holds.read(list, holds.readStarted(), {byID}, false);
        ASSERT_EQ(r.size(), 1);
        EXPECT_TRUE(r.first().happened);
    }
    {
        PlazaWriteHolds holds;
        holdAfterLostAnswer(holds, outcome);
        const PlazaSeen unchanged{QStringLiteral("l-4"), QJsonObject{{QStringLiteral("outcome"), QJsonValue::Null}}};
        const auto r = holds.read(list, holds.readStarted(), {unchanged});
        ASSERT_EQ(r.size(), 1);
        EXPECT_FALSE(r.first().happened);
    }

    PlazaWrite charge;
    charge.key = QStringLiteral("payments.charge/inv-1");
    charge.shows = PlazaWrite::Shows::gone;
    charge.list = QStringLiteral("payments.open");
    charge.record = QStringLiteral("inv-1");
    for (const bool listedTells : {true, false}) {
        SCOPED_TRACE(listedTells);
        PlazaWriteHolds holds;
        charge.listedTells = listedTells;
        holdAfterLostAnswer(holds, charge);
        const auto still = holds.read(charge.list, holds.readStarted(), {{QStringLiteral("inv-1"), {}}});
        EXPECT_EQ(still.size(), listedTells ? 1 : 0);
        if (listedTells) continue;
        EXPECT_TRUE(holds.isHeld(charge.key)) << "still listed: the charge may still be settling";
        EXPECT_TRUE(holds.read(charge.list, holds.readStarted(), {}, false).isEmpty()) << "a partial read tells nothing";
        const auto gone = holds.read(charge.list, holds.readStarted(), {});
        ASSERT_EQ(gone.size(), 1);
        EXPECT_TRUE(gone.first().happened);
    }

    // A write no read can tell about stays until the user has looked.
    PlazaWriteHolds holds;
    PlazaWrite blind = charge;
    blind.shows = PlazaWrite::Shows::nothing;
    holdAfterLostAnswer(holds, blind);
    EXPECT_TRUE(holds.read(blind.list, holds.readStarted(), {}).isEmpty());
    holds.lift(blind.key);
    EXPECT_TRUE(holds.canSend(blind.key));
}
