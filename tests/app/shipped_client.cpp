/*
 * Runs the whole application inside the test process against a loopback HTTP server, with fakes
 * for the desktop services, and gives tests helpers that act through real menus, keys and clicks.
 * A test picks the replies with serveSession or serveSandbox and then calls start, which builds
 * the API and the application; the cookie stored by the constructor is what lets the session be
 * restored. The helpers that wait poll through waitFor and report a step that does not come as
 * false or null instead of asserting. A dialog watcher lives as long as the fixture and turns what
 * it found into test failures when it is destroyed.
 */
#include "shipped_client.h"

#include "app/main_window.h"

#include "screenkit/shell_tables.h"

#include "app/command_palette.h"
#include "app/main_menu.h"
#include "app/workspace.h"
#include "app/record_sheet.h"
#include "app/sidebar.h"
#include "crm_boards/crm_boards_view.h"
#include "crm_boards/crm_card.h"
#include "huddle/fake_media.h"
#include "huddle/native_huddle.h"
#include "design/buttons.h"
#include "support/test_api.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTest>

PlazaDialogWatch::PlazaDialogWatch() { qApp->installEventFilter(this); }

// As the first member of PlazaShippedClient the watcher is destroyed last, so dialogs shown while
// the application shuts down still reach it.
PlazaDialogWatch::~PlazaDialogWatch() {
    qApp->removeEventFilter(this);
    for (const QString& fault : faults) ADD_FAILURE() << fault.toStdString();
}

// Installed on the application, the filter sees the events of every object but acts only on a
// dialog's Show. It passes on the base result, so events are delivered as usual, and a dialog
// shown twice is checked twice.
bool PlazaDialogWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        if (auto* dialog = qobject_cast<QDialog*>(watched)) {
            // Once the dialog has shown and given its first focus.
            QTimer::singleShot(0, this, [this, dialog = QPointer<QDialog>(dialog)] {
                // The dialog may have been hidden or deleted between its Show event and this
                // callback; the QPointer is null after a deletion.
                if (!dialog || !dialog->isVisible()) return;
                for (PlazaButton* b : dialog->findChildren<PlazaButton*>()) {
                    if (!b->neverDefault()) continue;
                    const QString where = dialog->windowTitle() + QStringLiteral(" › ") + b->text();
                    // One button can give both faults. A button "Delete" in a dialog titled "Room"
                    // is reported as: Return presses "Room › Delete".
                    if (b->isDefault()) faults << QStringLiteral("Return presses \"%1\"").arg(where);
                    if (b->hasFocus()) faults << QStringLiteral("\"%1\" has the first focus").arg(where);
                }
            });
        }
    }
    return QObject::eventFilter(watched, event);
}

PlazaShippedClient::PlazaShippedClient() {
    // Preferences persist outside the process, so without this one test's choices would carry over
    // into the next.
    QSettings().clear();
    // Service and account must be the ones NativeSessionStore uses, and the value must equal the
    // key serveSandbox signs in.
    keyring.setItem(QString::fromLatin1(NativeSessionStore::service), QString::fromLatin1(NativeSessionStore::account),
                    "stored-cookie");
}

// Members go in reverse order, so `apps`, declared after `app`, would otherwise die first while
// the session route still reads it. Resetting here ends the application with the server, the fakes
// and `apps` all alive.
PlazaShippedClient::~PlazaShippedClient() { app.reset(); }

void PlazaShippedClient::serveSession(QJsonArray areas) {
    apps = std::move(areas);
    // The handler reads `apps` at each request, so a test that changes it after start gets the new
    // areas in the next session reply.
    server.route("GET", "/api/session", [this](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"id", "u-1"}, {"name", "Ada Quill"}, {"email", "ada@halvorn.example"},
                                                   {"csrf", "csrf-1"}, {"apps", apps}});
    });
    server.route("GET", "/api/rooms", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(QJsonArray{}); });
    // The reply is fixed: whatever appearance is posted, the answer is background auto and accent
    // blue.
    server.route("POST", "/api/appearance", [](const PlazaHttpRequest&) {
        return PlazaHttpResponse::json(QJsonObject{{"background", "auto"}, {"accent", "blue"}});
    });
}

