// The Payroll tab's writes against the sandbox: a write whose answer is lost is read back before
// it can be sent again (one write recorded however often the owner presses), one lock for both
// tabs of the desk, replies and reloads kept to the period they were made for, confirmations
// that close when their period is replaced, typing kept across a save, and the CSV export.
#include "api/payroll.h"
#include "api/plaza_api.h"
#include "api/write_holds.h"
#include "books/owner_desk_model.h"
#include "payroll/payroll_actions.h"

#include "support/test_api.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

const QString kDraft = QStringLiteral("2026-12-14");
const QString kApproved = QStringLiteral("2026-11-30");
const QString kAdvice = QStringLiteral(" The approved CSV can be downloaded again from this pay period.");

// A signed-in owner's desk on the Payroll tab over a fresh sandbox.
struct Desk {
    PlazaTestClient client;
    int signedOut = 0;
    std::unique_ptr<NativeOwnerModel> desk;
    PlazaPayrollActions* actions = nullptr;

    explicit Desk(std::optional<QString> period = std::nullopt) {
        client.signInSandbox(QStringLiteral("u-1"));
        desk = std::make_unique<NativeOwnerModel>(client.api, [this] { ++signedOut; }, QStringLiteral("Payroll"));
        desk->selectedPeriod = period;
        desk->start();
        EXPECT_TRUE(waitUntil([this] { return desk->payroll.has_value() && !desk->busy(); }));
        actions = &PlazaPayrollActions::of(*desk);
    }
    int count(const QByteArray& method, const QByteArray& pathPrefix) const {
        int n = 0;
        for (const auto& r : client.server.requests()) n += r.method == method && r.path.startsWith(pathPrefix);
        return n;
    }
    PlazaPayrollOverview read(const QString& start) { return runTask(payrollOverview(client.api, start)); }
    PlazaPayrollPerson person(const QString& id) const {
        for (const auto& p : desk->payroll->people)
            if (p.id == id) return p;
        return {};
    }
    void fillAdjustment(const char* amount, const char* note = "Q4 deal") {
        actions->prepareAdjustment();
        desk->adjustmentPersonID = QStringLiteral("u-3");
        desk->adjustmentAmount = QString::fromUtf8(amount);
        desk->adjustmentNote = QString::fromUtf8(note);
    }
    bool settled() { return client.api.holds().heldUnder(QStringLiteral("payroll.")).isEmpty(); }
};

const QByteArray kAdjustments = "/api/payroll/periods/2026-12-14/adjustments";

}  // namespace

