// The full client record in the client as main.cpp assembles it, over the sandbox: opened from a
// CRM board card's record sheet through "Open full CRM record", a note logged through the
// compose sheet, and a record file saved through the save dialog.
#include "shipped_client.h"

#include "app/plaza_application.h"
#include "app/record_sheet.h"
#include "clients/client_record_model.h"
#include "clients/client_record_view.h"
#include "clients/form_sheet.h"
#include "crm_boards/crm_boards_view.h"
#include "crm_boards/crm_card.h"
#include "design/buttons.h"
#include "platform/fake_seams.h"
#include "profile/profile_model.h"
#include "support/loopback.h"
#include "support/test_api.h"
#include "support/screenshot/screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QAction>
#include <QWheelEvent>
#include <gtest/gtest.h>

// Exercises the client record at two levels: three tests start the whole client, open a CRM card's
// sheet and work the record view found inside it, while one builds two models directly on a test
// server with no window. The interface fills in as replies arrive, so a step first polls until its
// widget and data are there and only then acts. Within a test the steps build on each other: the
// card's sheet gives the action, the action gives the record, and the record's models show what
// the clicks did.
TEST(ApplicationClientRecord, OpenAClientsFullRecordFromABoardCard) {
    FakeFileDialogs dialogs;
    FakeClipboard clipboard;
    QTemporaryDir dir;
    // The answer is a path inside the temporary directory, apart from the proposed name, so the
    // name offered and the place written can be checked separately.
    dialogs.saveAnswer = dir.filePath("agreement.pdf");
    PlazaShippedClient c;
    c.serveSandbox();
    PlazaApplication::Options options;
    // The options keep bare pointers to the fakes. Both fakes are declared before the client, so
    // they are destroyed after it and outlive its use of them.
    options.screenServices.files = &dialogs;
    options.screenServices.clipboard = &clipboard;
    c.start(options);
    QString id;
    NativeRecordSheet* sheet = c.openFirstCRMCard(&id);
    ASSERT_TRUE(sheet);
    // The profile's More menu offers the full record.
    QAction* open = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        open = sheet->findChild<QAction*>("openFullRecord");
        return open != nullptr;
    }));
    open->trigger();

    NativeClientDetailView* record = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        record = sheet->findChild<NativeClientDetailView*>();
        // Visibility alone is not enough: the steps below read the timeline's events and the
        // profile's files, so both must have loaded.
        return record && record->isVisible() && record->model().profile() && record->model().timeline();
    }));
    EXPECT_EQ(record->model().clientID(), id);
    EXPECT_TRUE(record->findChild<QWidget*>("clientHeader"));

    // Scrolling the record over its deal's choice fields changes none of them.
    QList<QComboBox*> choices = record->findChildren<QComboBox*>();
    ASSERT_FALSE(choices.isEmpty());
    for (QComboBox* choice : choices) {
        // A hidden box can't be scrolled over, and one with fewer than two entries has no other
        // index to move to. A box with focus is left out of the check.
        if (!choice->isVisible() || choice->count() < 2 || choice->hasFocus()) continue;
        const int before = choice->currentIndex();
        const QPointF at(choice->width() / 2.0, choice->height() / 2.0);
        // An angle delta of -120 is one wheel notch downwards (120 eighths of a degree, 15
        // degrees). Where the style allows wheel scrolling, a plain QComboBox would answer it by
        // moving to the next entry.
        QWheelEvent wheel(at, choice->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers the event before it returns, so the index can be compared at once
        // without a wait.
        QApplication::sendEvent(choice, &wheel);
        EXPECT_EQ(choice->currentIndex(), before) << choice->accessibleName().toStdString();
    }

    // Log a note through the compose sheet.
    auto* note = record->findChild<PlazaButton*>("compose-note");
    ASSERT_TRUE(note);
    note->click();
    PlazaFormSheet* compose = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        // The cast gives null both when no dialog is open and when it is of another type, so the
        // poll goes on until the form sheet itself shows.
        compose = qobject_cast<PlazaFormSheet*>(record->openDialog());
        return compose && compose->isVisible();
    }));
    EXPECT_FALSE(compose->saveButton()->isEnabled());
    auto* body = compose->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(body);
    QTest::keyClicks(body, "Called about the spring campaign.");
    // Clicking a disabled button does nothing, so without this check a form that stayed incomplete
    // would only show up as a timeout in the wait below.
    ASSERT_TRUE(compose->saveButton()->isEnabled());
    compose->saveButton()->click();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        const auto& t = record->model().timeline();
        // The sheet must have closed and the note must be listed. The timeline is fetched again on
        // each poll, so a reload between polls leaves no stale reference.
        if (record->openDialog() || !t) return false;
        for (const auto& e : t->events)
            if (e.kind == QLatin1String("note") && e.body == QLatin1String("Called about the spring campaign.")) return true;
        return false;
    }));

    // Save a record file: the save dialog proposes the file's own name and gets its bytes.
    const auto& files = record->model().profile()->files;
    // The list may be absent as well as empty, and first() below needs at least one entry.
    ASSERT_TRUE(files && !files->isEmpty());
    PlazaButton* save = nullptr;
    for (auto* b : record->findChildren<PlazaButton*>())
        if (b->accessibleName() == QStringLiteral("Save ") + files->first().name) save = b;
    ASSERT_TRUE(save);
    save->click();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return QFile::exists(dir.filePath("agreement.pdf")); }));
    // value(0) gives an empty default if no name was proposed, so that case fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(dialogs.proposed.value(0), files->first().name);
    QFile saved(dir.filePath("agreement.pdf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("%PDF"));
    EXPECT_TRUE(record->model().actionError().isEmpty()) << record->model().actionError().toStdString();
}

// The CRM meta of the full record arrives after the record: the same page takes it, so a deal
// value being typed, an open form sheet and the page's state stay as they were.
TEST(ApplicationClientRecord, LateMetaKeepsThePageAndWhatIsTyped) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    QString id;
    NativeRecordSheet* sheet = c.openFirstCRMCard(&id);
    ASSERT_TRUE(sheet);
    QAction* open = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        open = sheet->findChild<QAction*>("openFullRecord");
        return open != nullptr;
    }));
    // The delay is set after the card has opened and before the record is asked for, so it falls
    // on the meta reads that follow the trigger.
    c.server.delayReplies("GET", "/api/rir360/meta", 1500, 2);
    open->trigger();
    NativeClientDetailView* record = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        record = sheet->findChild<NativeClientDetailView*>();
        return record && record->isVisible() && record->model().profile();
    }));
    // This is the test's precondition: had the meta already come, nothing would arrive late and
    // the checks below would prove nothing.
    ASSERT_FALSE(sheet->model().meta());
    // A QPointer turns null when its object is deleted, so a page that was replaced fails the
    // check below instead of leaving a dangling pointer.
    QPointer<NativeClientDetailView> page(record);

    QLineEdit* value = nullptr;
    for (auto* e : record->findChildren<QLineEdit*>())
        if (e->accessibleName() == QStringLiteral("Value") && e->isVisible()) value = e;
    ASSERT_TRUE(value);
    value->setFocus();
    // Selecting first makes the typing replace the old value. With the cursor at the end of
    // "1200", the same keys would give "12005000".
    value->selectAll();
    QTest::keyClicks(value, "5000");
    auto* note = record->findChild<PlazaButton*>("compose-note");
    ASSERT_TRUE(note);
    note->click();
    QPointer<QDialog> compose;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        compose = record->openDialog();
        return compose && compose->isVisible();
    }));

    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return sheet->model().meta() != nullptr; }));
    // Queued events run here, so updates posted when the meta arrived reach the page before it is
    // examined.
    QApplication::processEvents();
    ASSERT_TRUE(page);
    EXPECT_EQ(qobject_cast<NativeClientDetailView*>(sheet->fullRecordPage()), page.data());
    EXPECT_TRUE(page->model().meta());
    EXPECT_EQ(page->model().dealForm().dealValue, QStringLiteral("5000"));
    ASSERT_TRUE(compose);
    EXPECT_TRUE(compose->isVisible());
    QLineEdit* shown = nullptr;
    // isVisibleTo asks whether the field would show if the page did, so the answer doesn't depend
    // on the state of the windows above the page.
    for (auto* e : page->findChildren<QLineEdit*>())
        if (e->accessibleName() == QStringLiteral("Value") && e->isVisibleTo(page)) shown = e;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(), QStringLiteral("5000"));
}

