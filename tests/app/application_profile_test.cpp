// The customer profile and the product boards in the client as main.cpp assembles it, over the
// sandbox: a profile opened from a CRM board card's record sheet, its tabs, a note logged through
// "Add activity", a record file attached through the file dialog, Escape closing the sheet; the
// product boards reached through the Plaza menu, a task moved by a drop, a card opening its
// client's profile, and the All clients list.
#include "shipped_client.h"
#include "support/layout_checks.h"

#include "app/plaza_application.h"
#include "app/record_sheet.h"
#include "crm_boards/crm_boards_view.h"
#include "crm_boards/crm_card.h"
#include "platform/fake_seams.h"
#include "design/cards.h"
#include "design/headers.h"
#include "profile/product_boards_view.h"
#include "profile/profile_view.h"
#include "profile/schedule_sheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QAbstractButton* buttonNamed(QWidget* root, const QString& name) {
    for (auto* b : root->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->accessibleName() == name) return b;
    return nullptr;
}

// Plaza ▸ CRM, then a double click on the first card: the record sheet with the card's customer
// profile, loaded. None when any step does not come.
NativeCustomerProfileView* openFromCRMBoard(PlazaShippedClient& c, QString* id) {
    NativeRecordSheet* sheet = c.openFirstCRMCard(id);
    if (!sheet) return nullptr;
    NativeCustomerProfileView* profile = nullptr;
    if (!PlazaShippedClient::waitFor([&] {
            profile = sheet->findChild<NativeCustomerProfileView*>();
            return profile && profile->isVisible() && profile->model().profile() && !profile->model().loading();
        }))
        return nullptr;
    return profile;
}

QAction* menuItem(QToolButton* button, const QString& text) {
    for (QAction* a : button->menu()->actions())
        if (a->text() == text) return a;
    return nullptr;
}

QList<QJsonObject> calendarCreates(const PlazaShippedClient& c) {
    QList<QJsonObject> out;
    for (const auto& r : c.server.requests()) {
        const QJsonObject call = QJsonDocument::fromJson(r.body).object();
        if (r.target == "/api/plaza-mail/rpc" && call.value("method") == QLatin1String("calendar.create"))
            out << call.value("params").toObject();
    }
    return out;
}

}  // namespace

TEST(ApplicationProfile, OpenAProfileFromABoardCardAndUseIt) {
    FakeFileDialogs dialogs;
    FakeClipboard clipboard;
    QTemporaryDir dir;
    {
        QFile f(dir.filePath("brief.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("The brief.");
    }
    dialogs.filesAnswer = {dir.filePath("brief.txt")};
    PlazaShippedClient c;
    c.serveSandbox();
    PlazaApplication::Options options;
    options.screenServices.files = &dialogs;
    options.screenServices.clipboard = &clipboard;
    c.start(options);
    QString id;
    NativeCustomerProfileView* profile = openFromCRMBoard(c, &id);
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->model().client().item_id, id);
    EXPECT_TRUE(profile->model().error().isEmpty()) << profile->model().error().toStdString();

    // Add activity → Note, typed and saved: the note reaches the service and the Updates tab.
    QToolButton* add = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        add = qobject_cast<QToolButton*>(buttonNamed(profile, "Add activity"));
        return add != nullptr;
    }));
    if (!profile->model().editable()) {
        // A record the viewer may not edit offers no activity.
        EXPECT_FALSE(add->isEnabled());
        GTEST_SKIP() << "the first card's record is read-only for this user";
    }
    QAction* note = nullptr;
    for (QAction* a : add->menu()->actions())
        if (a->text() == QLatin1String("Note")) note = a;
    ASSERT_TRUE(note);
    note->trigger();
    QPlainTextEdit* body = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (auto* e : profile->findChildren<QPlainTextEdit*>())
            if (e->isVisible() && e->accessibleName() == QLatin1String("Note")) body = e;
        return body != nullptr;
    }));
    body->setFocus();
    QTest::keyClicks(body, "Called about the renewal");
    QAbstractButton* save = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        save = buttonNamed(profile, "Save note");
        return save && save->isEnabled();
    }));
    save->click();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (const auto& n : profile->model().notes())
            if (n.body.contains("Called about the renewal")) return !profile->model().busy();
        return false;
    }));
    QAbstractButton* updates = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        updates = buttonNamed(profile, QStringLiteral("Updates, %1").arg(profile->model().notes().size()));
        return updates != nullptr;
    }));
    updates->click();
    EXPECT_EQ(profile->model().tab(), PlazaCustomerProfileModel::Tab::updates);

    // Files: "Add file" attaches the chosen file and the list shows it.
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (auto* b : profile->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->accessibleName().startsWith("Files")) {
                b->click();
                return true;
            }
        return false;
    }));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        auto* b = buttonNamed(profile, "Add file");
        return b && b->isEnabled();
    }));
    buttonNamed(profile, "Add file")->click();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        const auto& p = profile->model().profile();
        if (!p || !p->files || profile->model().busy()) return false;
        for (const auto& f : *p->files)
            if (f.name == QLatin1String("brief.txt")) return true;
        return false;
    }));
    EXPECT_TRUE(profile->model().error().isEmpty()) << profile->model().error().toStdString();

    // Escape closes the sheet.
    profile->setFocus();
    QTest::keyClick(profile, Qt::Key_Escape);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.openSheets().isEmpty(); }));
}