TEST(PayrollWrites, AnAdjustmentWhoseAnswerIsLostIsReadBackBeforeItCanBeAddedAgain) {
    // The service added it and the answer was lost: the period read at once shows it, the sheet
    // closes as after a success, and it was added once.
    for (const PlazaLostReply how : {PlazaLostReply::drop, PlazaLostReply::badGateway, PlazaLostReply::unreadable,
                                     PlazaLostReply::failedWithMessage}) {
        Desk d;
        const qint64 gross = d.desk->payroll->period.totals.gross_cents;
        d.fillAdjustment("200");
        d.client.server.loseReplies("POST", kAdjustments, how);
        runTask(d.actions->addAdjustment());
        EXPECT_EQ(d.count("POST", kAdjustments), 1) << int(how);
        EXPECT_FALSE(d.desk->showingAdjustment) << int(how);
        EXPECT_TRUE(d.settled()) << int(how);
        EXPECT_EQ(d.desk->payroll->period.totals.gross_cents, gross + 20000) << int(how);
        EXPECT_TRUE(d.desk->error.isEmpty()) << d.desk->error.toStdString();
        EXPECT_FALSE(d.desk->busy());
    }

    // The read back fails too: the add stays held, however often "Add to draft" is pressed and
    // even after the sheet is closed and opened again, until a later read shows it.
    Desk d;
    const qint64 gross = d.desk->payroll->period.totals.gross_cents;
    d.fillAdjustment("200");
    d.client.server.loseReplies("POST", kAdjustments, PlazaLostReply::failedWithMessage);
    d.client.server.loseReplies("GET", "/api/payroll", PlazaLostReply::drop);
    runTask(d.actions->addAdjustment());
    EXPECT_TRUE(d.desk->showingAdjustment);
    EXPECT_TRUE(d.actions->adjustmentHeld());
    EXPECT_FALSE(d.actions->canAddAdjustment());
    ASSERT_EQ(d.actions->heldNotices().size(), 1);
    runTask(d.actions->addAdjustment());
    d.actions->closeAdjustment();
    d.fillAdjustment("250", "Corrected");  // a changed add is refused as well until the read
    runTask(d.actions->addAdjustment());
    EXPECT_EQ(d.count("POST", kAdjustments), 1);
    runTask(d.desk->load());  // Refresh
    EXPECT_TRUE(d.settled());
    EXPECT_EQ(d.desk->payroll->period.totals.gross_cents, gross + 20000);
    EXPECT_TRUE(d.desk->showingAdjustment) << "the corrected form stays open: it was typed, not sent";
    EXPECT_TRUE(d.actions->canAddAdjustment());

    // The service never saw it (a gateway refused it before the route): the read back says so,
    // the typed form stays, and adding again is a new write.
    Desk n;
    const qint64 before = n.desk->payroll->period.totals.gross_cents;
    n.fillAdjustment("75");
    n.client.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("The payroll service is busy.")), "POST", kAdjustments);
    runTask(n.actions->addAdjustment());
    EXPECT_TRUE(n.settled());
    EXPECT_TRUE(n.desk->showingAdjustment);
    EXPECT_EQ(n.desk->error, "The payroll service is busy. The adjustment was not added.");
    EXPECT_EQ(n.desk->payroll->period.totals.gross_cents, before);
    runTask(n.actions->addAdjustment());
    EXPECT_EQ(n.count("POST", kAdjustments), 2);
    EXPECT_EQ(n.desk->payroll->period.totals.gross_cents, before + 7500);
    EXPECT_FALSE(n.desk->showingAdjustment);
}

