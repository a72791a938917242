// NativeAuth: browser sign-in with a proof-key code exchange (PKCE, S256) and the Google
// mail/calendar connection.
//
// Both flows open a start address of the service in the system browser and wait for one
// quill-plaza:// callback address, which reaches this process through the single-instance
// hand-off: the application connects PlazaSingleInstance::addressReceived to
// handleCallback(). While a flow waits, a small dialog says so and offers Cancel (a
// cancellation: isCancellation() is true and screens show nothing).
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
    // A quill-plaza:// address handed to this process. True when a waiting flow took it.
    bool handleCallback(const QString& address);

signals:
    void waitingChanged(bool waiting);

private:
    enum class Flow { signIn, google };
    struct Gate;
    QCoro::Task<QUrl> waitForCallback(QUrl start, Flow flow);

    PlazaAPI& m_api;
    PlazaUrlOpener& m_urls;
    WindowProvider m_window;
    PromptFactory m_promptFactory;
    std::shared_ptr<Gate> m_active;
    Flow m_activeFlow = Flow::signIn;
    QString m_signInState;  // the state the waiting sign-in sent with its start address
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// POST /api/native/google/issue: the one-time start address of a Google connection of
// `service` ("mail" or "calendar"), checked to be https on the service host with the path
// /api/native/google/start. Anything else fails with PlazaAPIError::invalidResponse.
QCoro::Task<QUrl> startGoogleConnection(PlazaAPI& api, QString service);
