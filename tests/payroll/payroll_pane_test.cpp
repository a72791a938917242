// The Payroll tab over the owner's desk against the sandbox: its texts, the forms' money rule
// and what they send, and the pane as drawn in the desk: sheets and confirmations that go with
// the desk, the export's dialog, the removal confirmation, greyed actions that say why, and
// figures with room to show.
#include "books/owner_desk_model.h"
#include "books/owner_desk_view.h"
#include "design/badges.h"
#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/tokens.h"
#include "design/widgets.h"
#include "payroll/payroll_actions.h"
#include "payroll/payroll_pane.h"
#include "platform/fake_seams.h"

#include "support/screenshot/screenshot.h"
#include "support/test_api.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

// Drives the Payroll tab's model and actions directly, with no widgets, against a test server
// running in the same process. Tests fill in the desk's form fields, run an action to its end with
// runTask, then read the result from two places: the desk's own state and the server's log of
// requests. The desk is built on the client's api, and members are destroyed in reverse order, so
// the client has to stay declared before the desk.
class PayrollTest : public ::testing::Test {
protected:
    PlazaTestClient client;
    int signedOut = 0;
    std::unique_ptr<NativeOwnerModel> desk;
    // Points into what the desk provides and is not deleted here. It is null until the end of
    // SetUp and must not be used after the desk is gone.
    PlazaPayrollActions* actions = nullptr;

    void SetUp() override {
        client.signInSandbox(QStringLiteral("u-1"));
        // The callback counts sign-outs instead of acting on them, so a test can check that a
        // refused request was not taken for a lost session.
        desk = std::make_unique<NativeOwnerModel>(client.api, [this] { ++signedOut; }, QStringLiteral("Payroll"));
        desk->start();
        // Both halves matter: payroll is an optional that the tests dereference without checking,
        // and a desk that is still busy could replace it under them. As a fatal assertion in
        // SetUp, a failure here keeps the test body from running.
        ASSERT_TRUE(waitUntil([this] { return desk->payroll.has_value() && !desk->busy(); }));
        actions = &PlazaPayrollActions::of(*desk);
    }
    // Reads the currently loaded payroll, so call it again after a reload to get fresh figures. An
    // id that matches nobody gives a default-constructed person, not a failure.
    PlazaPayrollPerson person(const QString& id) {
        for (const auto& p : desk->payroll->people)
            if (p.id == id) return p;
        return {};
    }
    // The log goes back to the sign-in, so tests call clearRequests just before the action they
    // measure; then a size of 1 means that action sent exactly one write, found at index 0.
    QList<PlazaHttpRequest> writes() {
        QList<PlazaHttpRequest> out;
        for (const auto& r : client.server.requests())
            if (r.method != "GET") out << r;
        return out;
    }
};

// The desk as the app shows it: inside a window of its own (the sheets and confirmations must
// go with the desk, not with the window), with the Payroll pane and fake file dialogs.
struct ShownDesk {
    // Member order is teardown order reversed: the window, with the view inside it, is destroyed
    // before the fake dialogs and the client that the view and its model were given.
    PlazaTestClient client;
    FakeFileDialogs files;
    QWidget window;
    // A QPointer because one test deletes the view while the window stays; it then reads as null
    // instead of dangling.
    QPointer<NativeOwnerView> view;
    NativeOwnerModel* desk = nullptr;