// One client's note, call, meeting and upload are one write whether the customer profile or the
// full client record sends it. Sent by one with its answer lost (and the reads after it failing
// too, so nothing tells yet), it is held for the client: the other refuses the same write, says
// so, and sends nothing.
TEST(ApplicationClientRecord, TheProfileAndTheRecordHoldOneClientsWritesUnderOneKey) {
    using Profile = PlazaCustomerProfileModel;
    using Record = PlazaClientRecordModel;
    const QByteArray client = "/api/rir360/clients/c-1001";
    // Calls and meetings post to the same path, so the path alone doesn't tell them apart; the
    // write columns do. The upload row's activity, record write and compose kind are placeholders
    // that its branch never reads.
    const struct {
        const char* name;
        QByteArray path;
        bool fromProfile;  // else from the client record
        Profile::Activity activity;
        Profile::Write profileWrite;
        Record::Write recordWrite;
        PlazaClientRecord::ComposeKind kind;
    } cases[] = {
        {"note", client + "/notes", true, Profile::Activity::note, Profile::Write::note, Record::Write::note,
         PlazaClientRecord::ComposeKind::note},
        {"call", client + "/events", true, Profile::Activity::call, Profile::Write::call, Record::Write::call,
         PlazaClientRecord::ComposeKind::call},
        {"meeting", client + "/events", true, Profile::Activity::meeting, Profile::Write::meeting, Record::Write::meeting,
         PlazaClientRecord::ComposeKind::meeting},
        {"upload", "/api/items/c-1001/files", false, Profile::Activity::note, Profile::Write::upload, Record::Write::attach,
         PlazaClientRecord::ComposeKind::note},
    };
    QTemporaryDir dir;
    {
        // The file object closes at the end of this block, which flushes the text to disk before
        // the upload reads it by path.
        QFile f(dir.filePath("brief.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("The brief.");
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlazaTestClient t;
        t.signInSandbox(QStringLiteral("u-1"));
        Profile::Inputs pin;
        pin.client = PlazaSupportClient{QStringLiteral("c-1001"), QStringLiteral("Northwind Dental"), true, QStringLiteral("c-1001")};
        pin.siblings = {pin.client};
        pin.signedOut = [] {};
        Profile profile(t.api, pin);
        Record::Inputs rin;
        // The record gets the same client id and the same api object as the profile, which is what
        // lets a write held by one be seen by the other.
        rin.clientID = QStringLiteral("c-1001");
        rin.onChanged = []() -> QCoro::Task<void> { co_return; };
        rin.signedOut = [] {};
        Record record(t.api, rin);
        // Both loads finish before the faults are set; otherwise their own reads could use up the
        // failures meant for after the write.
        runTask(profile.load());
        runTask(record.load());
        const auto sent = [&] {
            int n = 0;
            for (const PlazaHttpRequest& r : t.server.requests()) n += r.method == "POST" && r.path == c.path ? 1 : 0;
            return n;
        };
        // Just one reply is lost, and the server still logs that request, so sent() counts it.
        t.server.loseReplies("POST", c.path, PlazaLostReply::drop, 1);
        for (int i = 0; i < 3; ++i)
            t.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Busy.")), "GET", client);
        PlazaClientRecord::ComposeForm form;
        form.title = QStringLiteral("Quarterly review");
        form.body = QStringLiteral("Walked through the numbers.");
        if (c.fromProfile) {
            profile.startActivity(c.activity);
            profile.setActivityTitle(form.title);
            profile.setActivityBody(form.body);
            runTask(profile.saveActivity());
            // Exactly one write must have gone out by now. The closing check expects 1 again, so
            // it can only fail if the other model posts too.
            ASSERT_EQ(sent(), 1);
            EXPECT_TRUE(record.refused(c.recordWrite));
            EXPECT_FALSE(record.unclearNotice().isEmpty());
            // The compose path reports its refusal by throwing, whereas addFile in the other
            // branch is run with no throw expected, and the final count shows that it sent
            // nothing.
            EXPECT_ANY_THROW(runTask(record.saveCompose(c.kind, {}, form)));
        } else {
            runTask(record.attachFile(dir.filePath("brief.txt")));
            ASSERT_EQ(sent(), 1);
            EXPECT_TRUE(profile.refused(c.profileWrite));
            EXPECT_FALSE(profile.unclearNotice().isEmpty());
            runTask(profile.addFile(QStringLiteral("brief.txt"), QByteArray("The brief.")));
        }
        EXPECT_EQ(sent(), 1) << "the other screen sent the same write again";
    }
}

// The full record's window at the launch size, in light and dark: it stands within the main
// window, below its menu bar, and its "Save deal" shows without a scroll.
TEST(ApplicationClientRecord, TheFullRecordFitsTheWindowWithItsSaveInSight) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    ASSERT_TRUE(c.signedIn());
    // With the variable unset this is empty and no pictures are written; the geometry checks run
    // either way.
    const QString shots = qEnvironmentVariable("PLAZA_SHOT_DIR");
    for (QSize size : {QSize(1280, 820)}) {
        c.window()->resize(size);
        QApplication::processEvents();
        QString id;
        NativeRecordSheet* sheet = c.openFirstCRMCard(&id);
        ASSERT_TRUE(sheet);
        QAction* open = nullptr;
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
            open = sheet->findChild<QAction*>("openFullRecord");
            return open != nullptr;
        }));
        open->trigger();
        NativeClientDetailView* record = nullptr;
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
            record = sheet->findChild<NativeClientDetailView*>();
            return record && record->isVisible() && record->model().profile() && record->model().timeline();
        }));
        PlazaButton* save = nullptr;
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
            for (PlazaButton* b : record->findChildren<PlazaButton*>())
                if (b->isVisible() && b->text() == QLatin1String("Save deal")) save = b;
            return save != nullptr;
        }));
        const std::string at = std::to_string(size.width());
        plaza::test::inLightAndDark([&](const QString& scheme) {
            plaza::test::settleLayouts(sheet);
            // geometry() leaves out the main window's frame while frameGeometry() includes the
            // sheet's, so the sheet must fit with its title bar. setTop moves only the top edge: a
            // 30 pixel menu bar in an 820 pixel window leaves 790.
            QRect below = c.window()->geometry();
            if (QMenuBar* bar = c.window()->findChild<QMenuBar*>(); bar && bar->isVisible())
                below.setTop(below.top() + bar->height());
            EXPECT_TRUE(below.contains(sheet->frameGeometry())) << at << " " << scheme.toStdString();
            // The button whole, unscrolled.
            const QRect shown = save->visibleRegion().boundingRect();
            EXPECT_EQ(shown.size(), save->size()) << at << " " << scheme.toStdString() << ": Save deal is cut or scrolled away";
            if (!shots.isEmpty())
                sheet->grab().save(shots + "/record-" + QString::fromStdString(at) + "-" + scheme + ".png");
        });
        // The sheet is closed and seen to be gone before the next size, so each pass opens its
        // own.
        sheet->reject();
        ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.openSheets().isEmpty(); }));
    }
}
