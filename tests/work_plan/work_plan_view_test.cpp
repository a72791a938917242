// The work plan page's widget against the sandbox: picking a call shows it, a coach note added
// from the composer, the recording opened through the desktop's opener, a draft pitch copied;
// rows of every bucket, task notes and the status menu, the live-call confirmation and the
// message line after an unclear call.
#include "work_plan/work_plan_view.h"

#include "design/banners.h"
#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/headers.h"
#include "design/tokens.h"
#include "platform/fake_seams.h"
#include "platform/fakes.h"
#include "support/loopback.h"
#include "support/test_api.h"
#include "work_plan/plan_list.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

template <class T> T* named(QWidget* root, const QString& name) {
    for (T* w : root->findChildren<T*>())
        if (w->accessibleName() == name && w->isVisible()) return w;
    return nullptr;
}

// A row drawn from its source is made once for all the roles a paint asks for, and made again
// whenever the list sets its rows: a source that changed under the same row never shows stale.
TEST(WorkPlanView, APlanRowIsExpandedOnceAndAgainAfterNewRows) {
    PlazaPlanList list(QStringLiteral("Follow ups"));
    QStringList titles{"Call Cedar Roofing", "Send the proposal"};
    int expanded = 0;
    list.rowModel().setExpander([&](const PlazaPlanRow& stored) {
        ++expanded;
        PlazaPlanRow r = stored;
        r.title = titles.value(stored.source);
        r.action = QStringLiteral("Done");
        return r;
    });
    const auto rows = [] {
        QList<PlazaPlanRow> out;
        for (int i = 0; i < 2; ++i) {
            PlazaPlanRow r;
            r.id = QStringLiteral("Today/e%1").arg(i);
            r.source = i;
            r.fingerprint = 7;
            out.append(r);
        }
        return out;
    };
    list.setRows(rows());
    const QModelIndex first = list.rowModel().index(0);
    expanded = 0;
    for (int role : {int(Qt::DisplayRole), int(PlazaPlanRowModel::ActionRole), int(PlazaPlanRowModel::HeaderRole),
                     int(PlazaPlanRowModel::StackedRole), int(PlazaKeyedListModel::SubtitleRole)})
        first.data(role);
    EXPECT_EQ(expanded, 1);
    EXPECT_EQ(first.data(Qt::DisplayRole).toString(), "Call Cedar Roofing");
    EXPECT_EQ(list.rowModel().index(1).data(Qt::DisplayRole).toString(), "Send the proposal");
    EXPECT_EQ(first.data(PlazaPlanRowModel::ActionRole).toString(), "Done");
    // The same rows again over another source: drawn from the new source.
    titles = {"Call Hill Country Landscaping", "Send the invoice"};
    list.setRows(rows());
    EXPECT_EQ(list.rowModel().index(0).data(Qt::DisplayRole).toString(), "Call Hill Country Landscaping");
    EXPECT_EQ(list.rowModel().index(1).data(Qt::AccessibleTextRole).toString(), "Send the invoice, Done");
}