TEST(PayrollWrites, EveryUnclearWriteIsHeldUntilAReadShowsWhetherItHappened) {
    const struct Case {
        const char* name;
        QByteArray method, path;
        std::function<void(Desk&)> prepare;
        std::function<void(Desk&)> ask;
        std::function<QCoro::Task<void>(Desk&)> write;
        std::function<bool(Desk&)> can;
        std::function<bool(const PlazaPayrollOverview&)> happened;
    } cases[] = {
        {"pay settings", "PATCH", "/api/payroll/people/u-4", [](Desk&) {},
         [](Desk& d) {
             d.actions->editPerson(d.person("u-4"));
             d.desk->personRate = QStringLiteral("1,000");
         },
         [](Desk& d) { return d.actions->savePerson(QStringLiteral("u-4")); }, [](Desk& d) { return d.actions->canSavePerson(); },
         [](const PlazaPayrollOverview& o) {
             for (const auto& p : o.people)
                 if (p.id == "u-4") return p.rate_cents == 100000;
             return false;
         }},
        {"notes", "PATCH", "/api/payroll/periods/2026-12-14", [](Desk&) {}, [](Desk& d) { d.actions->setNotes(QStringLiteral("Check Leo's hours")); },
         [](Desk& d) { return d.actions->savePayrollNotes(); }, [](Desk& d) { return d.actions->canSaveNotes(); },
         [](const PlazaPayrollOverview& o) { return o.period.notes == "Check Leo's hours"; }},
        {"removal", "DELETE", "/api/payroll/adjustments/adj-2026-12-14", [](Desk&) {},
         [](Desk& d) { d.actions->askRemoval(d.desk->payroll->period.lines.first().adjustmentList().first()); },
         [](Desk& d) { return d.actions->removeAdjustment(); },
         [](Desk& d) { return d.actions->canRemove(QStringLiteral("adj-2026-12-14")); },
         [](const PlazaPayrollOverview& o) { return o.period.totals.bonus_cents == 0; }},
        {"approval", "POST", "/api/payroll/periods/2026-12-14/approve",
         [](Desk& d) {
             // A rate for everyone first, so the period can be approved.
             runTask(savePayrollPerson(d.client.api, "u-4", {true, "hourly", 4000, "Leo C", ""}));
             runTask(d.desk->load());
         },
         [](Desk& d) { d.actions->askAction(QStringLiteral("approve")); },
         [](Desk& d) { return d.actions->performPayrollAction(QStringLiteral("approve")); },
         [](Desk& d) { return d.actions->canApprove(); },
         [](const PlazaPayrollOverview& o) { return o.period.status == "Approved"; }},
    };
    for (const Case& c : cases) {
        Desk d;
        c.prepare(d);
        c.ask(d);
        d.client.server.loseReplies(c.method, c.path, PlazaLostReply::badGateway);
        d.client.server.loseReplies("GET", "/api/payroll", PlazaLostReply::drop);
        runTask(c.write(d));
        EXPECT_FALSE(d.settled()) << c.name;
        EXPECT_FALSE(c.can(d)) << c.name;
        EXPECT_FALSE(d.actions->heldNotices().isEmpty()) << c.name;
        EXPECT_FALSE(d.desk->error.isEmpty()) << c.name;
        // Pressed again (the confirmation asked again where there is one): nothing is sent.
        c.ask(d);
        runTask(c.write(d));
        EXPECT_EQ(d.count(c.method, c.path), 1) << c.name;
        // A read the owner starts settles it, and what it shows is what the service did.
        runTask(d.desk->load());
        EXPECT_TRUE(d.settled()) << c.name;
        EXPECT_TRUE(c.happened(*d.desk->payroll)) << c.name;
        EXPECT_EQ(d.signedOut, 0);
    }
}

TEST(PayrollWrites, OneLockForBothTabs) {
    Desk d;
    d.actions->editPerson(d.person("u-4"));
    d.desk->personRate = QStringLiteral("40");
    d.client.server.delayReplies("PATCH", "/api/payroll/people/", 2000);
    d.actions->run(d.actions->savePerson(QStringLiteral("u-4")));
    ASSERT_TRUE(waitUntil([&] { return d.count("PATCH", "/api/payroll/people/") == 1; }));
    // The desk itself is busy: its header shows "Working…" and disables Refresh and both tabs'
    // actions; every other payroll write returns without sending.
    EXPECT_TRUE(d.desk->busy());
    EXPECT_TRUE(d.desk->writing());
    d.actions->askRemoval(d.desk->payroll->period.lines.first().adjustmentList().first());
    runTask(d.actions->removeAdjustment());
    EXPECT_FALSE(d.desk->removingAdjustment) << "the confirmation closes";
    d.fillAdjustment("10");
    runTask(d.actions->addAdjustment());
    d.actions->setNotes(QStringLiteral("x"));
    runTask(d.actions->savePayrollNotes());
    d.actions->askAction(QStringLiteral("reopen"));
    runTask(d.actions->performPayrollAction(QStringLiteral("reopen")));
    EXPECT_FALSE(d.desk->pendingPayrollAction);
    runTask(d.actions->savePerson(QStringLiteral("u-4")));
    EXPECT_FALSE(d.desk->lockWrite()) << "a Books write waits too";
    ASSERT_TRUE(waitUntil([&] { return !d.desk->busy(); }));
    EXPECT_EQ(d.count("PATCH", "/api/payroll/"), 1);
    EXPECT_EQ(d.count("POST", "/api/payroll/"), 0);
    EXPECT_EQ(d.count("DELETE", "/api/payroll/"), 0);
    EXPECT_EQ(d.person("u-4").rate_cents, 4000);
    EXPECT_FALSE(d.desk->editingPerson);
}

