// The full record's view: a record the viewer may not change shows its data without a single
// write control, and service text is shown as plain text.
#include "clients/client_record_view.h"
#include "crm/crm_writes.h"

#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/press_guard.h"
#include "design/widgets.h"
#include "support/layout_checks.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QStyleHints>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QJsonArray>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// One contact, task, file and suggestion are in the answer, so each row has something a write
// control could be drawn beside; can_edit false is what has to keep those controls away, not an
// empty record.
TEST(ClientRecordView, AReadOnlyRecordHasNoWriteControlsAndShowsServiceTextAsIs) {
    PlazaTestClient client;
    client.signIn();
    // Tags and an ampersand make this a name that a label left to guess its format would take for
    // rich text.
    const QString name = "<b>Acme & Sons</b>";
    client.server.route("GET", "/api/rir360/clients/:id/timeline", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"events", QJsonArray()}, {"more", false}});
    });
    client.server.route("GET", "/api/rir360/clients/:id", [name](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{
            {"client", QJsonObject{{"id", "c1"}, {"name", name}}},
            {"record", QJsonObject{{"id", "c1"}, {"version", 2}, {"can_edit", false}}},
            {"deal", QJsonObject{{"stage", "won"}, {"stage_label", "Won"}, {"stage_options", QJsonArray{QJsonObject{{"label", "Won"}, {"stage_label", "Won"}}}}}},
            {"contacts", QJsonArray{QJsonObject{{"id", "p1"}, {"name", "Ada"}}}},
            {"tasks", QJsonArray{QJsonObject{{"id", "t1"}, {"parent_id", "c1"}, {"name", "Call"}, {"status", "Todo"},
                                             {"assignee", ""}, {"due_date", ""}, {"overdue", false}, {"version", 1}}}},
            {"files", QJsonArray{QJsonObject{{"id", "f1"}, {"name", "brief.pdf"}, {"size", 10}}}},
            {"suggestions", QJsonArray{QJsonObject{{"id", "s1"}, {"title", "Call"}, {"action", "task"}, {"task_id", "t1"}}}},
        });
    });
    PlazaClientRecordModel::Inputs inputs;
    inputs.clientID = "c1";
    NativeClientDetailView view(client.api, inputs, nullptr, nullptr);
    view.resize(900, 1600);
    view.show();
    // The view starts its own loading; nothing here calls load(). The profile and the timeline
    // come from separate requests, and both are awaited because the checks that follow are mostly
    // for things that are absent, which an unfilled page would pass too.
    ASSERT_TRUE(waitUntil([&] { return view.model().profile() && view.model().timeline(); }));
    QCoreApplication::processEvents();

    // findChild searches the whole tree, hidden widgets included, so these controls must not exist
    // at all; being merely hidden would fail.
    for (const char* writer : {"moveStage", "addCustomField", "addContact", "addTask", "attachFile", "dealSave",
                               "suggestionsCard", "compose-note"})
        EXPECT_FALSE(view.findChild<QWidget*>(writer)) << writer;
    // Buttons are judged by what the viewer can see. "Save…" has to be among them, which also
    // shows that the list was really gathered and that the two absences after it mean something.
    QStringList buttons;
    for (auto* b : view.findChildren<PlazaButton*>())
        if (b->isVisibleTo(&view)) buttons << b->text();
    EXPECT_TRUE(buttons.contains("Save…"));
    EXPECT_FALSE(buttons.contains("Remove"));
    EXPECT_FALSE(buttons.contains("Edit"));
    EXPECT_TRUE(view.findChild<QToolButton*>("moreActions"));  // refresh and the dialer stay

    bool shown = false;
    // text() returns the string as it was set, tags included, so the label can be found by the raw
    // name; its textFormat then tells whether those tags are drawn as letters or obeyed.
    for (auto* label : view.findChildren<PlazaLabel*>())
        if (label->text() == name) shown = label->textFormat() == Qt::PlainText;
    EXPECT_TRUE(shown);
}

}  // namespace