    explicit ShownDesk(std::optional<QString> period = std::nullopt, QSize size = {1100, 1400}) {
        client.signInSandbox(QStringLiteral("u-1"));
        desk = new NativeOwnerModel(client.api, {}, QStringLiteral("Payroll"));
        // Set before the view is built, so the pane the tests wait for is already the one for this
        // period. With nullopt the choice is left to the desk.
        desk->selectedPeriod = period;
        view = new NativeOwnerView(desk, nativePayrollPane(&files), &files, &window);
        window.resize(size);
        view->resize(size);
        window.show();
        // Loaded data is not enough: the pane's widgets must be up too, and a visible period
        // picker stands for that. This is an EXPECT because fatal gtest assertions cannot be used
        // in a constructor, so after a timeout the test body still runs.
        EXPECT_TRUE(waitUntil([&] { return desk->payroll && !desk->busy() && picker(); }));
    }
    QComboBox* picker() const {
        for (auto* c : view->findChildren<QComboBox*>())
            if (c->accessibleName() == "Pay period" && c->isVisible()) return c;
        return nullptr;
    }
    // Compares the whole accessible name or text, so "Export payroll CSV…" (the opener) and
    // "Export payroll CSV" (the dialog's button) are different buttons. Hidden buttons are
    // skipped, which lets tests use a null result to mean that the control has gone. Look buttons
    // up again after a write, since a reload builds the pane anew.
    PlazaButton* button(const QString& name, QWidget* root = nullptr) const {
        QWidget* in = root ? root : view.data();
        for (PlazaButton* b : in->findChildren<PlazaButton*>())
            if ((b->accessibleName() == name || b->text() == name) && b->isVisible()) return b;
        return nullptr;
    }
    // The text field with this accessible name inside `root`.
    static QLineEdit* field(const QString& name, QWidget* root) {
        // Unlike the button lookup, this ignores visibility and keeps the last match, so pass the
        // sheet itself as the root to keep the search narrow.
        QLineEdit* found = nullptr;
        for (auto* e : root->findChildren<QLineEdit*>())
            if (e->accessibleName() == name) found = e;
        return found;
    }
    // A visible dialog of the pane's.
    template <class T = QDialog> T* dialog() const {
        // Searches below the view, so a dialog parented to the window instead would not be found.
        // The type argument narrows the search, as with PlazaDialog for confirmations and plain
        // QDialog for sheets.
        for (T* d : view->findChildren<T*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    // The label's entire text must match; a sentence inside a longer label does not count.
    bool shows(const QString& text) const {
        for (auto* l : view->findChildren<QLabel*>())
            if (l->text() == text && l->isVisible()) return true;
        return false;
    }
    // Counts from the sign-in onwards, so most callers take a figure before the action and compare
    // against it. Adding the comparison works because a bool counts as 0 or 1.
    int count(const QByteArray& method) const {
        int n = 0;
        for (const auto& r : client.server.requests()) n += r.method == method;
        return n;
    }
};

}  // namespace

TEST(PayrollTexts, ScheduleLinesAndFileNames) {
    PlazaPayrollSettings s;
    s.anchor = QStringLiteral("2026-01-05");
    // The third pair is deliberate: a frequency other than "biweekly", here "monthly", is worded
    // as weekly.
    for (const auto& [frequency, shown] : {std::pair{"biweekly", "every two weeks"}, {"weekly", "weekly"}, {"monthly", "weekly"}}) {
        s.frequency = frequency;
        EXPECT_EQ(PlazaPayrollActions::scheduleLine(s), QStringLiteral("Schedule: ") + shown + QString::fromUtf8(" · begins 2026-01-05"));
    }
    PlazaPayrollLine hourly;
    hourly.pay_type = QStringLiteral("hourly");
    hourly.rate_cents = 3500;
    // 900 seconds of 3,600 is a quarter of an hour, hence "0.25 hours", and 3500 cents is
    // "$35.00".
    hourly.seconds = 900;
    EXPECT_EQ(PlazaPayrollActions::lineDetail(hourly), QString::fromUtf8("$35.00/hour · 0.25 hours"));
    // The same 3500 cents is now read as a yearly figure, and the seconds drop out of the text.
    hourly.pay_type = QStringLiteral("salary");
    EXPECT_EQ(PlazaPayrollActions::lineDetail(hourly), "Annual salary $35.00");
}

TEST_F(PayrollTest, TheFormsReadAmountsByTheMoneyRuleOfEveryMoneyField) {
    // German writes a decimal comma, so a form filled through the default locale would show
    // "35,00". The default is process-wide, so it goes back to C right after the form is filled,
    // before any assertion or later test can depend on it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    actions->editPerson(person("u-2"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(desk->personRate, "35.00");
    EXPECT_EQ(desk->personStartDate, "2024-03-01");
    // The rate may be zero; an adjustment must be at least a cent. Commas only between groups of
    // three, as the Books desk takes them.
    const struct {
        const char* typed;
        // An empty optional means the text is refused. For example "85,000" becomes 8500000 cents,
        // "1,00" fails on its two-digit group, and "0.001" fails on its third decimal. "0" is the
        // one row where the two columns differ.
        std::optional<qint64> rate;
        std::optional<qint64> adjustment;
    } amounts[] = {
        {" 25.5 ", 2550, 2550}, {"85,000", 8500000, 8500000}, {"$1,250.00", 125000, 125000}, {"0", 0, std::nullopt},
        {"1,00", {}, {}},       {"25.555", {}, {}},            {"-5", {}, {}},                {"12abc", {}, {}},
        {"0.001", {}, {}},      {"", {}, {}},
    };
    // With a person already chosen, the amount alone decides whether the adjustment can be added.
    desk->adjustmentPersonID = QStringLiteral("u-2");
    for (const auto& c : amounts) {
        desk->personRate = QString::fromUtf8(c.typed);
        desk->adjustmentAmount = QString::fromUtf8(c.typed);
        EXPECT_EQ(actions->rateRead().cents, c.rate) << c.typed;
        EXPECT_EQ(actions->canSavePerson(), c.rate.has_value()) << c.typed;
        EXPECT_EQ(actions->amountRead().cents, c.adjustment) << c.typed;
        EXPECT_EQ(actions->canAddAdjustment(), c.adjustment.has_value()) << c.typed;
        // A reading has either cents or a problem text, so a refused amount comes with something
        // to show the owner.
        EXPECT_EQ(actions->rateRead().problem.isEmpty(), c.rate.has_value()) << c.typed;
    }
    // A valid rate, so that from here the start date alone decides. An empty date is accepted,
    // February 30 fails because there is no such day, and "2026-2-1" fails for its missing zeros.
    desk->personRate = QStringLiteral("25");
    for (const auto& [start, ok] : {std::pair{"", true}, {"2026-02-28", true}, {"2026-02-30", false}, {"2026-2-1", false}}) {
        desk->personStartDate = start;
        EXPECT_EQ(actions->canSavePerson(), ok) << start;
        EXPECT_EQ(actions->startDateProblem().isEmpty(), ok) << start;
    }
}

// One continuous story in which the order counts: approval is blocked until u-4 has a rate, and
// adjustments are made while the period is still a draft. Approval comes last.
TEST_F(PayrollTest, FixARateAddAndRemoveABonusThenApprove) {
    // Kept from before the writes, to show at the end that the reloads stayed on this period and
    // did not move to another.
    const QString draft = desk->payroll->period.start;
    ASSERT_FALSE(actions->canApprove());  // a line needs a rate
    EXPECT_EQ(actions->approvalBlockedReason(), "Set a pay rate for Daniel Okafor in Team pay settings before approving.");
    actions->editPerson(person("u-4"));
    desk->personRate = QStringLiteral("1,040");
    client.server.clearRequests();
    runTask(actions->savePerson(QStringLiteral("u-4")));
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes()[0].method, "PATCH");
    // The grouped text "1,040" leaves as a whole number of cents: 1,040 × 100 = 104000.
    EXPECT_EQ(QJsonDocument::fromJson(writes()[0].body).object().value("rate_cents").toInteger(), 104000);
    EXPECT_FALSE(desk->editingPerson);
    EXPECT_TRUE(actions->canApprove());
    EXPECT_TRUE(actions->approvalBlockedReason().isEmpty());