// Product Management opens the Maintenance board; a task dropped on another column is saved
// there; a click on a card opens the customer profile of the task's client; All clients lists
// the clients.
// Opened by a double click on a CRM card, the profile has the keyboard once it is drawn: a
// visible control of the profile is focused (not nothing, and not the board behind the sheet).
TEST(ApplicationProfile, AProfileOpensWithTheKeyboardInIt) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    QString id;
    NativeRecordSheet* sheet = c.openFirstCRMCard(&id);
    ASSERT_TRUE(sheet);
    NativeCustomerProfileView* profile = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        profile = sheet->findChild<NativeCustomerProfileView*>();
        return profile && profile->isVisible() && profile->model().profile() && !profile->model().loading();
    }));
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    const auto focused = [&] { return sheet->focusWidget(); };
    EXPECT_TRUE(PlazaShippedClient::waitFor([&] {
        QWidget* f = focused();
        return f && f->isVisible() && profile->isAncestorOf(f) && f->focusPolicy() != Qt::NoFocus;
    })) << (focused() ? focused()->metaObject()->className() + std::string(" ") + focused()->accessibleName().toStdString()
                      : std::string("nothing focused"));
}

TEST(ApplicationProfile, ProductBoardsMoveATaskAndOpenItsProfile) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    ASSERT_TRUE(c.signedIn());
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return c.action("Plaza", "Product Management") != nullptr; }));
    c.action("Plaza", "Product Management")->trigger();

    NativeProductBoardsView* boards = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        boards = c.shown<NativeProductBoardsView>();
        return boards && boards->model().payload() && !boards->model().loading();
    }));
    EXPECT_FALSE(boards->model().allClients());
    // The Done column shows its latest 20 of the sandbox's 25.
    EXPECT_EQ(PlazaProductBoards::cards(boards->model().boardTasks(), "Done").size(), PlazaProductBoards::kDoneCap);

    // Drop the first "To do" task on "In progress".
    const auto todo = PlazaProductBoards::cards(boards->model().boardTasks(), "To do");
    ASSERT_FALSE(todo.isEmpty());
    const QString id = todo.first().id;
    NativeProductBoardColumn* working = boards->column("In progress");
    ASSERT_TRUE(working);
    QMimeData mime;
    mime.setText(id);
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(working, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(working, &drop);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (const auto& t : boards->model().tasks())
            if (t.id == id) return t.status == QLatin1String("In progress") && boards->model().saving().isEmpty();
        return false;
    }));
    EXPECT_TRUE(boards->model().error().isEmpty()) << boards->model().error().toStdString();

    // A click on the moved card opens the profile of its client.
    QWidget* card = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        card = nullptr;
        for (auto* w : boards->findChildren<PlazaCardChrome*>())
            if (w->isVisible() && !w->property("plazaStale").toBool() && w->accessibleName().startsWith(todo.first().title + ", " + todo.first().client))
                card = w;
        return card != nullptr;
    }));
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(8, 8));
    NativeCustomerProfileView* profile = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        profile = boards->profileSheet() ? boards->profileSheet()->findChild<NativeCustomerProfileView*>() : nullptr;
        return profile && profile->isVisible() && !profile->model().loading();
    }));
    EXPECT_EQ(profile->model().client().key, todo.first().client_key);
    // The boards' row feeds the health section; the portal detail arrives for a client with a portal.
    EXPECT_TRUE(profile->model().row().has_value());
    // The card's task, with its status picker: "Review" moves it on the board behind the sheet.
    ASSERT_TRUE(profile->model().focusCard());
    EXPECT_EQ(profile->model().focusCard()->status, QStringLiteral("In progress"));
    PlazaSegment* review = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        review = nullptr;
        auto* status = profile->findChild<QWidget*>("taskStatus");
        if (!status || !status->isVisible() || !status->isEnabled() || status->accessibleName() != QLatin1String("Status")) return false;
        for (auto* s : status->findChildren<PlazaSegment*>()) {
            if (s->text() == QLatin1String("Working")) {
                EXPECT_TRUE(s->isSelected());
            }
            if (s->text() == QLatin1String("Review")) review = s;
        }
        return review != nullptr;
    }));
    review->setFocus();
    QTest::keyClick(review, Qt::Key_Space);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (const auto& t : boards->model().tasks())
            if (t.id == id) return t.status == QLatin1String("Needs review") && boards->model().saving().isEmpty();
        return false;
    }));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        return profile->model().focusCard()->status == QLatin1String("Needs review");
    }));
    QTest::keyClick(profile, Qt::Key_Escape);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !boards->profileSheet() && !boards->model().profile(); }));

    // All clients.
    c.app->navigation().open(PlazaDestination(PlazaScreen::support, QStringLiteral("All clients")));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        boards = c.shown<NativeProductBoardsView>();
        return boards && boards->model().allClients() && boards->model().payload() && !boards->model().loading();
    }));
    EXPECT_EQ(boards->model().clientRows().size(), boards->model().payload()->board.clients.size());
    EXPECT_TRUE(boards->model().fulfillment().has_value());
}