TEST(PayrollWrites, NoWriteStartsWhileTheDeskLoadsOrAnotherWriteRuns) {
    // Each action greyed and refusing to send while the desk is busy, and offered again after.
    QTemporaryDir dir;
    const struct Case {
        const char* name;
        QString period;
        std::function<void(Desk&)> ask;
        std::function<QCoro::Task<void>(Desk&)> write;
        std::function<bool(Desk&)> can;
    } cases[] = {
        {"pay settings", kDraft,
         [](Desk& d) {
             d.actions->editPerson(d.person("u-4"));
             d.desk->personRate = QStringLiteral("40");
         },
         [](Desk& d) { return d.actions->savePerson(QStringLiteral("u-4")); }, [](Desk& d) { return d.actions->canSavePerson(); }},
        {"adjustment", kDraft, [](Desk& d) { d.fillAdjustment("10"); }, [](Desk& d) { return d.actions->addAdjustment(); },
         [](Desk& d) { return d.actions->canAddAdjustment(); }},
        {"removal", kDraft, [](Desk& d) { d.actions->askRemoval(d.desk->payroll->period.lines.first().adjustmentList().first()); },
         [](Desk& d) { return d.actions->removeAdjustment(); },
         [](Desk& d) { return d.actions->canRemove(QStringLiteral("adj-2026-12-14")); }},
        {"notes", kDraft, [](Desk& d) { d.actions->setNotes(QStringLiteral("Check hours")); },
         [](Desk& d) { return d.actions->savePayrollNotes(); }, [](Desk& d) { return d.actions->canSaveNotes(); }},
        {"approval", kDraft, [](Desk& d) { d.actions->askAction(QStringLiteral("approve")); },
         [](Desk& d) { return d.actions->performPayrollAction(QStringLiteral("approve")); },
         [](Desk& d) { return d.actions->canApprove(); }},
        {"reopening", kApproved, [](Desk& d) { d.actions->askAction(QStringLiteral("reopen")); },
         [](Desk& d) { return d.actions->performPayrollAction(QStringLiteral("reopen")); },
         [](Desk& d) { return d.actions->canReopen(); }},
        {"export", kApproved, [&dir](Desk& d) { d.actions->chooseExport(dir.filePath("payroll.csv")); },
         [](Desk& d) { return d.actions->exportPayroll(); }, [](Desk& d) { return d.actions->canExport(); }},
    };
    for (const bool loading : {true, false}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.name) + (loading ? " during a load" : " during a Books write");
            Desk d(c.period);
            // Every line with a rate, so the draft can be approved.
            runTask(savePayrollPerson(d.client.api, "u-4", {true, "hourly", 4000, "Leo C", ""}));
            runTask(d.desk->load());
            c.ask(d);
            if (loading) {
                d.client.server.delayReplies("GET", "/api/payroll", 800);
                d.desk->reload();
                ASSERT_TRUE(waitUntil([&] { return d.desk->loading(); })) << what;
            } else {
                ASSERT_TRUE(d.desk->lockWrite()) << what;
            }
            EXPECT_FALSE(c.can(d)) << what;
            d.client.server.clearRequests();
            runTask(c.write(d));
            int writes = 0;
            for (const auto& r : d.client.server.requests()) writes += r.method != "GET";
            EXPECT_EQ(writes, 0) << what;
            if (loading) ASSERT_TRUE(waitUntil([&] { return !d.desk->busy(); })) << what;
            else d.desk->unlockWrite();
            c.ask(d);
            EXPECT_TRUE(c.can(d)) << what << ": offered again once the desk is free";
        }
    }
}