    actions->prepareAdjustment();
    EXPECT_EQ(desk->adjustmentPersonID, desk->payroll->people.first().id);  // the first person, included or not
    desk->adjustmentPersonID = QStringLiteral("u-4");
    desk->adjustmentKind = QStringLiteral("Commission");
    desk->adjustmentAmount = QStringLiteral("12.5");
    client.server.clearRequests();
    runTask(actions->addAdjustment());
    ASSERT_EQ(writes().size(), 1);
    // Compares the whole body, so an extra or missing key fails as well. "12.5" is sent as 1250
    // cents, and an untouched note is sent as an empty string, not left out.
    EXPECT_EQ(QJsonDocument::fromJson(writes()[0].body).object(),
              (QJsonObject{{"user_id", "u-4"}, {"kind", "Commission"}, {"amount_cents", 1250}, {"note", ""}}));
    EXPECT_FALSE(desk->showingAdjustment);
    // The 25000 is the sandbox's existing $250.00 bonus. A commission is added to the same total,
    // giving 26250.
    EXPECT_EQ(desk->payroll->period.totals.bonus_cents, 25000 + 1250);

    // A refusal keeps the sheet open with the service's message, and holds nothing.
    actions->prepareAdjustment();
    // The form accepts an id that is on no pay line, so the request goes out and the service is
    // the one to refuse it.
    desk->adjustmentPersonID = QStringLiteral("nobody");
    desk->adjustmentAmount = QStringLiteral("5");
    runTask(actions->addAdjustment());
    EXPECT_TRUE(desk->showingAdjustment);
    EXPECT_EQ(desk->error, "This person has no pay line in this period.");
    // The form can be submitted again straight away: the failed attempt left neither a busy state
    // nor cleared fields behind.
    EXPECT_TRUE(actions->canAddAdjustment());
    actions->closeAdjustment();

