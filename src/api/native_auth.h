// NativeAuth: browser sign-in with a proof-key code exchange (PKCE, S256) and the Google
// mail/calendar connection.
//
// Both flows open a start address of the service in the system browser and wait for their
// quill-plaza:// callback address, which reaches this process through the single-instance
// hand-off: the application connects PlazaSingleInstance::addressReceived to
// handleCallback(). While a flow waits, a small dialog says so and offers Cancel (a
// cancellation: isCancellation() is true and screens show nothing).
//
// Any web page can open a quill-plaza:// address, and the service hands back nothing that
// would tell its own callback from another (the start address carries the one item
// `challenge`). So a callback ends a flow only once the service proves it the flow's own: a
// sign-in when the exchange of its code succeeds, a Google connection when the service reports
// that service connected. Any other callback (an error, a code whose exchange fails, an address
// of another kind) shows its text as the browser's beside the waiting prompt, and the wait goes
// on until the real callback or the user's Cancel.
#pragma once

#include "api/plaza_api.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QCoroTask>
#include <functional>
#include <memory>

class PlazaUrlOpener;
class QWidget;

// The waiting UI of a flow. The default one is a small window-modal dialog; tests use their own.
class NativeAuthPrompt {
public:
    virtual ~NativeAuthPrompt() = default;
    // Shows `text`; `cancel` is called when the user gives up.
    virtual void show(const QString& text, std::function<void()> cancel) = 0;
    // Shows, beside the prompt and as plain text, what a callback without proof brought: the
    // browser's words, not the client's (replacing any shown before). The wait goes on.
    virtual void showBrowserText(const QString& text) = 0;
    virtual void close() = 0;
};

class NativeAuth : public QObject {
    Q_OBJECT
public:
    using WindowProvider = std::function<QWidget*()>;
    using PromptFactory = std::function<std::unique_ptr<NativeAuthPrompt>(QWidget* window)>;

    // `window` gives the window the waiting dialog belongs to (may give none).
    NativeAuth(PlazaAPI& api, PlazaUrlOpener& urls, WindowProvider window = {}, QObject* parent = nullptr);
    ~NativeAuth() override;

    // Signs in through the browser, stores the session cookie value and returns the user's
    // name. The caller reads the session next (PlazaAPI::refreshSession()).
    QCoro::Task<QString> signIn();
    // Opens a start address from startGoogleConnection() and returns once the service
    // confirmed the connection of `service` ("mail" or "calendar").
    QCoro::Task<void> connectGoogle(QUrl start, QString service);

    // `count` random bytes of the system's secure source as base64url text without padding.
    static QString randomURLSafe(int count);
    // The S256 challenge of a verifier: base64url(SHA-256(verifier)) without padding.
    static QString challenge(const QString& verifier);

    // True while a flow waits for its callback address.
    bool isWaiting() const { return m_active != nullptr; }
    // Ends the waiting flow as cancelled.
    void cancel();

    void setPromptFactory(PromptFactory factory) { m_promptFactory = std::move(factory); }

public slots:
    // A quill-plaza:// address handed to this process. True when a waiting flow read it (it
    // then ends the flow only once the service proves it the flow's own).
    bool handleCallback(const QString& address);

signals:
    void waitingChanged(bool waiting);

private:
    enum class Flow { signIn, google };
    struct Wait;
    struct Outcome;
    using WaitPtr = std::shared_ptr<Wait>;
    QCoro::Task<Outcome> waitForCallback(QUrl start, WaitPtr wait);
    // The exchange of a code a callback brought to the waiting sign-in.
    QCoro::Task<void> exchangeCode(WaitPtr wait, QString code);
    // Asks the service whether the Google service a callback confirmed is connected.
    QCoro::Task<void> confirmGoogle(WaitPtr wait);

    PlazaAPI& m_api;
    PlazaUrlOpener& m_urls;
    WindowProvider m_window;
    PromptFactory m_promptFactory;
    WaitPtr m_active;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// POST /api/native/google/issue: the one-time start address of a Google connection of
// `service` ("mail" or "calendar"), checked to be https on the service host with the path
// /api/native/google/start. Anything else fails with PlazaAPIError::invalidResponse.
QCoro::Task<QUrl> startGoogleConnection(PlazaAPI& api, QString service);