TEST(WorkPlanView, CallListeningAndSuggestions) {
    PlazaTestClient c;
    c.signInSandbox("u-1");
    FakeClipboard clipboard;
    FakeUrlOpener urls;
    QStringList handed;
    PlazaWorkPlanModel::Handoffs handoffs{{}, {}, {}, [&] { handed << "scan"; }};
    NativeWorkPlanView view(c.api, handoffs, [] {}, QDateTime::currentDateTime(), "u-1", &clipboard, &urls);
    view.resize(1100, 700);
    view.show();
    ASSERT_TRUE(waitUntil([&] { return view.model().plan().has_value(); }));

    view.model().setTab("Call listening");
    ASSERT_TRUE(waitUntil([&] { return view.model().calls().has_value(); }));
    PlazaPlanList* list = view.callList();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] { return view.model().shownCall() != nullptr; }));
    // A call without a recording shows no link; one with an https recording does.
    int withRecording = -1;
    for (int i = 0; i < view.model().calls()->calls.size(); ++i) {
        const PlazaCall& c = view.model().calls()->calls.at(i);
        if (c.id == view.model().shownCall()->id) {
            EXPECT_EQ(named<PlazaButton>(&view, "Open recording") != nullptr, c.external_recording.startsWith("https://"));
        }
        if (withRecording < 0 && c.external_recording.startsWith("https://")) withRecording = i;
    }
    ASSERT_GE(withRecording, 0);
    list->setCurrentIndex(list->rowModel().index(withRecording));
    ASSERT_TRUE(waitUntil([&] { return view.model().shownCall() && !view.model().shownCall()->external_recording.isEmpty(); }));
    const PlazaCall call = *view.model().shownCall();
    PlazaButton* recording = named<PlazaButton>(&view, "Open recording");
    ASSERT_TRUE(recording) << "the detail shows the picked call";
    QTest::mouseClick(recording, Qt::LeftButton);
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened.first(), QUrl(call.external_recording));

    QPlainTextEdit* note = named<QPlainTextEdit>(&view, "Coach note");
    ASSERT_TRUE(note);
    PlazaButton* add = named<PlazaButton>(&view, "Add note");
    ASSERT_TRUE(add);
    EXPECT_FALSE(add->isEnabled());
    QTest::keyClicks(note, "Ask for the referral");
    EXPECT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.model().shownCall() && view.model().shownCall()->coach_notes.size() == call.coach_notes.size() + 1; }));
    EXPECT_TRUE(note->toPlainText().isEmpty());
    EXPECT_EQ(list->selectedKey(), call.id) << "the reload keeps the selection";

    view.model().setTab("Company suggestions");
    ASSERT_TRUE(waitUntil([&] { return view.model().suggestions().has_value(); }));
    QCoreApplication::processEvents();
    const auto& first = view.model().suggestions()->first();
    PlazaButton* copy = named<PlazaButton>(&view, "Copy draft pitch for " + first.prospect.name);
    ASSERT_TRUE(copy);
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(clipboard.text(), first.pitch());
    QTest::mouseClick(named<PlazaButton>(&view, "Run another Market Scan"), Qt::LeftButton);
    EXPECT_EQ(handed, QStringList{"scan"});
}

}  // namespace

namespace {

QJsonObject parsed(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).object(); }

struct ViewPage {
    PlazaTestClient c;
    FakeClipboard clipboard;
    FakeUrlOpener urls;
    std::unique_ptr<NativeWorkPlanView> view;
    explicit ViewPage(const QString& user = QStringLiteral("u-1")) { c.signInSandbox(user); }
    void show() {
        view = std::make_unique<NativeWorkPlanView>(c.api, PlazaWorkPlanModel::Handoffs{}, [] {},
                                                    QDateTime::currentDateTime(), "u-1", &clipboard, &urls);
        view->resize(1100, 700);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        ASSERT_TRUE(waitUntil([&] { return view->model().plan().has_value(); }));
    }
    int count(const QByteArray& method, const QByteArray& prefix) const {
        int n = 0;
        for (const PlazaHttpRequest& r : c.server.requests()) n += r.method == method && r.path.startsWith(prefix);
        return n;
    }
    template <class T> QList<T*> visible() const {
        QList<T*> out;
        for (T* w : view->findChildren<T*>())
            if (w->isVisible()) out << w;
        return out;
    }
    void openDialer() {
        view->model().setTab("Dialer");
        ASSERT_TRUE(waitUntil([&] { return view->model().leadDetail().has_value(); }));
        QCoreApplication::processEvents();
    }
};