// Add activity ▸ "Schedule a meeting…" in a profile opened from a CRM card: the meeting sheet
// comes up for the client with a calendar chosen, creates the event with a video meeting link
// through the keyboard, confirms it, and Done closes it; the next presentation is a new event.
TEST(ApplicationProfile, ScheduleAMeetingFromTheProfile) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    QString id;
    NativeCustomerProfileView* profile = openFromCRMBoard(c, &id);
    ASSERT_TRUE(profile);
    if (!profile->model().editable()) GTEST_SKIP() << "the first card's record is read-only for this user";
    QToolButton* add = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        add = qobject_cast<QToolButton*>(buttonNamed(profile, "Add activity"));
        return add && add->isEnabled();
    }));
    EXPECT_EQ(add->toolTip(), QStringLiteral("Add a note, call or meeting"));
    QAction* schedule = menuItem(add, QStringLiteral("Schedule a meeting…"));
    ASSERT_TRUE(schedule);
    schedule->trigger();

    ProfileScheduleSheet* sheet = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        sheet = c.shown<ProfileScheduleSheet>();
        return sheet && !sheet->model().calendars().isEmpty();
    }));
    EXPECT_EQ(sheet->accessibleName(), QStringLiteral("Schedule with ") + profile->model().client().name);
    EXPECT_EQ(sheet->model().title(), QStringLiteral("Meeting with ") + profile->model().client().name);
    const auto guests = profile->model().reach().emails;
    EXPECT_EQ(sheet->model().invitees(), guests.isEmpty() ? QString() : guests.first());
    EXPECT_TRUE(sheet->model().meet());

    // Typed into the focused title field; Create event pressed from the keyboard.
    auto* title = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->accessibleName(), QStringLiteral("Title"));
    title->selectAll();
    QTest::keyClicks(title, "Quarterly review");
    auto* create = buttonNamed(sheet, "Create event");
    ASSERT_TRUE(create && create->isEnabled());
    create->setFocus();
    QTest::keyClick(create, Qt::Key_Space);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return sheet->model().created(); }));
    EXPECT_TRUE(sheet->model().error().isEmpty()) << sheet->model().error().toStdString();
    const auto sent = calendarCreates(c);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().value("title"), QStringLiteral("Quarterly review"));
    EXPECT_EQ(sent.first().value("addMeet"), true);
    EXPECT_EQ(sent.first().value("idempotencyKey").toString(), sheet->model().key());
    auto* done = buttonNamed(sheet, "Done");
    ASSERT_TRUE(done);
    done->click();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !c.shown<ProfileScheduleSheet>() && !profile->model().schedule(); }));

    // Again: a fresh sheet with its own key; Escape cancels it without sending anything.
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        add = qobject_cast<QToolButton*>(buttonNamed(profile, "Add activity"));
        return add && add->isEnabled();
    }));
    schedule = menuItem(add, QStringLiteral("Schedule a meeting…"));
    ASSERT_TRUE(schedule);
    schedule->trigger();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        sheet = c.shown<ProfileScheduleSheet>();
        return sheet && !sheet->model().calendars().isEmpty();
    }));
    EXPECT_NE(sheet->model().key(), sent.first().value("idempotencyKey").toString());
    EXPECT_EQ(sheet->model().title(), QStringLiteral("Meeting with ") + profile->model().client().name);
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !c.shown<ProfileScheduleSheet>() && !profile->model().schedule(); }));
    EXPECT_EQ(calendarCreates(c).size(), 1);
}