    actions->askAction(QStringLiteral("approve"));
    EXPECT_EQ(actions->actionTitle(), "Approve this payroll?");
    runTask(actions->performPayrollAction(QStringLiteral("approve")));
    EXPECT_EQ(desk->payroll->period.status, "Approved");
    EXPECT_EQ(desk->payroll->period.start, draft);
    // The file name is built from the period's own first and last day, not from the day of the
    // export.
    EXPECT_EQ(actions->exportFileName(), QStringLiteral("payroll-") + draft + QStringLiteral("-to-") + desk->payroll->period.end + ".csv");
    EXPECT_EQ(signedOut, 0);
}

TEST_F(PayrollTest, AReloadOfTheSamePeriodKeepsTypedNotes) {
    actions->setNotes(QStringLiteral("Check Leo's hours"));
    EXPECT_TRUE(actions->canSaveNotes());
    // The typed notes have not been saved yet, so this reload brings back the older stored text,
    // which must not overwrite them.
    runTask(desk->load());
    EXPECT_EQ(desk->payrollNotes, "Check Leo's hours");
    client.server.clearRequests();
    runTask(actions->savePayrollNotes());
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(writes()[0].body).object().value("notes").toString(), "Check Leo's hours");
    // Once saved, the typed text equals the stored text and there is nothing left to save.
    EXPECT_FALSE(actions->canSaveNotes());
}

TEST(PayrollPane, SheetsAndConfirmationsGoWithTheDesk) {
    // A pay settings sheet and a removal confirmation are open when the desk goes (sign-out,
    // navigation) while its window stays: they go with it, and nothing is sent.
    for (const char* opener : {"Edit pay settings of Daniel Okafor", "Remove Bonus of Tobias Lindqvist"}) {
        ShownDesk s;
        PlazaButton* b = s.button(QString::fromUtf8(opener));
        ASSERT_TRUE(b) << opener;
        QTest::mouseClick(b, Qt::LeftButton);
        // Becomes null when the dialog is destroyed, so the check below tells a deleted dialog
        // from one that is merely hidden.
        QPointer<QDialog> open;
        ASSERT_TRUE(waitUntil([&] { return (open = s.dialog()) != nullptr; })) << opener;
        // Taken after the dialog is open, so the loading before it is left out and the comparison
        // covers just the teardown.
        const int before = s.client.server.requestCount();
        // From here the helpers that search the view must not be called; its pointer is null.
        delete s.view.data();
        QApplication::processEvents();
        EXPECT_FALSE(open) << opener;
        // Covers what the QPointer cannot: some other dialog left on screen as a window of its
        // own.
        for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_FALSE(top->isVisible() && qobject_cast<QDialog*>(top)) << opener;
        EXPECT_EQ(s.client.server.requestCount(), before);
    }
}

TEST(PayrollPane, TheExportAsksForACSVFileInDocumentsThenConfirms) {
    ShownDesk s(QStringLiteral("2026-11-30"));
    QTemporaryDir dir;
    const QString path = dir.filePath("payroll.csv");
    // Cancelled: nothing opens.
    QTest::mouseClick(s.button("Export payroll CSV…"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return s.files.asked.size() == 1; }));
    EXPECT_EQ(s.files.filters.last(), "CSV files (*.csv)");
    EXPECT_EQ(s.files.folders.last(), PlazaSaveFolder::documents);
    EXPECT_EQ(s.files.proposed.last(), "payroll-2026-11-30-to-2026-12-13.csv");
    // Gives a confirmation that was queued for the event loop a chance to appear before the test
    // claims there is none.
    QApplication::processEvents();
    EXPECT_FALSE(s.dialog());
    // Chosen: the confirmation states the figures; confirming writes the file for this user only.
    s.files.saveAnswer = path;
    QTest::mouseClick(s.button("Export payroll CSV…"), Qt::LeftButton);
    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = s.dialog<PlazaDialog>()) != nullptr; }));
    EXPECT_EQ(confirm->titleLabel()->text(), "Export this approved payroll?");
    EXPECT_TRUE(confirm->messageLabel()->text().startsWith("Export 2026-11-30 through 2026-12-13, $6,050.00 gross for 3 people."));
    QTest::mouseClick(s.button("Export payroll CSV", confirm), Qt::LeftButton);
    // The opener's new wording marks the end of the export: the period has moved on and the pane
    // has been rebuilt. A failure prints the desk's error.
    ASSERT_TRUE(waitUntil([&] { return s.button("Download payroll CSV again") && !s.desk->busy(); })) << s.desk->error.toStdString();
    // The mask keeps the owner, user, group and other bits. The expected value has read and write
    // for owner and user (0x6600), so any group, other or execute bit fails the comparison. Qt
    // reports the current user's rights separately, which is why both sets appear.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                                          QFileDevice::WriteUser);
    // An exported period no longer offers reopening.
    EXPECT_FALSE(s.button("Reopen this pay period"));
}