void PlazaShippedClient::serveSandbox(const QString& userID) {
    PlazaSandboxState& sandbox = server.installSandbox();
    // Both tables are keyed by the cookie text the constructor put in the keyring; another text
    // here would leave the client signed out.
    sandbox.sessions.insert("stored-cookie", userID);
    sandbox.csrf.insert("stored-cookie", "csrf-1");
}

void PlazaShippedClient::start(PlazaApplication::Options options, std::function<void(PlazaAPI&)> madeAPI) {
    // These are pointers to the fixture's own members, so the fixture must outlive the
    // application.
    options.services = {&keyring, &urls, &notifier, &badge, &autostart,
                        [this, madeAPI](NativeSessionStore& store, PlazaBadge& b) -> std::unique_ptr<PlazaAPI> {
                            auto made = std::make_unique<TestPlazaAPI>(server, store, b);
                            // `api` only observes; ownership leaves with the returned pointer.
                            // `madeAPI` runs before the application receives the object, so its
                            // changes are in place for the first request.
                            api = made.get();
                            if (madeAPI) madeAPI(*api);
                            return made;
                        }};
    if (!options.huddle)
        options.huddle = [this](QObject* parent) -> PlazaHuddleEngine* {
            // `api` is dereferenced when the engine is made, so the API factory above must have
            // run by then.
            return new NativeHuddle(*api, parent, [](QObject* p) { return new FakeMedia(p); });
        };
    options.loopDelay = delay;
    app = std::make_unique<PlazaApplication>(std::move(options));
    // From here the application object owns the delay, and the `delay` pointer is valid only as
    // long as `app` is.
    delay->setParent(app.get());
    app->start();
    // The window at its launch size, as on a screen with room for it: the offscreen screen is
    // 800 x 600, where the window opens shrunk (tests of the smallest window resize it).
    if (QWidget* w = window()) w->resize(PlazaMainWindow::kLaunchSize);
}

// Events are processed between the checks, and the wait ends at the first true or after 30
// seconds. The condition runs many times, so it must bear repetition.
bool PlazaShippedClient::waitFor(const std::function<bool()>& f) { return QTest::qWaitFor(f, 30000); }

QWidget* PlazaShippedClient::window() { return app->delegate().window(); }

// Despite its name this waits, up to the limit of waitFor.
bool PlazaShippedClient::signedIn() {
    return waitFor([&] { return app->root().gate().face() == PlazaSignInGate::Face::workspace; });
}

// Looks once and does not wait, so callers poll it. An item without the indent property counts as
// one of the menu's own level.
QAction* PlazaShippedClient::action(const QString& menu, const QString& text) {
    for (QAction* top : app->delegate().menu()->bar()->actions()) {
        if (!top->menu() || top->text() != menu) continue;
        // An item of the menu's own level first: a page under an area may bear the same name
        // (drawn indented, "Calls" under Work as well as Calls itself).
        for (bool indented : {false, true})
            for (QAction* a : top->menu()->actions())
                if (a->text() == text && a->property("plazaMenuIndent").toBool() == indented) return a;
    }
    return nullptr;
}

NativeRecordSheet* PlazaShippedClient::openFirstCRMCard(QString* id) {
    if (!signedIn() || !waitFor([&] { return action("Plaza", "CRM") != nullptr; })) return nullptr;
    action("Plaza", "CRM")->trigger();
    NativeCRMBoardsView* boards = nullptr;
    if (!waitFor([&] {
            boards = window()->findChild<NativeCRMBoardsView*>();
            // The view can be visible before its records have arrived, hence the check of
            // loaded().
            return boards && boards->isVisible() && boards->model().loaded();
        }))
        return nullptr;
    NativeCRMCard* card = nullptr;
    if (!waitFor([&] {
            for (const auto& column : boards->model().columns()) {
                if (column.rows.isEmpty()) continue;
                // The model can be ahead of the widgets: a column or card not yet built is passed
                // over and looked for again at the next poll.
                NativeCRMColumn* view = boards->column(column.name);
                if (!view) continue;
                card = view->list()->cardFor(column.rows.first()->id);
                *id = column.rows.first()->id;
                if (card) return true;
            }
            return false;
        }))
        return nullptr;
    QTest::mouseDClick(card, Qt::LeftButton, {}, QPoint(6, 6));
    // Exactly one visible sheet is expected, so none may be open before the call.
    if (!waitFor([&] { return openSheets().size() == 1; })) return nullptr;
    return openSheets().first();
}