// A status changed in the profile's record fields shows on the CRM board behind the sheet
// without a manual refresh: the board reads its list again.
TEST(ApplicationProfile, AStatusChangedInTheProfileReloadsTheBoardBehindIt) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    QString id;
    NativeCustomerProfileView* profile = openFromCRMBoard(c, &id);
    ASSERT_TRUE(profile);
    if (!profile->model().editable()) GTEST_SKIP() << "the first card's record is read-only for this user";
    QComboBox* status = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        for (auto* box : profile->findChildren<QComboBox*>())
            if (box->isVisible() && box->isEnabled() && box->accessibleName() == QLatin1String("Status")) status = box;
        return status != nullptr;
    }));
    const auto listReads = [&] {
        int n = 0;
        for (const auto& r : c.server.requests())
            if (r.method == "GET" && r.target.startsWith("/api/rir360/clients?")) ++n;
        return n;
    };
    const int before = listReads();
    const QString was = status->currentText();
    status->setFocus();
    QTest::keyClick(status, status->currentIndex() + 1 < status->count() ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return profile->model().profile() && !profile->model().busy() &&
                                                         profile->model().profile()->client.status != was; }));
    EXPECT_TRUE(PlazaShippedClient::waitFor([&] { return listReads() > before; })) << "the board did not read its list again";
}

