// The composition root: the one place where the client is assembled. It owns the application
// delegate (desktop services, API client, navigation state, window and menus), the browser
// sign-in, the shell root (gate, loop, workspace) and the Settings window's wiring, and it
// registers the feature screens. main.cpp makes the QApplication, checks for a running client
// and builds this; the end-to-end tests build the same object against the loopback service.
#pragma once

#include "app/app_delegate.h"
#include "app/root_view.h"
#include "screenkit/screen_registry.h"

#include <QObject>
#include <functional>
#include <memory>

class NativeAuth;
class PlazaDelay;

// Registers every feature screen the client ships: one line per screen library.
void plazaRegisterScreens(PlazaScreenRegistry& registry);
// The sheets the documents screens open from other libraries (the proposal builder).
struct PlazaDocumentsSheets;
PlazaDocumentsSheets plazaDocumentsSheets();

class PlazaApplication : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The running-client check main.cpp made (may be none).
        PlazaSingleInstance* instance = nullptr;
        // Desktop services and the API client's maker; default: the Linux ones and the
        // configured service.
        PlazaAppDelegate::Services services;
        // The screens (default: plazaRegisterScreens). Runs after the shell's own screens.
        PlazaScreenRegistration registerScreens;
        // Extra services every screen gets (file dialogs, clipboard, playback, clock).
        PlazaScreenServices screenServices;
        // The background loop's pause (tests shorten it); none: real time.
        PlazaDelay* loopDelay = nullptr;
        // The call engine (default: NativeHuddle).
        std::function<PlazaHuddleEngine*(QObject* parent)> huddle;
    };

    explicit PlazaApplication(QObject* parent = nullptr);
    explicit PlazaApplication(Options options, QObject* parent = nullptr);
    ~PlazaApplication() override;

    // Builds the window and its menus, restores the stored session and shows the client.
    // `launchAddress` is a quill-plaza:// address from the command line (may be empty).
    void start(const QString& launchAddress = {});

    // Says that a client is already running but did not take this launch (in time); the
    // launch then ends instead of starting a second client beside it.
    static QString unansweredLaunchText();
    static void reportUnansweredLaunch();

    PlazaAppDelegate& delegate() { return *m_delegate; }
    PlazaShellRoot& root() { return *m_root; }
    NativeAuth& auth() { return *m_auth; }
    PlazaAPI& api() { return m_delegate->api(); }
    PlazaNavigation& navigation() { return m_delegate->navigation(); }
    const PlazaScreenRegistry& screens() const { return m_screens; }

private:
    struct Settings;
    struct Seams;
    std::unique_ptr<Seams> m_seams;
    std::unique_ptr<PlazaAppDelegate> m_delegate;
    std::unique_ptr<NativeAuth> m_auth;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<PlazaShellRoot> m_root;
    PlazaScreenRegistry m_screens;
};