// A tab that loses the choice while it has the keyboard (the tab was chosen from "More" or from
// outside the row) hands the keyboard to the chosen tab, so only one tab looks chosen.
TEST(WorkPlanView, TheKeyboardFollowsTheChosenTab) {
    ViewPage page;
    page.show();
    PlazaIconTab* follow = named<PlazaIconTab>(page.view.get(), "Follow up");
    PlazaIconTab* tasks = named<PlazaIconTab>(page.view.get(), "Our tasks");
    ASSERT_TRUE(follow && tasks);
    follow->setFocus();
    ASSERT_TRUE(waitUntil([&] { return follow->hasFocus(); }));
    page.view->model().setTab("Our tasks");
    ASSERT_TRUE(waitUntil([&] { return tasks->isSelected(); }));
    EXPECT_FALSE(follow->isSelected());
    EXPECT_FALSE(follow->hasFocus());
    EXPECT_TRUE(tasks->hasFocus());
}

// The service may list an entry in two buckets under one id: each bucket shows its row, and
// "Done" acts on the entry of the row pressed.
TEST(WorkPlanView, AnEntryInTwoBucketsShowsInBoth) {
    ViewPage page;
    page.c.server.pushFault(PlazaHttpResponse::json(parsed(R"({"person":{"id":"u-1","name":"Maren Halvorn"},"date":"2026-03-02",
      "overdue":[],
      "today":[{"id":"rem-9","kind":"reminder","title":"Renew the domain","due":"2026-03-02T15:00:00Z","all_day":false,"reminder_id":"r9"}],
      "week":[],
      "upcoming":[{"id":"rem-9","kind":"reminder","title":"Renew the domain","due":"2026-03-20","all_day":true,"reminder_id":"r9"}]})")),
                            "GET", "/api/work-plan");
    page.show();
    PlazaPlanList* list = page.view->followUpList();
    QStringList titles;
    for (int row = 0; row < list->rowModel().rowCount(); ++row)
        if (!list->rowModel().shown(row).header) titles << list->rowModel().shown(row).title;
    EXPECT_EQ(titles, (QStringList{"Renew the domain", "Renew the domain"}));
    EXPECT_EQ(list->rowModel().shown(list->rowModel().indexOf("#Today")).trailing, "1");
    EXPECT_EQ(list->rowModel().shown(list->rowModel().indexOf("#Upcoming")).trailing, "1");
}