bool PlazaShippedClient::openPlaceFromPalette(const QString& label) {
    PlazaWorkspace* workspace = shown<PlazaWorkspace>();
    if (!workspace) return false;
    QTest::keyClick(window(), Qt::Key_K, Qt::ControlModifier);
    if (!waitFor([&] { return workspace->palette() != nullptr; })) return false;
    QTest::keyClicks(workspace->palette()->field(), label);
    PlazaCommandPalette* palette = workspace->paletteModel();
    int place = -1;
    if (!waitFor([&] {
            const auto rows = palette->rows();
            // The kind is tested first because `place` is an index into places() only for place
            // rows. If two places share the label, the lower row wins.
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i].kind == PlazaCommandPalette::Row::Kind::place && palette->places()[rows[i].place].label == label)
                    place = i;
            return place >= 0;
        }))
        return false;
    while (palette->selection() < place) QTest::keyClick(workspace->palette()->field(), Qt::Key_Down);
    // With the place in row 3 and the selection on row 0, the loop above moves down to row 3
    // before Return opens it.
    QTest::keyClick(workspace->palette()->field(), Qt::Key_Return);
    return true;
}

NativeSidebarRow* PlazaShippedClient::sidebarRow(const QString& title) {
    NativeSidebarRow* found = nullptr;
    // The result can be ignored, since `found` stays null on a timeout.
    waitFor([&] {
        for (NativeSidebarRow* row : window()->findChildren<NativeSidebarRow*>())
            if (row->isVisible() && row->content().title == title) found = row;
        return found != nullptr;
    });
    return found;
}

QList<NativeRecordSheet*> PlazaShippedClient::openSheets() {
    QList<NativeRecordSheet*> out;
    // Sheets are windows of their own, so they are sought among the top-level widgets and not
    // under the main window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* sheet = qobject_cast<NativeRecordSheet*>(w); sheet && sheet->isVisible()) out << sheet;
    return out;
}

QList<PlazaSidebarPage> plazaSidebarPages(const PlazaAccess& access) {
    QList<PlazaSidebarPage> pages;
    for (const PlazaNavGroup& group : PlazaShell::navGroups(access))
        for (const PlazaNavItem& item : group.items) {
            if (item.destination.screen == PlazaScreen::brevane) continue;
            const QList<PlazaNavChild> children = item.children();
            // An item with children gives only its children: "Work" with a child "Calls" yields
            // "Work/Calls" and no plain "Work".
            if (children.isEmpty()) pages << PlazaSidebarPage{item.destination, item.label};
            for (const PlazaNavChild& child : children)
                pages << PlazaSidebarPage{child.destination, item.label + u'/' + child.label};
        }
    for (const PlazaNavItem& item : PlazaShell::communications(access)) pages << PlazaSidebarPage{item.destination, item.label};
    // The areas the company item does not list already (those another item lists as its page).
    for (const PlazaAdminArea& area : PlazaShell::adminAreas(access)) {
        // Compared by destination, because the same page can bear another name under another item.
        // The list grows as the loop runs, so two areas with one destination are added once.
        const bool listed = std::any_of(pages.begin(), pages.end(), [&](const PlazaSidebarPage& page) {
            return page.destination == area.destination;
        });
        if (!listed) pages << PlazaSidebarPage{area.destination, QStringLiteral("Company/") + area.label};
    }
    return pages;
}