TEST(PayrollWrites, RepliesAndReloadsStayWithTheirPeriod) {
    Desk d;
    runTask(savePayrollPerson(d.client.api, "u-4", {true, "hourly", 4000, "Leo C", ""}));
    runTask(d.desk->load());
    runTask(savePayrollNotes(d.client.api, kApproved, QStringLiteral("Approved period notes")));
    d.actions->askAction(QStringLiteral("approve"));
    d.client.server.delayReplies("POST", "/api/payroll/periods/2026-12-14/approve", 500);
    d.actions->run(d.actions->performPayrollAction(QStringLiteral("approve")));
    ASSERT_TRUE(waitUntil([&] { return d.desk->writing(); }));
    // The owner picks another period while the approval runs; it loads at once.
    d.desk->selectedPeriod = kApproved;
    d.desk->reload();
    ASSERT_TRUE(waitUntil([&] { return !d.desk->writing() && !d.desk->busy(); }));
    EXPECT_EQ(d.desk->payroll->period.start, kApproved);
    EXPECT_EQ(d.desk->payrollNotes, "Approved period notes");
    EXPECT_EQ(d.read(kDraft).period.status, "Approved");
    // Notes saved now go to the period shown, with its own notes.
    d.actions->setNotes(QStringLiteral("Approved period notes, checked"));
    d.client.server.clearRequests();
    runTask(d.actions->savePayrollNotes());
    EXPECT_EQ(d.count("PATCH", "/api/payroll/periods/2026-11-30"), 1);
    EXPECT_EQ(d.read(kDraft).period.notes, "");

    // A failure that lands after the owner moved on names its own period.
    Desk f;
    f.actions->setNotes(QStringLiteral("Draft notes"));
    PlazaHttpResponse locked = PlazaHttpResponse::error(409, QStringLiteral("Notes are locked."));
    locked.delayMs = 2000;  // long enough for the other period to load first
    f.client.server.pushFault(locked, "PATCH", "/api/payroll/periods/2026-12-14");
    f.actions->run(f.actions->savePayrollNotes());
    ASSERT_TRUE(waitUntil([&] { return f.desk->writing(); }));
    f.desk->selectedPeriod = kApproved;
    f.desk->reload();
    ASSERT_TRUE(waitUntil([&] { return f.desk->payroll->period.start == kApproved; }));
    ASSERT_TRUE(f.desk->writing()) << "the other period loaded before the failure came";
    ASSERT_TRUE(waitUntil([&] { return !f.desk->busy(); }));
    EXPECT_EQ(f.desk->error, "Pay period 2026-12-14: Notes are locked.");
}

TEST(PayrollWrites, AConfirmationClosesWhenTheReloadReplacesItsPeriod) {
    Desk d;
    d.actions->askAction(QStringLiteral("reopen"));
    QTemporaryDir dir;
    d.actions->chooseExport(dir.filePath("x.csv"));
    d.actions->askRemoval(d.desk->payroll->period.lines.first().adjustmentList().first());
    d.desk->selectedPeriod = kApproved;
    runTask(d.desk->load());
    EXPECT_FALSE(d.desk->pendingPayrollAction);
    EXPECT_FALSE(d.desk->pendingPayrollExportPath);
    EXPECT_FALSE(d.desk->removingAdjustment);
    EXPECT_FALSE(d.desk->error.isEmpty());
    d.client.server.clearRequests();
    runTask(d.actions->performPayrollAction(QStringLiteral("reopen")));
    runTask(d.actions->exportPayroll());
    runTask(d.actions->removeAdjustment());
    EXPECT_EQ(d.client.server.requestCount(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("x.csv")));
}