TEST(PayrollPane, ARemovalIsPressedNeverDefaultedInto) {
    ShownDesk s;
    QTest::mouseClick(s.button("Remove Bonus of Tobias Lindqvist"), Qt::LeftButton);
    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = s.dialog<PlazaDialog>()) != nullptr; }));
    EXPECT_EQ(confirm->titleLabel()->text(), "Remove this payroll adjustment?");
    PlazaButton* remove = s.button("Remove adjustment", confirm);
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->buttonStyle().variant, PlazaButtonStyle::Variant::destructive);
    EXPECT_FALSE(remove->isDefault());
    // Focus starts on the harmless choice, so a key pressed by habit does not remove anything.
    EXPECT_EQ(confirm->focusWidget(), s.button("Keep adjustment", confirm));
    QTest::keyClick(confirm, Qt::Key_Return);
    QTest::keyClick(confirm, Qt::Key_Escape);
    // Waits for the model's pending removal to clear as well as for the dialog to close; otherwise
    // the desk would still be holding a question nobody can see.
    ASSERT_TRUE(waitUntil([&] { return !s.dialog() && !s.desk->removingAdjustment; }));
    EXPECT_EQ(s.count("DELETE"), 0);
    // The second round confirms the removal, which shows that the zero above came from the keys
    // and not from a button that does nothing.
    QTest::mouseClick(s.button("Remove Bonus of Tobias Lindqvist"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return (confirm = s.dialog<PlazaDialog>()) != nullptr; }));
    QTest::mouseClick(s.button("Remove adjustment", confirm), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !s.button("Remove Bonus of Tobias Lindqvist") && !s.desk->busy(); }));
    EXPECT_EQ(s.count("DELETE"), 1);
}

// After an export or a reopening the control that opened it is gone (the period's status moved
// on): the keyboard goes to the period's action in its place, never up to the period picker, and
// an export says where the file went.
TEST(PayrollPane, AfterAPeriodActionTheKeyboardIsOnWhatComesNextAndTheExportSaysWhere) {
    QTemporaryDir dir;
    const QString path = dir.filePath("payroll.csv");
    const struct {
        const char* opener;
        const char* action;
        const char* next;  // the control the keyboard lands on
    } cases[] = {{"Export payroll CSV\u2026", "Export payroll CSV", "Download payroll CSV again"},
                 {"Reopen this pay period", "Reopen payroll", "Add bonus or commission"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opener);
        ShownDesk s(QStringLiteral("2026-11-30"));
        s.files.saveAnswer = path;
        s.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&s.window));
        // Asks the window for its focus widget, not the application, so the answer does not depend
        // on which window is active.
        const auto focusName = [&s] { return plaza::ui::focusKey(s.window.focusWidget()); };
        PlazaButton* opener = s.button(QString::fromUtf8(c.opener));
        ASSERT_TRUE(opener);
        // Opened with the keyboard, as the owner would, so there is a keyboard place to carry on
        // from once the opener disappears.
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(opener, Qt::Key_Space);
        PlazaDialog* confirm = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (confirm = s.dialog<PlazaDialog>()) != nullptr; }));
        QTest::mouseClick(s.button(QString::fromUtf8(c.action), confirm), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !s.dialog() && !s.desk->busy() && s.button(QString::fromUtf8(c.next)); }))
            << s.desk->error.toStdString();
        // Closing the dialog may leave no window active, so the desk's window is activated again
        // before focus is checked.
        if (QApplication::activeWindow() != &s.window) s.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&s.window));
        EXPECT_TRUE(waitUntil([&] { return focusName() == QString::fromUtf8(c.next); })) << focusName().toStdString();
        // The rules between pay rows are drawn, never read (no disabled frame per row).
        int frames = 0;
        // Walks the accessibility tree as a screen reader would find it, skipping invisible
        // branches, and counts disabled border elements. It is a std::function because the lambda
        // has to call itself.
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* a) {
            if (!a || a->state().invisible) return;
            frames += a->role() == QAccessible::Border && a->state().disabled;
            for (int i = 0; i < a->childCount(); ++i) walk(a->child(i));
        };
        walk(QAccessible::queryAccessibleInterface(s.view.data()));
        EXPECT_EQ(frames, 0);
        if (QString::fromUtf8(c.action) == QLatin1String("Export payroll CSV")) {
            EXPECT_TRUE(s.shows(QStringLiteral("Payroll CSV saved to ") + QDir::toNativeSeparators(path) + u'.'));
        }
    }
}

