// The client as main.cpp assembles it (PlazaApplication) over the loopback service, with the
// desktop fakes: what the application tests drive through menus, shortcuts and widgets.
#pragma once

#include "app/plaza_application.h"
#include "loop_fakes.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"
#include "platform/fakes.h"
#include "support/loopback.h"

#include <QJsonArray>
#include <functional>
#include <memory>

class NativeRecordSheet;
class NativeSidebarRow;
class QAction;

// A page the sidebar, the communications group or the company areas open (the web engine's
// Brevane page left out), named "Item/Page".
struct PlazaSidebarPage {
    PlazaDestination destination;
    QString name;
};
QList<PlazaSidebarPage> plazaSidebarPages(const PlazaAccess& access);

// Watches every dialog the client shows while a test runs: a destructive or irreversible
// button is never the default and never has the focus when the dialog appears. The shipped
// client's tests walk the screens' confirmations; each one is checked here.
class PlazaDialogWatch : public QObject {
public:
    PlazaDialogWatch();
    ~PlazaDialogWatch() override;
    QStringList faults;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

struct PlazaShippedClient {
    PlazaDialogWatch dialogs;
    PlazaLoopbackServer server;
    FakeKeyring keyring;
    FakeUrlOpener urls;
    FakeNotifier notifier;
    FakeBadge badge;
    FakeAutostart autostart;
    ManualDelay* delay = new ManualDelay;
    PlazaAPI* api = nullptr;
    std::unique_ptr<PlazaApplication> app;
    // The areas the served session has (serveSession); a test may change them.
    QJsonArray apps;

    // A session cookie in the keyring, and fresh preferences.
    PlazaShippedClient();
    ~PlazaShippedClient();

    // Serves a session of Ada Quill (u-1) with these areas, an empty room list and the
    // appearance.
    void serveSession(QJsonArray areas);
    // Serves the whole sandbox, the stored cookie signed in as this user.
    void serveSandbox(const QString& userID = QStringLiteral("u-1"));

    // Builds and starts the application. The options get the fakes, the API over the
    // loopback server (`madeAPI` runs on it once made), the loop's manual delay and, unless
    // given, the shipped huddle engine with a media back end that needs no devices.
    void start(PlazaApplication::Options options = {}, std::function<void(PlazaAPI&)> madeAPI = {});

    static bool waitFor(const std::function<bool()>& f);
    QWidget* window();
    // The workspace shows (the stored session was restored).
    bool signedIn();
    // The menu bar's item with this text (menus are rebuilt after sign-in).
    QAction* action(const QString& menu, const QString& text);
    // The visible record sheets.
    QList<NativeRecordSheet*> openSheets();
    // Plaza ▸ CRM, then a double click on the first card of its board: the record sheet that
    // opens, and the card's record id in `id`. None when a step does not come.
    NativeRecordSheet* openFirstCRMCard(QString* id);
    // Ctrl+K, the place's label typed into the command palette, the selection moved down to
    // the place row with this label and Return: false when a step does not come.
    bool openPlaceFromPalette(const QString& label);
    // The visible sidebar row with this title, once it shows; none when it does not come.
    NativeSidebarRow* sidebarRow(const QString& title);
    // The first visible widget of this type in the window.
    template <class T> T* shown() {
        for (T* w : window()->template findChildren<T*>())
            if (w->isVisible()) return w;
        return nullptr;
    }
};
