// Writes whose result is unclear, held for as long as the client runs, and the one way a later
// read tells whether such a write happened.
//
// Every create, send, charge or post a screen makes states once what it writes (a PlazaWrite):
// the hold's key, which names the record written ("payments.charge/inv-12", "support.time.log/
// t-7"), the list a later read shows it in, what a record it made or changed holds there, the ids
// of matching records that were there before it was sent, and the words a screen says. The
// screen sends it in a PlazaWriteFlight:
//
//     PlazaWriteFlight flight(m_api.holds(), write);
//     if (!flight) { show(flight.refusal()); co_return; }          // on its way, held or done
//     const auto [made, failure] = co_await plazaSettle(createThing(m_api, ...));
//     const PlazaWriteFlight::Landing landing = flight.land(failure);  // before any check of self
//     if (!self) co_return;
//
// A flight refuses the same write while it is on its way, while it is held (unless it goes
// again under the held write's own idempotency key: retryUnderKey), and for good after a clear
// success of a write stated `once` (a draft sent, an invoice charged). land() holds the
// write when its failure leaves open whether the service did it (plazaMayHaveHappened); it runs
// before the screen checks that it still exists, so a page closed meanwhile never drops a hold.
//
// A read settles a hold only by recognising the write itself. The screen takes a stamp when a
// read starts (readStarted()) and, when it lands, hands what it shows of a list to read():
//
//     for (const PlazaWriteReading& r : holds.read(timesList(task), stamp, seenTimes(detail))) ...
//
//   made  the write happened when the list holds a record with the sent fields whose id was not
//         there before; a twin that was already there is not the write. None: it did not.
//   set   the write happened when its record holds the sent fields; other values: it did not.
//         A record no longer listed tells nothing: read it where it went, by id (complete=false).
//   gone  the write happened when its record has left the list; still listed, it did not (or,
//         for a write that may still be settling elsewhere, `listedTells` false: the hold stays).
//   nothing  no read can tell: the hold stays until the user lifts it ("I checked").
// Fields are compared as the service stores them: numbers as numbers, text trimmed and with its
// line ends as "\n". A read that shows the write's own record tells that it happened, whenever
// it started. "It did not happen" comes only from a read that started after the failure
// and, after a time-out, a dropped connection or a gateway's 502 or 504, once the service can have
// finished the first request (the grace). The words of such a reading keep the reason the service
// gave for the failure ("… Plaza said: Ledger is locked.").
// Where a read cannot tell, the hold stays and its notice says what to check; the user may lift
// it (lift()).
//
// The holds live with the API client, not with a sheet or a desk, so closing and reopening a
// composer or a sheet never lifts them, and every screen that can send the same write for the
// same record asks the same key.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <exception>
#include <optional>

// What a read shows of one record, for recognising a write in it: its id and the fields a write
// sets, as the read gives them.
struct PlazaSeen {
    QString id;
    QJsonObject fields;
};

// One write, as a screen states it.
struct PlazaWrite {
    enum class Shows { made, set, gone, nothing };
    QString key;         // the hold's name: what was written, and for which record
    Shows shows = Shows::made;
    QString list;        // the list a later read shows the write in
    QString record;      // set, gone: the record written
    QJsonObject match;   // made, set: what the record holds once the write happened
    QStringList before;  // made: ids of the records the list held when the write was sent
    bool listedTells = true;  // gone: a record still listed shows that the write did not happen
    // made, set: false when no read can show that the write did not happen, only that it did (a
    // reply that may still be on its way to a provider while it shows as a draft): after an
    // unclear answer the user's "I checked" may lift the hold.
    bool readsTellMissed = true;
    bool once = false;   // after a clear success the same write is refused for as long as the client runs
    // False for a write a repeat does no harm to (it sets a state the next read shows): it still
    // goes one flight at a time, but an unclear answer holds nothing.
    bool holds = true;
    QString requestKey;  // the idempotency key the write carried, if any
    // A held write may go again under the same requestKey, which the service answers with the
    // first write's record: the flight takes off beside the hold, and the hold goes only when
    // this answer comes (done, or refused); unclear again, or never answered, it stands.
    bool retryUnderKey = false;
    QString notice;      // while held: what may have happened and what to check
    QString happened;    // what a screen says when a read found the write
    QString missed;      // what a screen says when a read showed that it did not happen
    QJsonObject detail;  // anything else the screen keeps with the hold