// Approving, reopening and exporting a period are pressed, never defaulted into: each dialog
// opens on Cancel, and Return there sends nothing.
TEST(PayrollPane, PeriodActionsStartOnCancel) {
    ShownDesk s(QStringLiteral("2026-11-30"));
    QTemporaryDir dir;
    s.files.saveAnswer = dir.filePath("payroll.csv");
    for (const auto& [opener, action] : {std::pair{"Reopen this pay period", "Reopen payroll"},
                                         std::pair{"Export payroll CSV\u2026", "Export payroll CSV"}}) {
        SCOPED_TRACE(action);
        // A baseline, since signing in may already have sent writes. Each round must leave the sum
        // unchanged.
        const int writes = s.count("POST") + s.count("PUT") + s.count("PATCH");
        ASSERT_TRUE(s.button(QString::fromUtf8(opener)));
        QTest::mouseClick(s.button(QString::fromUtf8(opener)), Qt::LeftButton);
        PlazaDialog* confirm = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (confirm = s.dialog<PlazaDialog>()) != nullptr; }));
        PlazaButton* go = s.button(QString::fromUtf8(action), confirm);
        ASSERT_TRUE(go);
        EXPECT_FALSE(go->isDefault());
        EXPECT_EQ(confirm->focusWidget(), s.button("Cancel", confirm));
        // Sent to the focused Cancel button, so Return presses that button and the dialog closes.
        // The period keeps its status, which is why the export opener is still there for the
        // second round.
        QTest::keyClick(confirm->focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !s.dialog(); }));
        QApplication::processEvents();
        EXPECT_EQ(s.count("POST") + s.count("PUT") + s.count("PATCH"), writes);
    }
}

TEST(PayrollPane, GreyedActionsSayWhy) {
    ShownDesk s;
    PlazaButton* approve = s.button("Approve this pay period");
    ASSERT_TRUE(approve);
    EXPECT_FALSE(approve->isEnabled());
    EXPECT_TRUE(s.shows("Set a pay rate for Daniel Okafor in Team pay settings before approving."));

    QTest::mouseClick(s.button("Edit pay settings of Daniel Okafor"), Qt::LeftButton);
    QDialog* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = s.dialog()) != nullptr; }));
    QLineEdit* rate = s.field("Hourly rate in USD", sheet);
    ASSERT_TRUE(rate);
    PlazaButton* save = s.button("Save pay settings", sheet);
    auto reasonShown = [&](const QString& text) {
        for (auto* l : sheet->findChildren<QLabel*>())
            if (l->text() == text && l->isVisible()) return true;
        return false;
    };
    const struct {
        const char* typed;
        const char* reason;  // empty: accepted
    } cases[] = {{"1,00", "Use commas only between groups of three digits, as in 1,250.00."},
                 {"-5", "Enter the amount without a minus sign."},
                 {"25.555", "Enter at most two decimals (cents)."},
                 {"1,000", ""}};
    for (const auto& c : cases) {
        // Selecting everything first makes the typed text replace the previous case instead of
        // adding to it.
        rate->selectAll();
        QTest::keyClicks(rate, QString::fromUtf8(c.typed));
        // An empty reason string starts with its terminating zero, which marks the row as
        // accepted.
        const bool accepted = *c.reason == 0;
        EXPECT_EQ(save->isEnabled(), accepted) << c.typed;
        if (!accepted) {
            EXPECT_TRUE(reasonShown(QString::fromUtf8(c.reason))) << c.typed;
        }
    }
    // Relies on the last row being the accepted one: "1,000" is still in the field and the save
    // button is enabled.
    QTest::keyClick(rate, Qt::Key_Return);  // "Save pay settings" is the sheet's default
    // The save's reload builds the pane again: wait for the approval it enables, not for the
    // end of the write (the pane of before the reload still greys it for a moment).
    ASSERT_TRUE(waitUntil([&] {
        // Looked up afresh on every poll, hiding the outer variable of the same name, because the
        // reload may have destroyed the button found at the start. While the sheet is open it
        // counts as not ready.
        PlazaButton* approve = s.dialog() ? nullptr : s.button("Approve this pay period");
        return approve && approve->isEnabled() && !s.desk->busy();
    }));
    EXPECT_FALSE(s.shows("Set a pay rate for Daniel Okafor in Team pay settings before approving."));
}