TEST(PayrollWrites, TypingDuringASaveStays) {
    Desk d;
    d.actions->setNotes(QStringLiteral("Check hours"));
    d.client.server.delayReplies("PATCH", "/api/payroll/periods/", 500);
    d.actions->run(d.actions->savePayrollNotes());
    ASSERT_TRUE(waitUntil([&] { return d.desk->writing(); }));
    d.actions->setNotes(QStringLiteral("Check hours for Leo"));
    ASSERT_TRUE(waitUntil([&] { return !d.desk->busy(); }));
    EXPECT_EQ(d.desk->payroll->period.notes, "Check hours");
    EXPECT_EQ(d.desk->payrollNotes, "Check hours for Leo");
    EXPECT_TRUE(d.actions->canSaveNotes());

    // The pay settings sheet typed on while saving stays open with what was typed since.
    d.actions->editPerson(d.person("u-4"));
    d.desk->personRate = QStringLiteral("40");
    d.client.server.delayReplies("PATCH", "/api/payroll/people/", 500);
    d.actions->run(d.actions->savePerson(QStringLiteral("u-4")));
    ASSERT_TRUE(waitUntil([&] { return d.desk->writing(); }));
    d.desk->personRate = QStringLiteral("42");
    ASSERT_TRUE(waitUntil([&] { return !d.desk->busy(); }));
    EXPECT_TRUE(d.desk->editingPerson);
    EXPECT_EQ(d.desk->personRate, "42");
    EXPECT_EQ(d.person("u-4").rate_cents, 4000);
}

TEST(PayrollExport, WritesTheServicesCSVForThisUserOnly) {
    Desk d(kApproved);
    ASSERT_EQ(d.desk->payroll->period.status, "Approved");
    EXPECT_EQ(d.actions->exportFileName(), "payroll-2026-11-30-to-2026-12-13.csv");
    QTemporaryDir dir;
    const QString path = dir.filePath("payroll.csv");
    d.actions->chooseExport(path);
    EXPECT_TRUE(d.actions->exportMessage().startsWith("Export 2026-11-30 through 2026-12-13, $6,050.00 gross for 3 people."));
    runTask(d.actions->exportPayroll());
    EXPECT_TRUE(d.desk->error.isEmpty()) << d.desk->error.toStdString();
    EXPECT_EQ(d.desk->payroll->period.status, "Exported");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const PlazaPayrollExport again = runTask(exportPayroll(d.client.api, kApproved));
    EXPECT_EQ(file.readAll(), again.csv.toUtf8());
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                                          QFileDevice::WriteUser);
}

TEST(PayrollExport, AFailedExportSaysSoAndShowsWhatTheServiceRecorded) {
    QTemporaryDir dir;
    // The answer is lost after the service recorded the export: the period read again shows
    // "Exported", so the tab offers the download again at once.
    for (const PlazaLostReply how : {PlazaLostReply::drop, PlazaLostReply::failedWithMessage}) {
        Desk d(kApproved);
        d.actions->chooseExport(dir.filePath("lost.csv"));
        d.client.server.loseReplies("POST", "/api/payroll/periods/2026-11-30/export", how);
        runTask(d.actions->exportPayroll());
        EXPECT_TRUE(d.desk->error.endsWith(kAdvice)) << d.desk->error.toStdString();
        EXPECT_EQ(d.desk->payroll->period.status, "Exported");
        EXPECT_TRUE(d.settled());
        EXPECT_TRUE(d.actions->canExport());
        EXPECT_FALSE(QFile::exists(dir.filePath("lost.csv")));
    }
    // The file cannot be written: the platform's reason, the advice, and the service's status.
    {
        Desk d(kApproved);
        d.actions->chooseExport(dir.filePath("missing-folder/payroll.csv"));
        runTask(d.actions->exportPayroll());
        EXPECT_TRUE(d.desk->error.startsWith("Could not save the file")) << d.desk->error.toStdString();
        EXPECT_TRUE(d.desk->error.endsWith(kAdvice));
        EXPECT_EQ(d.desk->payroll->period.status, "Exported");
    }
    // Its read back fails as well: the tab shows its pending state with the export's error.
    {
        Desk d(kApproved);
        d.actions->chooseExport(dir.filePath("both.csv"));
        d.client.server.loseReplies("POST", "/api/payroll/periods/2026-11-30/export", PlazaLostReply::badGateway);
        d.client.server.loseReplies("GET", "/api/payroll", PlazaLostReply::drop);
        runTask(d.actions->exportPayroll());
        EXPECT_FALSE(d.desk->payroll);
        EXPECT_TRUE(d.desk->error.endsWith(kAdvice));
        EXPECT_FALSE(d.desk->busy());
    }
}