// Company tasks: notes take up to three lines, then end in an ellipsis; a task without a status
// shows an empty status menu, not a made-up label; the menu opens without a nested event loop
// and moves the task it was opened for.
TEST(WorkPlanView, TaskNotesAndTheStatusMenu) {
    ViewPage page;
    page.show();
    const QString longNotes = QString("Call the venue about the deposit and confirm the number of guests. ").repeated(8);
    page.c.server.pushFault(
        PlazaHttpResponse::json(QJsonObject{
            {"tasks", QJsonArray{QJsonObject{{"id", "t1"}, {"title", "Short"}, {"notes", ""}, {"assignee", "Maren"},
                                             {"status", "Open"}, {"due_date", ""}},
                                 QJsonObject{{"id", "t2"}, {"title", "One line"}, {"notes", "Bring the banner."},
                                             {"assignee", ""}, {"status", ""}, {"due_date", "2026-03-09"}},
                                 QJsonObject{{"id", "t3"}, {"title", "Long"}, {"notes", longNotes}, {"assignee", ""},
                                             {"status", "Open"}, {"due_date", ""}}}},
            {"admins", QJsonArray()},
            {"statuses", QJsonArray{"Open", "Done"}}}),
        "GET", "/api/team-plan/tasks");
    page.view->model().setTab("Our tasks");
    ASSERT_TRUE(waitUntil([&] { return page.view->model().tasks().has_value(); }));
    QCoreApplication::processEvents();
    PlazaPlanList* list = page.view->taskList();
    const auto height = [&](const char* id) { return list->visualRect(list->rowModel().index(list->rowModel().indexOf(id))).height(); };
    const int lineSpacing = QFontMetrics(PlazaTokens::Typeface::body()).lineSpacing();
    EXPECT_GE(height("t2") - height("t1"), lineSpacing) << "a line of notes under the title";
    EXPECT_GE(height("t3") - height("t2"), 2 * lineSpacing) << "long notes take three lines";
    EXPECT_LT(height("t3") - height("t2"), 3 * lineSpacing) << "and no more";
    const PlazaPlanRow empty = list->rowModel().shown(list->rowModel().indexOf("t2"));
    EXPECT_TRUE(empty.action.isEmpty());
    EXPECT_TRUE(empty.actionMenu);
    EXPECT_EQ(empty.subtitle, "2026-03-09");

    // Return on the row opens its status menu; the test goes on while it is open.
    list->setFocus();
    list->setCurrentIndex(list->rowModel().index(list->rowModel().indexOf("t2")));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return page.view->statusMenu() && page.view->statusMenu()->isVisible(); }));
    QMenu* menu = page.view->statusMenu();
    ASSERT_EQ(menu->actions().size(), 2);
    page.c.server.pushFault(PlazaHttpResponse::json(QJsonObject{{"id", "t2"}, {"title", "One line"}, {"notes", ""},
                                                                {"assignee", ""}, {"status", "Done"}, {"due_date", ""}}),
                            "PATCH", "/api/team-plan/tasks/t2");
    menu->actions().at(1)->trigger();
    menu->close();
    ASSERT_TRUE(waitUntil([&] { return page.count("PATCH", "/api/team-plan/tasks/t2") == 1 && !page.view->model().busy(); }));
    EXPECT_EQ(page.c.server.requests().last().path, "/api/team-plan/tasks") << "the list is read again";
    QJsonObject sent;
    for (const PlazaHttpRequest& r : page.c.server.requests())
        if (r.method == "PATCH") sent = r.json();
    EXPECT_EQ(sent.value("status").toString(), "Done");
}

// "Start a live call?" is the design's confirmation: the call is never its default button,
// Escape cancels, and when a page lands that moves the card while it is open, it closes, says
// that no call was placed, and nothing goes out.
TEST(WorkPlanView, TheLiveCallConfirmationNamesItsLead) {
    ViewPage page;
    page.show();
    page.openDialer();
    const PlazaWorkPlanModel::CallTarget first = *page.view->model().callTarget();
    PlazaButton* call = named<PlazaButton>(page.view.get(), "Call this lead");
    ASSERT_TRUE(call && call->isEnabled());

    QTest::mouseClick(call, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.view->callConfirm() && page.view->callConfirm()->isVisible(); }))
        << page.view->model().showCallConfirm() << " " << (page.view->callConfirm() != nullptr);
    PlazaDialog* dialog = page.view->callConfirm();
    EXPECT_EQ(dialog->titleLabel()->text(), "Start a live call?");
    EXPECT_EQ(dialog->actionButton()->accessibleName(), "Call " + first.phone);
    EXPECT_FALSE(dialog->actionButton()->isDefault());
    EXPECT_FALSE(dialog->actionButton()->hasFocus());
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !page.view->callConfirm() || !page.view->callConfirm()->isVisible(); }));
    ASSERT_TRUE(waitUntil([&] { return !page.view->model().showCallConfirm(); }));

    // Open again; meanwhile the list changes and the first lead leaves the page.
    QTest::mouseClick(call, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.view->callConfirm() && page.view->callConfirm()->isVisible(); }));
    page.view->model().setLeadList("new");
    ASSERT_TRUE(waitUntil([&] {
        return page.view->model().leadList() == "new" && (!page.view->callConfirm() || !page.view->callConfirm()->isVisible());
    }));
    EXPECT_TRUE(page.view->model().error().contains("No call was placed")) << page.view->model().error().toStdString();
    EXPECT_EQ(page.count("POST", "/api/sales/leads/"), 0);
}