namespace {
// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted by how
// bright it looks. Black gives 0 and white gives 1.
double luminance(const QColor& c) {
    const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
// The WCAG contrast ratio, in which the order of the colours does not matter. Equal colours give
// 1; black on white gives (1 + 0.05) / (0 + 0.05) = 21.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// A button as drawn: its fill (the commonest colour inside its edge) and its text (the pixel that
// stands out most from the fill).
struct DrawnButton {
    QColor fill, text;
};
// Measures the rendered pixels, so the result includes whatever the style and the disabled state
// do to the colours. The button must be larger than the margins skipped below, or no pixel is
// counted.
DrawnButton drawn(QWidget* button) {
    const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    // Leaves out a margin of 10 pixels at the sides and 6 above and below, which keeps borders and
    // rounded corners out of the colour count.
    for (int y = 6; y < image.height() - 6; ++y)
        for (int x = 10; x < image.width() - 10; ++x) ++counts[image.pixel(x, y)];
    QRgb fill = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) most = it.value(), fill = it.key();
    // Starts from the fill at a ratio of 1, so a button with no visible text reports its text as
    // the fill and has the lowest possible contrast.
    QColor text = QColor(fill);
    double far = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (const double c = contrast(QColor(it.key()), QColor(fill)); c > far) far = c, text = QColor(it.key());
    return {QColor(fill), text};
}
}  // namespace

// "Save pay settings" greyed by a rate it cannot take looks greyed in both appearances: its text
// barely stands out from its fill, far less than when it can save.
TEST(PayrollPane, AGreyedSaveLooksGreyedInLightAndDark) {
    ShownDesk s;
    QTest::mouseClick(s.button("Edit pay settings of Daniel Okafor"), Qt::LeftButton);
    QDialog* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = s.dialog()) != nullptr; }));
    QLineEdit* rate = s.field("Hourly rate in USD", sheet);
    PlazaButton* save = s.button("Save pay settings", sheet);
    ASSERT_TRUE(rate && save);
    // A fatal assertion inside the lambda leaves just the lambda, so a failure in one appearance
    // does not by itself end the test. Each pass sets the field again and so does not depend on
    // the one before.
    plaza::test::inLightAndDark([&](const QString& scheme) {
        SCOPED_TRACE(scheme.toStdString());
        rate->selectAll();
        QTest::keyClicks(rate, QStringLiteral("25"));
        ASSERT_TRUE(save->isEnabled());
        const DrawnButton live = drawn(save);
        rate->selectAll();
        QTest::keyClicks(rate, QStringLiteral("-5"));
        ASSERT_FALSE(save->isEnabled());
        const DrawnButton greyed = drawn(save);
        // The two limits leave a gap between 2.3 and 3.0, so the enabled and greyed looks cannot
        // both pass with the same contrast.
        EXPECT_GE(contrast(live.text, live.fill), 3.0) << live.text.name().toStdString() << " on " << live.fill.name().toStdString();
        EXPECT_LT(contrast(greyed.text, greyed.fill), 2.3)
            << greyed.text.name().toStdString() << " on " << greyed.fill.name().toStdString();
    });
}