// A confirmation that removes or archives has its action drawn destructive; one that sends a draft
// to the customer cannot be called back. Neither is what Return presses: Cancel has the keyboard.
// Each held write of the client shows as its own notice: "I checked" only beside one no read can
// tell about, and it lifts that hold alone; the others offer "Check again" (a read of the record).
TEST(ClientRecordView, EachHoldShowsOnItsOwnAndICheckedLiftsOnlyItsOwn) {
    PlazaTestClient client;
    client.signIn();
    client.server.route("GET", "/api/rir360/clients/:id/timeline", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"events", QJsonArray()}, {"more", false}});
    });
    client.server.route("GET", "/api/rir360/clients/:id", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{
            {"client", QJsonObject{{"id", "c1"}, {"name", "Acme"}}},
            {"record", QJsonObject{{"id", "c1"}, {"version", 2}, {"can_edit", true}}},
            {"deal", QJsonObject{{"stage", "won"}, {"stage_label", "Won"}, {"stage_options", QJsonArray()}}},
            {"contacts", QJsonArray()},
        });
    });
    // The holds belong to the API object, not to the view, so writes held here before the view is
    // built are already there when it loads, as if left over from earlier work on the same client.
    PlazaWriteHolds& holds = client.api.holds();
    // The hold is filed under the write's own key. That same key is what the notice's buttons
    // carry as holdKey, and what isHeld is asked about at the end.
    const auto hold = [&](const PlazaWrite& w) {
        PlazaWriteHolds::Hold h;
        h.notice = w.notice;
        h.write = w;
        holds.hold(w.key, h);
    };
    // A reminder the Work Plan will tell about (it cannot be read here, so the hold stands).
    const PlazaWrite reminder = PlazaCRMWrites::reminder("c1", "Call back", "2027-01-15", QStringList());
    const PlazaWrite send = PlazaCRMWrites::sendDraft("c1", "m1", std::nullopt);
    hold(reminder);
    hold(send);
    PlazaClientRecordModel::Inputs inputs;
    inputs.clientID = "c1";
    NativeClientDetailView view(client.api, inputs, nullptr, nullptr);
    view.resize(900, 1600);
    view.show();
    // saving() is awaited as well, so that the notices are counted only once the page is at rest.
    ASSERT_TRUE(waitUntil([&] { return view.model().profile() && view.model().timeline() && !view.model().saving(); }));
    QCoreApplication::processEvents();
    // The buttons are looked up afresh on each call and no pointer is kept between calls, since
    // lifting a hold changes the notices and may replace their widgets.
    const auto named = [&](const char* name) {
        QList<QAbstractButton*> out;
        for (auto* b : view.findChildren<QAbstractButton*>(QLatin1String(name)))
            if (b->isVisibleTo(&view)) out << b;
        return out;
    };
    ASSERT_EQ(named("unclearChecked").size(), 1);
    EXPECT_EQ(named("unclearChecked").first()->property("holdKey").toString(), send.key);
    ASSERT_EQ(named("unclearRecheck").size(), 1);
    EXPECT_EQ(named("unclearRecheck").first()->property("holdKey").toString(), reminder.key);
    named("unclearChecked").first()->click();
    // The hold is gone as soon as click() returns, so it is checked without waiting; the page
    // catches up later, which is why the buttons are waited for below.
    EXPECT_FALSE(holds.isHeld(send.key));
    EXPECT_TRUE(holds.isHeld(reminder.key));
    ASSERT_TRUE(waitUntil([&] { return named("unclearChecked").isEmpty() && named("unclearRecheck").size() == 1; }));
}