// Another lead picked while the confirmation is open: the dialog goes at once, before the new
// card has loaded (the old card still on screen is not the lead picked), it says that no call
// was placed, and neither lead is called.
TEST(WorkPlanView, PickingAnotherLeadClosesTheConfirmationAtOnce) {
    ViewPage page;
    page.show();
    page.openDialer();
    PlazaWorkPlanModel& model = page.view->model();
    const PlazaWorkPlanModel::CallTarget first = *model.callTarget();
    const QString second = model.leads()->leads.at(1).id;
    ASSERT_NE(second, first.id);
    PlazaButton* call = named<PlazaButton>(page.view.get(), "Call this lead");
    ASSERT_TRUE(call && call->isEnabled());
    QTest::mouseClick(call, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.view->callConfirm() && page.view->callConfirm()->isVisible(); }));
    QPointer<PlazaDialog> dialog = page.view->callConfirm();

    page.c.server.delayReplies("GET", "/api/sales/leads/" + second.toUtf8(), 600);
    model.setSelectedLeadID(second);
    QCoreApplication::processEvents();
    EXPECT_TRUE(!dialog || !dialog->isVisible()) << "the dialog still offers to call " << first.name.toStdString();
    EXPECT_FALSE(model.callTarget()) << "the card shown is not the lead picked";
    EXPECT_FALSE(model.canStartCall());
    EXPECT_TRUE(model.error().contains("No call was placed")) << model.error().toStdString();
    runTask(model.startCall(first));
    EXPECT_EQ(page.count("POST", "/api/sales/leads/"), 0);
    ASSERT_TRUE(waitUntil([&] { return model.leadDetail() && model.leadDetail()->id == second; }));
    EXPECT_TRUE(model.canStartCall());
}

// After a call that started, a second call whose answer is lost: only the warning shows, not
// the earlier "Call started." notice beside it. Focus comes back to the button pressed.
TEST(WorkPlanView, AnUnclearCallReplacesTheCallStartedNotice) {
    ViewPage page;
    page.show();
    page.openDialer();
    PlazaWorkPlanModel& model = page.view->model();
    runTask(model.startCall(*model.callTarget()));
    ASSERT_EQ(model.error(), PlazaWorkPlanModel::callStartedNotice());
    QCoreApplication::processEvents();
    EXPECT_EQ(page.visible<PlazaNoticeBanner>().size(), 1);

    model.setSelectedLeadID(model.leads()->leads.at(1).id);
    ASSERT_TRUE(waitUntil([&] { return model.leadDetail() && model.leadDetail()->id == model.leads()->leads.at(1).id; }));
    const QByteArray path = "/api/sales/leads/" + model.leadDetail()->id.toUtf8() + "/call";
    page.c.server.loseReplies("POST", path, PlazaLostReply::failedWithMessage, 1);
    PlazaButton* call = named<PlazaButton>(page.view.get(), "Save outcome");
    ASSERT_TRUE(call);
    call->setFocus();
    runTask(model.startCall(*model.callTarget()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.visible<PlazaNoticeBanner>().isEmpty()) << "the notice of the earlier call is gone";
    QStringList warnings;
    for (PlazaBanner* b : page.visible<PlazaBanner>()) {
        warnings << b->message();
        // The banner is as tall as its wrapped text, no more.
        for (PlazaLabel* text : b->findChildren<PlazaLabel*>()) {
            if (text->isVisible() && text->text() == b->message()) {
                EXPECT_EQ(text->height(), text->heightForWidth(text->width()));
            }
        }
    }
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains("may have started"));
    EXPECT_EQ(QApplication::focusWidget(), call) << "the keyboard stays where the user worked";
}

}  // namespace

namespace {

// How many pixels of `widget` change as it takes the keyboard (by Tab) and gives it up.
int pixelsFocusChanges(QWidget* widget) {
    widget->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QImage focused = widget->grab().toImage();
    widget->clearFocus();
    QCoreApplication::processEvents();
    const QImage unfocused = widget->grab().toImage();
    widget->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    if (focused.size() != unfocused.size()) return 0;
    int changed = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x) {
            const QRgb a = focused.pixel(x, y), b = unfocused.pixel(x, y);
            changed += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 60;
        }
    return changed;
}