// A note whose answer is lost, in the profile as shipped, while the activity cannot be read to tell:
// the sheet says it may have been saved, Save stays off for notes (typing again and a Refresh
// included) until a read tells ("Check again"); one note reached the service. Then the keyboard: Tab walks the header, the tabs and the action bar in
// order, every stop shown; at the sheet's smallest size nothing overlaps.
TEST(ApplicationProfile, AnUnclearNoteWaitsForACheckAndTheSheetWorksByKeyboard) {
    PlazaShippedClient c;
    c.serveSandbox();
    c.start();
    QString id;
    NativeCustomerProfileView* profile = openFromCRMBoard(c, &id);
    ASSERT_TRUE(profile);
    if (!profile->model().editable()) GTEST_SKIP() << "the first card's record is read-only for this user";
    const QByteArray notesPath = "/api/rir360/clients/" + QUrl::toPercentEncoding(id) + "/notes";
    const auto notesPosted = [&] {
        int n = 0;
        for (const auto& r : c.server.requests())
            if (r.method == "POST" && r.path == notesPath) ++n;
        return n;
    };
    const auto writeNote = [&](const char* words) -> QAbstractButton* {
        profile->model().startActivity(PlazaCustomerProfileModel::Activity::note);
        QPlainTextEdit* body = nullptr;
        PlazaShippedClient::waitFor([&] {
            for (auto* e : profile->findChildren<QPlainTextEdit*>())
                if (e->isVisible() && e->accessibleName() == QLatin1String("Note")) body = e;
            return body != nullptr;
        });
        if (!body) return nullptr;
        body->setFocus();
        QTest::keyClicks(body, words);
        QCoreApplication::processEvents();
        return buttonNamed(profile, "Save note");
    };
    // The activity (where a note shows) cannot be read.
    const QByteArray timelinePath = "/api/rir360/clients/" + QUrl::toPercentEncoding(id) + "/timeline";
    const auto readsFail = [&] {
        for (int i = 0; i < 2; ++i) c.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Busy.")), "GET", timelinePath);
    };
    c.server.loseReplies("POST", notesPath, PlazaLostReply::badGateway, 1);
    readsFail();
    QAbstractButton* save = writeNote("Renewal booked");
    ASSERT_TRUE(save && save->isEnabled());
    save->click();
    QWidget* notice = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        notice = profile->findChild<QWidget*>("unclearNotice");
        return notice && notice->isVisible() && !profile->model().busy();
    }));
    EXPECT_EQ(notesPosted(), 1);
    save = writeNote("Renewal booked");
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isEnabled());
    auto* more = qobject_cast<QToolButton*>(buttonNamed(profile, "More"));
    ASSERT_TRUE(more);
    QAction* refresh = menuItem(more, "Refresh");
    ASSERT_TRUE(refresh);
    readsFail();
    refresh->trigger();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return profile->model().profile() && !profile->model().loading(); }));
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        notice = profile->findChild<QWidget*>("unclearNotice");
        return notice && notice->isVisible();
    }));
    // A read of the activity tells whether the note was saved: "I checked" is not offered for it,
    // "Check again" reads it (the service stored the note before its answer was lost).
    EXPECT_FALSE(buttonNamed(profile, "I checked"));
    QAbstractButton* again = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        again = buttonNamed(profile, "Check again");
        return again && again->isEnabled();
    }));
    again->click();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !profile->findChild<QWidget*>("unclearNotice"); }));
    EXPECT_EQ(profile->model().notice(), QStringLiteral("The note was saved."));
    profile->model().dismissNotice();
    save = writeNote(" again");
    ASSERT_TRUE(save);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(notesPosted(), 1);
    profile->model().cancelActivity();

    // The keyboard, at the sheet's smallest size.
    QWidget* sheet = profile->window();
    sheet->resize(sheet->minimumSize());
    QCoreApplication::processEvents();
    QAbstractButton* rename = buttonNamed(profile, "Rename");
    ASSERT_TRUE(rename);
    rename->setFocus();
    const auto stops = plazaFocusWalk(sheet, 10);
    const QStringList names = plazaFocusNames(stops);
    ASSERT_GE(names.size(), 10) << names.join(" | ").toStdString();
    EXPECT_EQ(names.mid(0, 3), (QStringList{"More", "Close", "Overview"})) << names.join(" | ").toStdString();
    EXPECT_TRUE(names.at(3).startsWith(QStringLiteral("Updates"))) << names.join(" | ").toStdString();
    EXPECT_EQ(names.mid(6, 3), (QStringList{"New email", "Call", "Add activity"})) << names.join(" | ").toStdString();
    EXPECT_TRUE(plazaHiddenStops(stops).isEmpty()) << plazaHiddenStops(stops).join(", ").toStdString();
    EXPECT_TRUE(plazaOverlappingChildren(profile).isEmpty()) << plazaOverlappingChildren(profile).join("\n").toStdString();
    EXPECT_TRUE(plazaClippedTexts(profile).isEmpty()) << plazaClippedTexts(profile).join("\n").toStdString();
}