TEST(ClientRecordView, ConfirmationsNeverRemoveOrSendOnReturn) {
    PlazaTestClient client;
    client.signIn();
    client.server.route("GET", "/api/rir360/clients/:id/timeline", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"events", QJsonArray()}, {"more", false}});
    });
    client.server.route("GET", "/api/rir360/clients/:id", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{
            {"client", QJsonObject{{"id", "c1"}, {"name", "Acme"}}},
            {"record", QJsonObject{{"id", "c1"}, {"version", 2}, {"can_edit", true}}},
            {"deal", QJsonObject{{"stage", "won"}, {"stage_label", "Won"}, {"stage_options", QJsonArray{QJsonObject{{"label", "Won"}, {"stage_label", "Won"}}}}}},
            {"contacts", QJsonArray()}, {"tasks", QJsonArray()}, {"files", QJsonArray()}, {"suggestions", QJsonArray()},
        });
    });
    PlazaClientRecordModel::Inputs inputs;
    inputs.clientID = "c1";
    NativeClientDetailView view(client.api, inputs, nullptr, nullptr);
    view.show();
    const bool loaded = waitUntil([&] { return view.model().profile().has_value(); });
    ASSERT_TRUE(loaded);
    using Kind = PlazaClientRecord::ClientConfirm::Kind;
    for (const Kind kind : {Kind::archive, Kind::sendDraft}) {
        SCOPED_TRACE(static_cast<int>(kind));
        PlazaClientRecord::ClientConfirm confirm;
        confirm.kind = kind;
        // This is the version the record was served with, so the confirmation refers to the record
        // as it is shown.
        confirm.version = 2;
        view.model().setConfirm(confirm);
        PlazaDialog* dialog = nullptr;
        // The lambda stores the dialog it finds, so the pointer is set by the time the wait
        // succeeds. The dialog appears in answer to setConfirm on the model; the test never opens
        // it itself.
        ASSERT_TRUE(waitUntil([&] { return (dialog = view.findChild<PlazaDialog*>("clientConfirm")) != nullptr; }));
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        // A QDialog presses its default button on Return, so the action button must not hold that
        // place, whichever kind is being confirmed.
        EXPECT_TRUE(dialog->actionButton()->neverDefault());
        EXPECT_FALSE(dialog->actionButton()->isDefault());
        // The comparison binds both ways: archive must be drawn destructive (true == true), and
        // sendDraft must not be (false == false), so a draft drawn destructive fails as well.
        EXPECT_EQ(dialog->actionButton()->buttonStyle().variant == PlazaButtonStyle::Variant::destructive, kind == Kind::archive);
        ASSERT_NE(dialog->focusWidget(), nullptr);
        // The text is read as a property, so no button type has to be assumed; a focused widget
        // without a text property gives an empty string and fails the check.
        EXPECT_EQ(dialog->focusWidget()->property("text").toString(), "Cancel");
        dialog->reject();
        // Closing the dialog must also clear the model's confirmation. The old dialog has to be
        // out of the tree before the next kind is set, or findChild could hand back the dialog of
        // the round before.
        ASSERT_TRUE(waitUntil([&] { return !view.model().confirm().has_value() && !view.findChild<QDialog*>("clientConfirm"); }));
    }
}

namespace {

// Shared by the read, the deal save and the stage change. The value is 1200 and the stage "leads"
// on every call, since nothing done to the record is remembered here.
QJsonObject editableRecord() {
    return QJsonObject{
        {"client", QJsonObject{{"id", "c1"}, {"name", "Acme"}}},
        {"record", QJsonObject{{"id", "c1"}, {"version", 2}, {"can_edit", true}}},
        {"deal", QJsonObject{{"stage", "leads"}, {"stage_label", "Lead"}, {"value", 1200},
                             {"stage_options", QJsonArray{QJsonObject{{"label", "Won"}, {"stage_label", "Won"}}}}}},
        {"contacts", QJsonArray{QJsonObject{{"id", "p1"}, {"name", "Ada"}, {"phone", "+15125550126"}}}},
    };
}

}  // namespace