// An add whose answer is unclear is held whatever became of the desk: closed while the add was
// on its way, the next desk still refuses it until its read of the period tells.
TEST(PayrollWrites, AnUnclearAddIsHeldWhenTheDeskClosedWhileItWasOnItsWay) {
    Desk d;
    d.fillAdjustment("200");
    PlazaHttpResponse gateway = PlazaHttpResponse::raw(502, "text/html", "<html>Bad gateway</html>");
    gateway.delayMs = 400;  // a gateway that gave up before the service saw the add
    d.client.server.pushFault(gateway, "POST", kAdjustments);
    d.actions->run(d.actions->addAdjustment());
    ASSERT_TRUE(waitUntil([&] { return d.count("POST", kAdjustments) == 1; }));
    d.desk.reset();
    ASSERT_TRUE(waitUntil([&] { return d.client.api.holds().isHeld(PlazaPayrollActions::adjustmentKey(kDraft)); }));

    // The next desk's read of the period shows that it did not happen.
    d.desk = std::make_unique<NativeOwnerModel>(d.client.api, [] {}, QStringLiteral("Payroll"));
    PlazaPayrollActions::of(*d.desk);  // as the Payroll pane makes them
    d.desk->start();
    ASSERT_TRUE(waitUntil([&] { return d.desk->payroll.has_value() && !d.desk->busy(); }));
    EXPECT_TRUE(d.settled());
}

// The read recognises the adjustment itself, not a count of its twins: an older one just like
// it, removed while the add's answer was lost, does not make the new one read as never added.
TEST(PayrollWrites, ALostAddIsFoundByItsOwnRecordNotByACount) {
    Desk d;
    runTask(addPayrollAdjustment(d.client.api, kDraft, QStringLiteral("u-3"), QStringLiteral("Bonus"), 20000, QStringLiteral("Q4 deal")));
    runTask(d.desk->load());
    QString older;
    for (const auto& l : d.desk->payroll->period.lines)
        for (const auto& a : l.adjustmentList())
            if (l.user_id == "u-3") older = a.id;
    ASSERT_FALSE(older.isEmpty());
    d.client.server.clearRequests();
    d.fillAdjustment("200");
    // The add goes through, its answer is lost, and the period read at once fails as well.
    d.client.server.loseReplies("POST", kAdjustments, PlazaLostReply::badGateway);
    d.client.server.loseReplies("GET", "/api/payroll", PlazaLostReply::drop);
    runTask(d.actions->addAdjustment());
    ASSERT_TRUE(d.actions->adjustmentHeld());
    // Meanwhile the older twin is removed (another window).
    runTask(removePayrollAdjustment(d.client.api, older));
    runTask(d.desk->load());  // Refresh
    EXPECT_TRUE(d.settled());
    EXPECT_EQ(d.actions->readingNotice(), "The bonus of $200.00 was added.");
    EXPECT_FALSE(d.desk->showingAdjustment) << "the sheet that sent it closes, as after a success";
    runTask(d.actions->addAdjustment());  // pressed again: the sheet is closed, nothing is sent
    EXPECT_EQ(d.count("POST", kAdjustments), 1);
    int bonuses = 0;
    for (const auto& l : d.read(kDraft).period.lines)
        if (l.user_id == "u-3") bonuses = int(l.adjustmentList().size());
    EXPECT_EQ(bonuses, 1);
}