    // A write a repeat does no harm to (it sets a state, or finds its record gone): one flight
    // at a time under `key`, nothing held after an unclear answer.
    static PlazaWrite harmless(QString key) {
        PlazaWrite w;
        w.key = std::move(key);
        w.shows = Shows::nothing;
        w.holds = false;
        return w;
    }
};

// What a read told about one held write.
struct PlazaWriteReading {
    QString key;
    bool happened = false;
    QString id;        // made: the record the write made
    QString text;      // the write's `happened` or `missed` words (missed: with the service's reason, if any)
    PlazaWrite write;  // the write as it was stated (what was sent, to let go of it)
    QString reason;    // did not happen: what the service said when the write failed, if anything
    quint64 readStamp = 0;  // when the read that told began, and when the write failed (stamps)
    quint64 failedAt = 0;
};

class PlazaWriteHolds : public QObject {
    Q_OBJECT
public:
    struct Hold {
        QString notice;      // what the screen shows while the hold stands (what to check)
        QString requestKey;  // the idempotency key the write carried, if any
        QByteArray sent;     // what was sent (a fingerprint of the body), to tell a changed write
        quint64 at = 0;      // the stamp of the failure
        QJsonObject detail;  // what a later read needs to recognise the write (the screen's own)
        // What the write stated (PlazaWrite); `write.key` is empty for a hold made by hold().
        PlazaWrite write;
        quint64 settlesNoEarlierThan = 0;  // the first stamp whose read may say it did not happen
        QString reason;      // what the service said when the write failed (a 5xx with its reason)
    };

    explicit PlazaWriteHolds(QObject* parent = nullptr);

    // ---- holds ---------------------------------------------------------------------------
    // Holds `key` after an unclear failure. A hold already standing keeps its stamp (a read
    // must start after the first failure); its notice and what was sent are replaced only
    // when `hold` gives them.
    void hold(const QString& key, Hold hold);
    bool isHeld(const QString& key) const { return m_holds.contains(key); }
    std::optional<Hold> held(const QString& key) const;
    // The keys held under `prefix` ("payments.charge/").
    QStringList heldUnder(const QString& prefix) const;
    // The notices of the holds under `prefix`, in the order of their keys.
    QStringList noticesUnder(const QString& prefix) const;

    // ---- flights and writes done ---------------------------------------------------------
    // Whether the write `key` is on its way now.
    bool inFlight(const QString& key) const { return m_flights.contains(key); }
    // Whether a write stated `once` went through: a clear answer said so, or a read found it.
    bool isDone(const QString& key) const { return m_done.contains(key); }
    // Whether `key` may be sent now: not on its way, not held, not done.
    bool canSend(const QString& key) const { return !inFlight(key) && !isHeld(key) && !isDone(key); }
    // How many writes are on their way now.
    int flightCount() const { return int(m_flights.size()); }
    // Why `key` may not be sent now (empty when it may).
    QString refusal(const QString& key) const;
    // A write stated once may go again: what made it final no longer stands (a call's outcome
    // was recorded, so the lead may be called again).
    void forgetDone(const QString& key) {
        if (m_done.remove(key)) emit changed(key);
    }

    // ---- reads ---------------------------------------------------------------------------
    // A stamp for a read about to start; give it back to read() or settle() when it lands.
    quint64 readStarted() { return stamp(); }
    // A read of `list` that started at `readStamp` shows `records`: every hold stated on that
    // list which the read can tell about is lifted, and what each came to is returned (and
    // signalled). `complete` false: `records` are some of the list's (read by id), so a record
    // missing from them tells nothing.
    QList<PlazaWriteReading> read(const QString& list, quint64 readStamp, const QList<PlazaSeen>& records,
                                  bool complete = true);
    // Whether any hold is stated on `list` (a screen need not build the list for read() else).
    bool holdsOn(const QString& list) const;
    // The records written by holds of kind `set` stated on `list` that `records` do not hold:
    // the screen reads these by id (where they went) and gives them to read(..., false).
    QStringList unseen(const QString& list, const QList<PlazaSeen>& records) const;
    // The ids of `records` whose fields hold `match`, compared as the service stores them.
    static QStringList matching(const QList<PlazaSeen>& records, const QJsonObject& match);
    static QStringList idsOf(const QList<PlazaSeen>& records);
    // Whether `fields` hold every value of `match`, compared as the service stores them.
    static bool holdsFields(const QJsonObject& fields, const QJsonObject& match);
    // A value as the service stores it: text trimmed with "\n" line ends, numbers as numbers.
    static QJsonValue stored(const QJsonValue& value);