// The keyboard and a screen reader on an editable record at the smallest window: the page takes
// focus on its first control, Tab walks the header, the deal fields and "Save deal" in order,
// nothing overlaps; a bad deal value is an alert that is announced; after "Save deal" the keyboard
// stays in the deal card.
TEST(ClientRecordView, KeyboardAlertsAndTheSmallestWindow) {
    PlazaTestClient client;
    client.signIn();
    client.server.route("GET", "/api/rir360/clients/:id/timeline", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"events", QJsonArray()}, {"more", false}});
    });
    client.server.route("GET", "/api/rir360/clients/:id", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(editableRecord()); });
    client.server.route("PATCH", "/api/rir360/clients/:id", [](const PlazaHttpRequest&) {
        QJsonObject saved = editableRecord();
        // toObject() returns a copy, so the deal is taken out, changed and put back; changing the
        // copy alone would leave 1200 in the answer. Reads go on answering 1200, so a 5000 in the
        // profile does not come from a read.
        QJsonObject deal = saved.value("deal").toObject();
        deal.insert("value", 5000);
        saved.insert("deal", deal);
        return PlazaHttpResponse::json(saved);
    });
    client.server.route("POST", "/api/rir360/clients/:id/stage", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"client", editableRecord()}});
    });
    PlazaClientRecordModel::Inputs inputs;
    inputs.clientID = "c1";
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // A focusable button that stands before the view in the window. If the view lost the keyboard,
    // focus could fall to this button, and the check after the save looks for that.
    auto* back = new QPushButton(QStringLiteral("Profile"), &window);
    layout->addWidget(back);
    auto* view = new NativeClientDetailView(client.api, inputs, nullptr, nullptr, &window);
    layout->addWidget(view, 1);
    window.resize(1000, 600);
    window.show();
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // focus checks need this.
    window.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return view->model().profile() && view->model().timeline(); }));
    QCoreApplication::processEvents();

    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first);
    EXPECT_TRUE(view->isAncestorOf(first));
    EXPECT_EQ(first->objectName(), QStringLiteral("moveStage"));
    // "Move stage" already has the focus, so the stops begin with the one after it. Only the first
    // three names are fixed; the later stops just have to be visible.
    const auto stops = plazaFocusWalk(&window, 6);
    const QStringList names = plazaFocusNames(stops);
    EXPECT_EQ(names.mid(0, 3), (QStringList{"More actions", "Value", "Temperature"})) << names.join(", ").toStdString();
    EXPECT_TRUE(plazaHiddenStops(stops).isEmpty()) << plazaHiddenStops(stops).join(", ").toStdString();
    EXPECT_TRUE(plazaOverlappingChildren(view).isEmpty()) << plazaOverlappingChildren(view).join("\n").toStdString();
    EXPECT_TRUE(plazaClippedTexts(view).isEmpty()) << plazaClippedTexts(view).join("\n").toStdString();

    QLineEdit* value = nullptr;
    // The field is found by its accessible name, so the lookup itself requires the name that a
    // screen reader would speak.
    for (auto* e : view->findChildren<QLineEdit*>())
        if (e->accessibleName() == QStringLiteral("Value")) value = e;
    ASSERT_TRUE(value);
    auto* problem = view->findChild<PlazaLabel*>("dealProblem");
    ASSERT_TRUE(problem);
    // The interface is fetched while there is no problem to tell and is read again after the bad
    // value is typed, so the same label has to stay in place and change its text.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(problem);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::AlertMessage);
    value->setFocus();
    // Selecting everything makes the typed keys replace the value; without it they would be added
    // to the 1200 already there.
    value->selectAll();
    QTest::keyClicks(value, "12x");
    QCoreApplication::processEvents();
    EXPECT_TRUE(problem->isVisible());
    EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty());

    value->selectAll();
    QTest::keyClicks(value, "5000");
    auto* save = view->findChild<PlazaButton*>("dealSave");
    ASSERT_TRUE(save && save->isEnabled());
    // The save is pressed from the keyboard with the focus on "Save deal" itself, so the focus has
    // to be brought from there to "Value" once the save is over.
    save->setFocus();
    QTest::keyClick(save, Qt::Key_Space);
    // saving() is also false before a save has begun, so it cannot tell alone; the value going
    // from 1200 to 5000 shows that the answer has arrived.
    ASSERT_TRUE(waitUntil([&] { return !view->model().saving() && view->model().profile()->deal.value == 5000; }));
    QCoreApplication::processEvents();
    QWidget* after = QApplication::focusWidget();
    ASSERT_TRUE(after);
    EXPECT_NE(after, back);
    EXPECT_EQ(after->accessibleName(), QStringLiteral("Value"));

    // A stage change disables the page while it runs; the keyboard comes back to "Move stage".
    auto* stage = view->findChild<QWidget*>("moveStage");
    ASSERT_TRUE(stage);
    stage->setFocus();
    // start() sets the change going without waiting for it; the events handled inside waitUntil
    // carry it through.
    PlazaClientRecordModel::start(view->model().changeStage("Won"));
    ASSERT_TRUE(waitUntil([&] { return !view->model().saving(); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("moveStage"));

    // When its answer is lost and the record cannot be read again to tell, "Move stage" is held
    // back and the keyboard goes to the notice's "Check again" (a read tells; no "I checked").
    client.server.loseReplies("POST", "/api/rir360/clients/c1/stage", PlazaLostReply::unreadable, 1);
    // Two reads are refused, so a second try after the first refusal cannot settle the matter
    // either and the write stays unclear.
    for (int i = 0; i < 2; ++i)
        client.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Busy.")), "GET", "/api/rir360/clients/c1");
    PlazaClientRecordModel::start(view->model().changeStage("Won"));
    // The notice is part of the condition because saving() alone could be false before the change
    // has got under way.
    ASSERT_TRUE(waitUntil([&] { return !view->model().saving() && !view->model().unclearNotice().isEmpty(); }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("unclearRecheck"));
    EXPECT_FALSE(view->findChild<QWidget*>("unclearChecked"));
    auto* notice = view->findChild<QWidget*>("unclearNotice");
    ASSERT_TRUE(notice);
    // The layout is checked again because the notice takes room that the first check, at the same
    // 1000 by 600, did not have to share.
    EXPECT_TRUE(plazaOverlappingChildren(view).isEmpty()) << plazaOverlappingChildren(view).join("\n").toStdString();
}

// "Use" on a suggestion completes its task, and the record is drawn again without it: the next
// suggestion's "Use" now lies under the still pointer, on a new widget. A second press a moment
// later is not taken as aimed at that suggestion.
TEST(ClientRecordView, ASecondPressOnTheSuggestionThatMovedUnderThePointerDoesNothing) {
    // The guard is installed on the application, not on the view, and has to be in place before
    // the first press.
    plaza::ui::installPressGuard(QApplication::instance());
    PlazaTestClient client;
    client.signIn();
    // This list is the service's whole memory: the PATCH route adds to it and the record's route
    // reads it, so each read reflects the tasks completed so far.
    QStringList done;
    client.server.route("GET", "/api/rir360/clients/:id/timeline", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"events", QJsonArray()}, {"more", false}});
    });
    client.server.route("GET", "/api/rir360/clients/:id", [&done](const PlazaHttpRequest&) {
        QJsonArray tasks, suggestions;
        // Each read builds the record anew. With done holding "t1", all three tasks are still
        // sent, the first as "Done", but only the suggestions for t2 and t3 remain, so "Email Ben"
        // moves up to where "Call Ada" was.
        for (const auto& [task, title] : {std::pair{"t1", "Call Ada"}, std::pair{"t2", "Email Ben"}, std::pair{"t3", "Book Cy"}}) {
            const bool isDone = done.contains(task);
            tasks.append(QJsonObject{{"id", task}, {"parent_id", "c1"}, {"name", title}, {"status", isDone ? "Done" : "Todo"},
                                     {"assignee", ""}, {"due_date", ""}, {"overdue", false}, {"version", 1}});
            if (!isDone) suggestions.append(QJsonObject{{"id", QString("s-") + task}, {"title", title}, {"action", "task"}, {"task_id", task}});
        }
        return PlazaHttpResponse::json(QJsonObject{
            {"client", QJsonObject{{"id", "c1"}, {"name", "Acme"}}},
            {"record", QJsonObject{{"id", "c1"}, {"version", 2}, {"can_edit", true}}},
            {"deal", QJsonObject{{"stage", "won"}, {"stage_label", "Won"}, {"stage_options", QJsonArray()}}},
            {"contacts", QJsonArray()}, {"tasks", tasks}, {"files", QJsonArray()}, {"suggestions", suggestions},
        });
    });
    client.server.route("PATCH", "/api/rir360/tasks/:id", [&done](const PlazaHttpRequest& r) {
        // The first path parameter is the task's id, so a PATCH of /api/rir360/tasks/t1 adds "t1".
        // Nothing filters repeats, so a task completed twice would show up twice.
        done << r.params.value(0);
        return PlazaHttpResponse::json(QJsonObject{{"ok", true}});
    });
    PlazaClientRecordModel::Inputs inputs;
    inputs.clientID = "c1";
    NativeClientDetailView view(client.api, inputs, nullptr, nullptr);
    view.resize(900, 1600);
    view.show();
    // Finds the button by its accessible name each time it is needed, since a redraw replaces the
    // widgets and an earlier pointer would be stale. A disabled button counts as not there.
    const auto use = [&](const QString& title) -> QAbstractButton* {
        for (auto* b : view.findChildren<QAbstractButton*>())
            if (b->accessibleName() == "Use: " + title && b->isVisibleTo(&view) && b->isEnabled()) return b;
        return nullptr;
    };
    ASSERT_TRUE(waitUntil([&] { return use("Call Ada") && view.model().timeline() && !view.model().saving(); }));
    QCoreApplication::processEvents();
    // The point is kept in screen coordinates and taken before the first press; the button it came
    // from will be gone when the later presses use it.
    const QPoint at = use("Call Ada")->mapToGlobal(use("Call Ada")->rect().center());
    const ulong interval = ulong(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    // Press times are passed in, so the spacing does not depend on how long the waits take. With a
    // double-click interval of 400 ms the presses carry 300000, 300200 and 300601.
    const ulong t = 300000;
    plazaPressAtScreenPoint(&view, at, t);
    // The wait lasts until the new button is enabled and the old one gone; a press on a page still
    // disabled by the save would do nothing for the wrong reason.
    ASSERT_TRUE(waitUntil([&] { return done.size() == 1 && use("Email Ben") && !use("Call Ada") && !view.model().saving(); }));
    QCoreApplication::processEvents();
    // Without this the next check would prove little: a press that hits no suggestion does nothing
    // either.
    ASSERT_EQ(view.childAt(view.mapFromGlobal(at)), use("Email Ben")) << "the next suggestion is under the pointer now";
    plazaPressAtScreenPoint(&view, at, t + 200);
    // A write that had just started would not have reached the service yet and would leave the
    // list unchanged, so saving() is what shows at once that the press began nothing.
    EXPECT_FALSE(view.model().saving()) << "pressed 0.2 s later on the suggestion that moved there";
    EXPECT_EQ(done, QStringList{"t1"});
    // Aimed again after the double-click time, it is the user's own press.
    plazaPressAtScreenPoint(&view, at, t + 200 + interval + 1);
    // The interval is counted from the ignored press at t + 200, not from the first one, so this
    // press is late enough measured from either.
    ASSERT_TRUE(waitUntil([&] { return done.size() == 2 && !view.model().saving(); }));
    EXPECT_EQ(done, (QStringList{"t1", "t2"}));
}