// Return and Space on a row do what a press on it does: the row the keyboard is on, not selected
// (the list was entered by Tab, or the row let go with Ctrl+Space), is selected and shown: the
// call in its pane, the lead on its card.
TEST(WorkPlanView, ReturnAndSpaceOnARowSelectItAsAPressDoes) {
    ViewPage page;
    page.show();
    PlazaWorkPlanModel& model = page.view->model();
    struct Case {
        const char* tab;
        PlazaPlanList* (NativeWorkPlanView::*list)();
        std::function<std::optional<QString>()> chosen;
    };
    const Case cases[] = {
        {"Call listening", &NativeWorkPlanView::callList, [&] { return model.selectedCall(); }},
        {"Dialer", &NativeWorkPlanView::leadList, [&] { return model.selectedLeadID(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        model.setTab(c.tab);
        PlazaPlanList* list = (page.view.get()->*c.list)();
        ASSERT_TRUE(waitUntil([&] { return list->isVisible() && list->rowModel().rowCount() > 2 && !model.busy(); }));
        list->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return list->hasFocus() && list->currentIndex().isValid(); }));
        const QString row = list->currentIndex().data(PlazaKeyedListModel::KeyRole).toString();
        for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
            // Ctrl+Space lets go of the row the keyboard is on.
            if (list->selectedKey()) QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
            ASSERT_FALSE(list->selectedKey());
            QTest::keyClick(list, key);
            EXPECT_EQ(list->selectedKey(), std::optional<QString>(row));
            EXPECT_EQ(c.chosen(), std::optional<QString>(row)) << (key == Qt::Key_Space ? "Space" : "Return");
        }
    }
    ASSERT_TRUE(waitUntil([&] { return model.leadDetail() && model.leadDetail()->id == model.selectedLeadID(); }));
}

// Return on a row's "Done" completes it; once it has left the list the keyboard is still shown
// there, and every control Tab reaches on the page shows that it has the keyboard.
TEST(WorkPlanView, EveryControlTabReachesShowsFocus) {
    ViewPage page;
    page.show();
    PlazaPlanList* list = page.view->followUpList();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }));
    while (list->currentIndex().isValid() && list->currentIndex().data(PlazaPlanRowModel::ActionRole).toString() != "Done") {
        const int before = list->currentIndex().row();
        QTest::keyClick(list, Qt::Key_Down);
        ASSERT_NE(list->currentIndex().row(), before) << "a row with Done";
    }
    const QString done = list->currentIndex().data(PlazaKeyedListModel::KeyRole).toString();
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return list->rowModel().indexOf(done) < 0 && !page.view->model().busy(); }));
    EXPECT_EQ(page.count("PATCH", "/api/") + page.count("POST", "/api/"), 1);
    QCoreApplication::processEvents();

    QStringList reached;
    QWidget* w = list;
    do {
        SCOPED_TRACE(std::string(w->metaObject()->className()) + " " + w->accessibleName().toStdString());
        reached << w->accessibleName();
        EXPECT_GE(pixelsFocusChanges(w), 20) << "no focus shows";
        QTest::keyClick(w, Qt::Key_Tab);
        QCoreApplication::processEvents();
        w = QApplication::focusWidget();
    } while (w && w != list && reached.size() < 40);
    EXPECT_TRUE(reached.contains("Follow ups") && reached.contains("Refresh") && reached.contains("Showing"))
        << reached.join(", ").toStdString();
}

}  // namespace

