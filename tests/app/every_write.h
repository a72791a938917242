// The table of every write the API library can send (every function that sends a POST, PUT,
// PATCH or DELETE), and the drives that send each held one through its model against the
// sandbox when its answer is lost.
//
// Each area's file (every_write_<area>.cpp) adds its rows with PlazaWriteRows:
//
//     const PlazaWriteRows rows{{
//         PlazaWriteRow::harmless("managePaymentSchedule", "it sets the plan's state"),
//         PlazaWriteRow::held("chargeInvoice", "PlazaPaymentsDesk", "charge", &chargeDrive),
//     }};
//
// every_write_test.cpp reads the client's sources, fails for a write function no row names (or
// a row naming no write), for a write built outside the API library, and for a place outside it
// that sends a held write and that no held row names (every_write_senders.cpp). It runs every held
// row's drive each way the rules for an unclear answer ask: the answer lost after the route ran
// (each lost form) and a second press; a 502 before the route ran, alone and with an older
// matching record already there; a second press during and after the write; a second screen
// sending it while it is on its way and while it is held; the screen closed mid-flight and
// opened again; a read that began before the failure; a time-out, a drop and a gateway's 502 with
// reads within and after the grace; and the press once a read said the write had not happened.
// A drive must therefore work with a second one built on the same client, and when it is
// destroyed while its write is on its way.
#pragma once

#include "support/test_api.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// One held write, sent through its model against a signed-in sandbox. A drive is made fresh
// for every case; it owns its model and whatever the model needs.
class PlazaWriteDrive {
public:
    virtual ~PlazaWriteDrive() = default;
    // The request the write sends: its method and raw path (a prefix is enough when the path
    // carries an id the service makes).
    virtual QByteArray method() const = 0;
    virtual QByteArray path() const = 0;
    // Where the write shares its path with reads (the mail RPC), a piece of its body that only
    // the write's requests carry.
    virtual QByteArray bodyMarks() const { return {}; }
    // The requests the screen's reads make: their method and a prefix of their paths.
    virtual QByteArray readMethod() const { return "GET"; }
    virtual QByteArray readPath() const { return "/api/"; }
    // Loads the model and fills in what the user types, ready for the press.
    virtual void prepare() = 0;
    // Presses the action once; does not wait for it.
    virtual void press() = 0;
    // Whether nothing the model started is still running (its write, and the reads after it).
    virtual bool quiet() = 0;
    // A read of the list the write shows in, as the screen makes it (Refresh); does not wait.
    virtual void reload() = 0;
    // How many records of the kind the write makes the sandbox holds now (what a second write
    // would add to).
    virtual int records() = 0;
    // Makes an older record at the sandbox that matches what the press will send; called before
    // prepare().
    virtual void addOlderTwin() = 0;
    // Whether the screen says the write was done.
    virtual bool saysDone() = 0;
    // Whether what the user typed for the write is still there (true for a write with nothing typed).
    virtual bool keptTyping() = 0;
    // Whether a read can tell that the write happened. A write no read can tell about (a live
    // call, a document prepared elsewhere) stays held after a lost answer until the user has
    // looked and lifts it (lift(): "I checked").
    virtual bool readTells() const { return true; }
    // Whether a read can tell that the write did not happen. A write a read tells only by its
    // record leaving a list (a reply no draft any more) says nothing while that record stays:
    // after a failure it waits for the user's "I checked" (lift()).
    virtual bool readTellsMissed() const { return readTells(); }
    virtual void lift() {}
};

// What most drives share: tasks started from the event loop (as a press or a Refresh starts
// them), counted until they end.
class PlazaWriteDriveBase : public PlazaWriteDrive {
protected:
    // Runs `task` (a press, a reload) to its end from the event loop.
    template <class T> void run(QCoro::Task<T>&& task) {
        [](QCoro::Task<T> t, std::shared_ptr<int> running) -> QCoro::Task<void> {
            ++*running;
            try {
                co_await std::move(t);
            } catch (...) {
            }
            --*running;
        }(std::move(task), m_running);
    }
    bool ran() const { return *m_running == 0; }
    // Remembers whether `text` has ever been one the screen shows (call it whenever it may change).
    void sawDone(bool now) { m_saidDone = m_saidDone || now; }
    bool saidDone() const { return m_saidDone; }

private:
    std::shared_ptr<int> m_running = std::make_shared<int>(0);
    bool m_saidDone = false;
};

struct PlazaWriteRow {
    enum class Kind { held, harmless };
    QString function;  // the API library's function
    Kind kind = Kind::harmless;
    QString who;       // held: the model that sends it; harmless: why sending it again does no harm
    QString name;      // held: the case's name (unique with the function)
    std::function<std::unique_ptr<PlazaWriteDrive>(PlazaTestClient&)> drive;  // held only

    static PlazaWriteRow harmless(QString function, QString why) {
        return PlazaWriteRow{std::move(function), Kind::harmless, std::move(why), {}, {}};
    }
    static PlazaWriteRow held(QString function, QString model, QString name,
                              std::function<std::unique_ptr<PlazaWriteDrive>(PlazaTestClient&)> drive) {
        return PlazaWriteRow{std::move(function), Kind::held, std::move(model), std::move(name), std::move(drive)};
    }
};

// The maker of a drive, for a held row: plazaDrive<TheDrive>().
template <class D> std::function<std::unique_ptr<PlazaWriteDrive>(PlazaTestClient&)> plazaDrive() {
    return [](PlazaTestClient& c) { return std::make_unique<D>(c); };
}

// A place outside the API library that sends a held write ("PlazaChatModel::sendGif", as the
// function is defined), and the held rows of that write whose drives go through it (by case
// name): a drive that presses that very action, or one whose action runs the same code.
struct PlazaWriteSender {
    QString function;
    QString sender;
    QStringList rows;
    QString harmless;  // no rows: why a repeat from this place does no harm
};
QList<PlazaWriteSender>& plazaWriteSenders();

// Every row any area added.
QList<PlazaWriteRow>& plazaWriteRows();

struct PlazaWriteRows {
    PlazaWriteRows(std::initializer_list<PlazaWriteRow> rows) {
        for (const PlazaWriteRow& r : rows) plazaWriteRows().append(r);
    }
};

// Runs the event loop until `done` holds (at most `ms`); whether it holds.
bool plazaWriteWait(const std::function<bool()>& done, int ms = 15000);
// How many requests with this method and a raw path starting with `path` (and, where given, a
// body carrying `body`) the server received.
int plazaRequestsTo(const PlazaLoopbackServer& server, const QByteArray& method, const QByteArray& path,
                    const QByteArray& body = {});