TEST(PayrollPane, FiguresKeepOneTypeSizeAndAmountsKeepTheirRoom) {
    // The narrow window of a 1000-point screen beside the sidebar, and a wide one.
    for (const int width : {700, 1100}) {
        ShownDesk s(std::nullopt, {width, 1400});
        QApplication::processEvents();
        const QFont metric = PlazaTokens::Typeface::metric();
        int tiles = 0;
        QWidget* pane = s.view->findChild<QWidget*>(QStringLiteral("payrollPane"));
        ASSERT_TRUE(pane);
        for (auto* tile : pane->findChildren<PlazaMetricTile*>()) {
            ++tiles;
            for (auto* value : tile->findChildren<PlazaLabel*>()) {
                // Picks out the figures by their font: a label must match the metric type in size
                // and weight to be measured.
                if (value->font().pixelSize() != metric.pixelSize() || value->font().pointSizeF() != metric.pointSizeF() ||
                    value->font().weight() != metric.weight())
                    continue;
                // The figure's full width in that font must fit inside its label, so it is neither
                // cut off nor shortened.
                EXPECT_LE(QFontMetrics(metric).horizontalAdvance(value->text()), value->contentsRect().width())
                    << width << " " << value->text().toStdString();
            }
        }
        // Without this count, a pane that drew no tiles would pass the loop above with nothing
        // measured.
        EXPECT_EQ(tiles, 4);
        PlazaButton* remove = s.button("Remove Bonus of Tobias Lindqvist");
        ASSERT_TRUE(remove);
        QLabel* amount = nullptr;
        // "$250.00" may stand elsewhere in the pane. Sharing a parent with the Remove button
        // identifies the amount in that row, and puts both geometries in the same coordinates.
        for (auto* l : s.view->findChildren<QLabel*>())
            if (l->text() == "$250.00" && l->isVisible() && l->parentWidget() == remove->parentWidget()) amount = l;
        ASSERT_TRUE(amount);
        // QRect's right() is the last pixel inside the rectangle. An amount at left 100 with width
        // 60 ends at 159, so a button starting at 167 just passes with 8.
        EXPECT_GE(remove->geometry().left() - amount->geometry().right(), 8) << width;
        // Screenshots are written when this variable names a folder; an ordinary run skips them
        // and checks the same things.
        if (!qEnvironmentVariableIsEmpty("PLAZA_BOOKS_SHOTS"))
            plaza::test::inLightAndDark([&](const QString& scheme) {
                QApplication::processEvents();
                plaza::test::grab(s.view).save(qEnvironmentVariable("PLAZA_BOOKS_SHOTS") + QStringLiteral("/payroll-%1-").arg(width) +
                                               scheme + ".png");
            });
    }
}

// After a write the keyboard is where the owner worked: back on the control that opened the
// sheet, or still in the field whose text was saved (never somewhere outside the desk).
TEST(PayrollPane, AfterAWriteTheKeyboardStaysWhereTheOwnerWorked) {
    ShownDesk s;
    s.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.window));
    // The window's own keyboard place (what has the keys once the window is active again; with
    // no window manager here nothing reactivates it after a sheet).
    const auto focusName = [&s] { return s.window.focusWidget() ? s.window.focusWidget()->accessibleName() : QString(); };

    // Pay settings, saved from the sheet the person's "Edit" opened.
    const QString edit = QStringLiteral("Edit pay settings of Daniel Okafor");
    s.button(edit)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(s.button(edit), Qt::Key_Space);
    QDialog* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = s.dialog()) != nullptr; }));
    QLineEdit* rate = s.field("Hourly rate in USD", sheet);
    ASSERT_TRUE(rate);
    rate->setFocus();
    rate->selectAll();
    QTest::keyClicks(rate, QStringLiteral("40"));
    const int patches = s.count("PATCH");
    // A click on a disabled button is silently ignored, so this makes a refused rate show up here
    // and not as a timeout in the next wait.
    ASSERT_TRUE(s.button("Save pay settings", sheet)->isEnabled()) << rate->text().toStdString();
    QTest::mouseClick(s.button("Save pay settings", sheet), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !s.dialog() && !s.desk->busy() && s.count("PATCH") == patches + 1; }));
    // A separate wait, since focus may return a little after the write has finished and the sheet
    // has closed.
    ASSERT_TRUE(waitUntil([&] { return focusName() == edit; })) << focusName().toStdString();

    // Notes, saved with "Save notes": the keyboard stays in the notes.
    QPlainTextEdit* notes = s.view->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(notes && notes->isVisible());
    notes->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(notes, QStringLiteral(" Checked."));
    // Copied before saving, because the reload may replace the editor and leave the notes pointer
    // invalid.
    const QString notesName = notes->accessibleName();
    // PUT and PATCH are added together, so the test asks for exactly one write without fixing
    // which of the two methods carries it.
    const int puts = s.count("PUT") + s.count("PATCH");
    QTest::mouseClick(s.button("Save notes"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !s.desk->busy() && s.count("PUT") + s.count("PATCH") == puts + 1; }));
    // focusName gives an empty string when nothing has focus, so the name must be non-empty or two
    // blanks would count as a match.
    ASSERT_TRUE(waitUntil([&] { return focusName() == notesName && !notesName.isEmpty(); })) << focusName().toStdString();
}