namespace {

// The page's "Try again" loads what is missing when it is pressed: the viewer while there is
// none, and once there is one, the tab (a hand-off's name loads nothing), not the viewer again.
TEST(WorkPlanView, TryAgainLoadsTheViewerOnlyWhileThereIsNone) {
    ViewPage page;
    // The pending state's, not the message line's (whose retry is always the tab's).
    const auto tryAgain = [&]() -> QAbstractButton* {
        for (PlazaPendingState* pending : page.view->findChildren<PlazaPendingState*>())
            for (QAbstractButton* b : pending->findChildren<QAbstractButton*>())
                if (b->isVisible() && (b->text() == "Try again" || b->accessibleName() == "Try again")) return b;
        return nullptr;
    };
    page.c.server.pushFault(PlazaHttpResponse::error(502, "Bad gateway"), "GET", "/api/team-plan/viewer");
    page.view = std::make_unique<NativeWorkPlanView>(page.c.api, PlazaWorkPlanModel::Handoffs{}, [] {},
                                                     QDateTime::currentDateTime(), "u-1", &page.clipboard, &page.urls);
    page.view->resize(1100, 700);
    page.view->show();  // the viewer is read as the page appears
    ASSERT_TRUE(waitUntil([&] { return tryAgain() != nullptr; })) << page.view->model().failure().toStdString() << " " << page.c.server.requests().size();
    QTest::mouseClick(tryAgain(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.view->model().plan().has_value(); }));
    EXPECT_EQ(page.count("GET", "/api/team-plan/viewer"), 2);

    // On a hand-off's name the viewer read again fails: the retry is the tab's.
    page.view->model().setTab("Chat");
    page.c.server.pushFault(PlazaHttpResponse::error(502, "Bad gateway"), "GET", "/api/team-plan/viewer");
    page.view->appear();
    ASSERT_TRUE(waitUntil([&] { return tryAgain() != nullptr; }));
    const qsizetype before = page.c.server.requests().size();
    QTest::mouseClick(tryAgain(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page.view->model().failure().isEmpty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(page.c.server.requests().size(), before) << "a hand-off's name loads nothing";
    EXPECT_EQ(page.count("GET", "/api/team-plan/viewer"), 3);
}

}  // namespace

namespace {

// A long plan, its rows laid out a batch at a time, is whole for the keyboard as soon as it is
// shown: End, pressed right after the plan arrived, goes to its last row and brings it into
// sight, and Home goes back to the first.
TEST(WorkPlanView, ALongPlanIsWholeForTheKeyboardAsSoonAsItIsShown) {
    ViewPage page;
    page.show();
    PlazaWorkPlan plan = *page.view->model().plan();
    plan.overdue.clear();
    plan.today.clear();
    plan.week.clear();
    plan.upcoming.clear();
    for (int i = 0; i < 2000; ++i) {
        PlazaWorkEntry e;
        e.id = QStringLiteral("e%1").arg(i);
        e.kind = QStringLiteral("reminder");
        e.title = QStringLiteral("Follow up %1").arg(i);
        e.due = QStringLiteral("2026-12-%1T09:00:00").arg(20 + i % 8);
        (i < 1000 ? plan.week : plan.upcoming).append(e);
    }
    PlazaPlanList* list = page.view->followUpList();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }));
    page.view->model().showPlan(plan);
    const int rows = list->rowModel().rowCount();
    ASSERT_GT(rows, 2000);
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_EQ(list->currentIndex().row(), rows - 1);
    const QRect last = list->visualRect(list->currentIndex());
    EXPECT_TRUE(list->viewport()->rect().intersects(last)) << last.y() << " of " << list->viewport()->height();
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_LE(list->currentIndex().row(), 2);
    EXPECT_TRUE(list->viewport()->rect().intersects(list->visualRect(list->currentIndex())));
    // The same plan again, and the list let alone: it is laid out whole by itself.
    page.view->model().showPlan(plan);
    ASSERT_TRUE(waitUntil([&] { return list->visualRect(list->rowModel().index(rows - 1)).isValid(); }));
}

}  // namespace