    // Whether a read that started at `readStamp` can tell about the hold on `key` (it started
    // after the failure). False when nothing is held.
    bool canSettle(const QString& key, quint64 readStamp) const;
    // A read that started at `readStamp` has shown whether the held write happened: the hold is
    // lifted and true returned, unless the read started before the failure (then nothing
    // changes and false is returned).
    bool settle(const QString& key, quint64 readStamp);
    // Lifts a hold without a read (the service answered the retried write itself, e.g. with
    // the first write's record under the same request key).
    void release(const QString& key);
    // The user has looked where the notice said and lifts the hold ("I checked"). Only a hold no
    // read can tell did not happen is lifted so (its write shows `nothing`, or is `gone` from a
    // list whose records still listed tell nothing, or reads never tell it missed, or a hold
    // made by hold() without a stated write): one a read can tell waits for that read.
    bool canLift(const QString& key) const;
    void lift(const QString& key) {
        if (canLift(key)) release(key);
    }

    // How long after a time-out, a dropped connection or a gateway's 502 or 504 a read must start
    // before it may say that the write did not happen: the service may still be working on the
    // first request (default 60 s, the client's own time-out).
    void setTimeoutGrace(std::chrono::milliseconds grace) { m_timeoutGrace = grace; }

    // A fingerprint of a body for Hold::sent.
    static QByteArray fingerprint(const QByteArray& body);

signals:
    void changed(const QString& key);
    // A read told about a held write (read()).
    void settled(const PlazaWriteReading& reading);

private:
    friend class PlazaWriteFlight;
    quint64 stamp();
    bool takeOff(const PlazaWrite& write);
    void landed(const PlazaWrite& write, bool done, bool refused, bool unclear, bool stillWorking, QString reason);

    QHash<QString, Hold> m_holds;
    QSet<QString> m_flights;
    QSet<QString> m_done;
    QElapsedTimer m_clock;
    quint64 m_last = 0;
    std::chrono::milliseconds m_timeoutGrace{60000};
};

// One write on its way (see the header's comment). Move-only; a flight never landed (its
// coroutine destroyed) ends without a hold.
class PlazaWriteFlight {
public:
    enum class Landing {
        done,       // the service answered that it did it
        refused,    // the service said why it did not (a 4xx with its message), or a check before sending
        unclear,    // it may have happened: held
        signedOut,  // the session was lost before it could be told
        cancelled,  // given up before an answer (a cancellation)
    };

    PlazaWriteFlight(PlazaWriteHolds& holds, PlazaWrite write);
    PlazaWriteFlight(PlazaWriteFlight&& other) noexcept;
    PlazaWriteFlight& operator=(PlazaWriteFlight&&) = delete;
    PlazaWriteFlight(const PlazaWriteFlight&) = delete;
    PlazaWriteFlight& operator=(const PlazaWriteFlight&) = delete;
    ~PlazaWriteFlight();

    // Whether it took off (the write may be sent).
    explicit operator bool() const { return m_flying; }
    // Why it did not take off: the hold's notice, or that it is on its way or done.
    const QString& refusal() const { return m_refusal; }
    const PlazaWrite& write() const { return m_write; }

    // What the write came to; holds it when unclear. Call it once, as soon as the request has
    // ended and before anything else (a check that the screen still exists included).
    Landing land(const std::exception_ptr& failure);

private:
    QPointer<PlazaWriteHolds> m_holds;
    PlazaWrite m_write;
    QString m_refusal;
    bool m_flying = false;
};
