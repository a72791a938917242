/*
 * Runs the browser sign-in and the Google connection on one shared waiting mechanism. signIn() and
 * connectGoogle() each build a Wait and suspend in waitForCallback(), which opens the browser and
 * shows the prompt. handleCallback() later starts exchangeCode() or confirmGoogle() for the flow
 * held in m_active, and these finish the Wait's promise once the service has answered in its
 * favour. Code that resumes after a suspension must check the shared alive flag before it touches
 * a member, and the Wait before it reports anything.
 */
#include "api/native_auth.h"

#include "api/auth_callback.h"
#include "api/google.h"
#include "api/plaza_api_transport.h"
#include "api/session_store.h"
#include "platform/platform.h"
#include "records/common.h"
#include "records/mail.h"
#include "records/text_rules.h"

#include <QApplication>
#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QJsonDocument>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace {

// The URL alphabet without padding needs no escaping in a query: the bytes FB FF give "-_8" where
// plain base64 gives "+/8=".
QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The exchange reply and its failure reply.
struct AuthExchange {
    struct Cookie {
        QString value;
        PLAZA_FIELDS(Cookie, value)
    };
    struct User {
        QString name;
        PLAZA_FIELDS(User, name)
    };
    // Both values are used after decoding: the cookie's value goes to the session store, the
    // user's name becomes the result of signIn().
    Cookie cookie;
    User user;
    PLAZA_FIELDS(AuthExchange, cookie, user)
};

// Compares the path in encoded form and in full, so a longer path or a trailing slash does not
// match. The query is not looked at.
bool isGoogleStart(const QUrl& url, const PlazaEndpoint& endpoint) {
    return plaza::transport::sameOrigin(url, endpoint.homeURL) &&
           url.path(QUrl::FullyEncoded) == QLatin1String("/api/native/google/start");
}

bool isGoogleService(const QString& service) {
    return service == QLatin1String("mail") || service == QLatin1String("calendar");
}

// The default waiting UI: a line of text and a Cancel button.
class WaitDialogPrompt : public NativeAuthPrompt {
public:
    explicit WaitDialogPrompt(QWidget* window) : m_window(window) {}
    ~WaitDialogPrompt() override { close(); }

    // Returns at once; the answer comes later through `cancel`. The dialog deletes itself when
    // closed, which is why the members pointing to it and its label are QPointers.
    void show(const QString& text, std::function<void()> cancel) override {
        auto* dialog = new QDialog(m_window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(QStringLiteral("Quill Plaza"));
        // Window modality needs a parent window to block; without one the whole application is
        // blocked instead.
        dialog->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(dialog);
        auto* label = new QLabel(text, dialog);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        layout->addWidget(label);
        auto* browser = new QLabel(dialog);
        // These words come from outside the client, so markup in them must appear as typed and not
        // be rendered.
        browser->setTextFormat(Qt::PlainText);
        browser->setWordWrap(true);
        browser->hide();
        layout->addWidget(browser);
        m_browser = browser;
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
        buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        // The Cancel button, Escape and the window's close button all end in a rejection, so this
        // one connection covers them.
        QObject::connect(dialog, &QDialog::rejected, dialog, [cancel] { cancel(); });
        m_dialog = dialog;
        dialog->open();
    }

    void showBrowserText(const QString& text) override {
        if (!m_browser) return;
        m_browser->setText(QStringLiteral("From the browser: %1").arg(text));
        m_browser->show();
    }

    void close() override {
        if (!m_dialog) return;
        QPointer<QDialog> dialog = m_dialog;
        m_dialog = nullptr;
        // Closing a dialog also rejects it. Dropping its connections first keeps a close made by
        // the program from being reported as the user's cancel.
        dialog->disconnect();
        dialog->close();
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QDialog> m_dialog;
    QPointer<QLabel> m_browser;
};

}  // namespace

// How a waiting flow ended.
struct NativeAuth::Outcome {
    enum class Kind { cancelled, done, failed };
    // Being the default, this makes finish({}) mean "cancelled" throughout the class.
    Kind kind = Kind::cancelled;
    QString name;                // the signed-in user's name (sign-in)
    std::exception_ptr failure;  // a failure after the service proved the callback its own
};

// A waiting flow: the one-shot gate it resumes through (the first outcome wins), its prompt and
// what its callbacks are checked against.
struct NativeAuth::Wait {
    Flow flow = Flow::signIn;
    QPromise<Outcome> promise;
    bool finished = false;
    std::unique_ptr<NativeAuthPrompt> prompt;
    PlazaEndpoint endpoint;  // sign-in: where codes are exchanged
    QString verifier;        // sign-in: the secret the challenge was made from
    bool proven = false;     // sign-in: an exchange succeeded; later answers are dropped
    QString service;         // Google: the service asked for

    Wait() { promise.start(); }
    // Returns false and drops the outcome when one was already given. The flag is set before the
    // promise is filled, so code running as a result already sees the flow as ended.
    bool finish(Outcome outcome) {
        if (finished) return false;
        finished = true;
        promise.addResult(std::move(outcome));
        promise.finish();
        return true;
    }
    // Text a callback without proof brought, beside the prompt; the wait goes on.
    void showBrowserText(const QString& text) {
        if (!finished && prompt) prompt->showBrowserText(text);
    }
};

// Installs the dialog as the default prompt. setPromptFactory() can replace it, and with an empty
// factory a flow waits without a prompt.
NativeAuth::NativeAuth(PlazaAPI& api, PlazaUrlOpener& urls, WindowProvider window, QObject* parent)
    : QObject(parent), m_api(api), m_urls(urls), m_window(std::move(window)) {
    m_promptFactory = [](QWidget* w) { return std::make_unique<WaitDialogPrompt>(w); };
}

// The flag must fall before the flow is finished: the resumed waitForCallback() then sees that its
// owner is gone, leaves the members alone and ends with PlazaCancelled.
NativeAuth::~NativeAuth() {
    *m_alive = false;
    if (m_active) m_active->finish({});
}

// Three bytes become four characters, so 48 bytes give 64 characters. A count of zero or less
// gives an empty string.
QString NativeAuth::randomURLSafe(int count) {
    if (count <= 0) return {};
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator* source = QRandomGenerator::system();
    for (int i = 0; i < count; ++i) bytes[i] = char(source->bounded(256));
    return base64Url(bytes);
}

// Hashes the verifier's text, not the bytes it encodes. The 32-byte digest becomes 43 characters.
QString NativeAuth::challenge(const QString& verifier) {
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

// Only finishes the flow; m_active is cleared by waitForCallback() when it resumes.
void NativeAuth::cancel() {
    if (m_active) m_active->finish({});
}

// True means the address was read for a waiting flow, not that the flow succeeded. Without an
// unfinished flow, or with a malformed address or another scheme, it returns false and changes
// nothing.
bool NativeAuth::handleCallback(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!m_active || m_active->finished || !url.isValid() || url.scheme() != QLatin1String("quill-plaza")) return false;
    // Keeps the flow alive for this call even if m_active is cleared or replaced meanwhile.
    const WaitPtr wait = m_active;
    if (wait->flow == Flow::signIn) {
        const PlazaSignInCallback read = plazaReadSignInCallback(url);
        if (read.code.isEmpty()) wait->showBrowserText(read.browserText);
        else exchangeCode(wait, read.code);
    } else {
        const PlazaGoogleCallback read = plazaReadGoogleCallback(url, wait->service);
        if (!read.confirms) wait->showBrowserText(read.browserText);
        else confirmGoogle(wait);
    }
    return true;
}

// Returns only for a done outcome; a cancelled one throws PlazaCancelled and a failed one rethrows
// its stored exception. The flow is registered in m_active before the browser opens, so a callback
// can find it from then on.
QCoro::Task<NativeAuth::Outcome> NativeAuth::waitForCallback(QUrl start, WaitPtr gate) {
    const bool signIn = gate->flow == Flow::signIn;
    // A flow still waiting is replaced: it ends as cancelled.
    if (m_active) m_active->finish({});
    m_active = gate;
    emit waitingChanged(true);
    auto alive = m_alive;
    // Closes this flow's own prompt in every case, but clears m_active only while it still holds
    // this flow. A replaced flow that resumes late must not end its successor.
    auto leave = [this, gate, alive] {
        if (gate->prompt) gate->prompt->close();
        gate->prompt.reset();
        if (*alive && m_active == gate) {
            m_active.reset();
            emit waitingChanged(false);
        }
    };

    if (!m_urls.open(start)) {
        gate->finish({});
        leave();
        throw NativeAuthError::failed(signIn ? QStringLiteral("Could not open Google sign-in.")
                                             : QStringLiteral("Could not open Google connection."));
    }
    // The flow may already have ended while the signal was handled or the browser opened; then no
    // prompt is wanted.
    if (m_promptFactory && !gate->finished) {
        gate->prompt = m_promptFactory(m_window ? m_window() : QApplication::activeWindow());
        if (gate->prompt)
            gate->prompt->show(signIn ? QStringLiteral("Finish signing in to Quill Plaza in your browser.")
                                      : QStringLiteral("Finish connecting your Google account in your browser."),
                               [weak = std::weak_ptr<Wait>(gate)] {
                                   // The Wait owns the prompt and the prompt holds this callback,
                                   // so a strong pointer here would make a cycle lasting until the
                                   // prompt is reset.
                                   if (const WaitPtr w = weak.lock()) w->finish({});
                               });
    }
    // A result given before this point is kept by the promise, so an early finish is not lost.
    Outcome outcome = co_await gate->promise.future();
    leave();
    if (!*alive || outcome.kind == Outcome::Kind::cancelled) throw PlazaCancelled();
    if (outcome.kind == Outcome::Kind::failed) std::rethrow_exception(outcome.failure);
    co_return outcome;
}

// Takes one copy of the endpoint for both the start address and the later exchange, so the two use
// the same service even if the API's endpoint changes during the wait.
QCoro::Task<QString> NativeAuth::signIn() {
    const PlazaEndpoint endpoint = m_api.endpoint();
    const QString verifier = randomURLSafe(48);
    // 48 random bytes must give 64 characters; any other length means generation failed, and the
    // flow stops before a browser opens.
    if (verifier.size() != 64)
        throw NativeAuthError::failed(QStringLiteral("This computer could not generate a secure sign-in code."));

    QUrl start = endpoint.homeURL.resolved(QUrl(QStringLiteral("api/mobile/start")));
    if (!start.isValid() || !plaza::transport::sameOrigin(start, endpoint.homeURL))
        throw NativeAuthError::failed(QStringLiteral("Could not start sign-in."));
    start.setQuery(QStringLiteral("challenge=") + challenge(verifier));

    auto wait = std::make_shared<Wait>();
    wait->flow = Flow::signIn;
    wait->endpoint = endpoint;
    wait->verifier = verifier;
    const Outcome outcome = co_await waitForCallback(start, wait);
    // exchangeCode() saves the cookie before it finishes the flow, so the session is already
    // stored when the caller gets the name.
    co_return outcome.name;
}

// Treats failures by when they happen. Before a 200 reply, they are shown beside the prompt and
// the wait goes on; after it, a decoding or saving error ends the flow as failed.
QCoro::Task<void> NativeAuth::exchangeCode(WaitPtr wait, QString code) {
    // Started from handleCallback() and never awaited: it ends the flow, or shows why the code
    // was no proof, and lets nothing escape.
    auto alive = m_alive;
    try {
        const PlazaEndpoint endpoint = wait->endpoint;
        // The exchange: its own manager, no cookie, no redirects.
        plaza::transport::Request request;
        request.url = endpoint.homeURL.resolved(QUrl(QStringLiteral("api/mobile/exchange")));
        request.method = "POST";
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        request.body = QJsonDocument(QJsonObject{{"code", code}, {"verifier", wait->verifier}}).toJson(QJsonDocument::Compact);
        plaza::transport::Options options;
        options.followRedirects = false;
        options.origin = endpoint.homeURL;
        options.maxBytes = PlazaAPI::maxReplyBytes;
        std::unique_ptr<QObject> manager(plaza::transport::makeSession(nullptr));
        const plaza::transport::Tls trust{endpoint.extraCAsPem};
        const plaza::transport::Reply reply = co_await plaza::transport::perform(*manager, trust, request, options);
        manager.reset();
        // While the request ran, the user may have cancelled, the owner may have been destroyed,
        // or another callback's code may have succeeded. In each case this answer is dropped.
        if (!*alive || wait->finished || wait->proven) co_return;

        if (!reply.http || reply.tooLarge || !plaza::transport::sameOrigin(reply.url, endpoint.homeURL)) {
            wait->showBrowserText(QStringLiteral("Sign-in returned an invalid response."));
            co_return;
        }
        if (reply.status != 200) {
            const std::optional<QString> error = plazaErrorBodyText(reply.body);
            wait->showBrowserText(error && !error->isEmpty() ? plazaCallbackText(*error)
                                                             : QStringLiteral("Sign-in expired. Start again."));
            co_return;
        }
        // The service took the code: this callback was the sign-in's own, and what follows ends it.
        wait->proven = true;
        // This inner block keeps errors after the proof away from the outer handler, which would
        // drop them because `proven` is set and leave the flow waiting.
        try {
            const AuthExchange answer = plaza::decode::fromBytes<AuthExchange>(reply.body);
            co_await m_api.sessionStore().save(answer.cookie.value);
            if (!*alive) co_return;
            wait->finish({Outcome::Kind::done, answer.user.name, {}});
        } catch (...) {
            wait->finish({Outcome::Kind::failed, {}, std::current_exception()});
        }
    } catch (...) {
        // The exchange never got an answer (a network failure): no proof either.
        if (!*alive || wait->finished || wait->proven) co_return;
        // A cancelled request is no message for the user, so it shows nothing.
        if (!isCancellation(std::current_exception())) wait->showBrowserText(errorDescription(std::current_exception()));
    }
}

// Checks its arguments before waitForCallback() is reached, so an invalid request does not replace
// a flow that is already waiting.
QCoro::Task<void> NativeAuth::connectGoogle(QUrl start, QString service) {
    if (!isGoogleService(service) || !isGoogleStart(start, m_api.endpoint()))
        throw NativeAuthError::failed(QStringLiteral("Invalid Google connection request."));
    auto wait = std::make_shared<Wait>();
    wait->flow = Flow::google;
    wait->service = service;
    co_await waitForCallback(start, wait);
}

// The callback only prompts the question; the status fetched from the service decides. If the
// service is not connected, the wait stays open for another callback.
QCoro::Task<void> NativeAuth::confirmGoogle(WaitPtr wait) {
    // Started from handleCallback() and never awaited: lets nothing escape.
    auto alive = m_alive;
    try {
        const PlazaGoogleConnectionStatus status = co_await googleStatus(m_api);
        if (!*alive || wait->finished) co_return;
        // connectGoogle() admits only "mail" and "calendar", so anything but "mail" is the
        // calendar here.
        const bool connected = wait->service == QLatin1String("mail") ? status.mailConnected() : status.calendarConnected();
        if (connected) wait->finish({Outcome::Kind::done, {}, {}});
        else wait->showBrowserText(QStringLiteral("Google connection was not confirmed. Try again."));
    } catch (...) {
        if (!*alive || wait->finished || isCancellation(std::current_exception())) co_return;
        wait->showBrowserText(errorDescription(std::current_exception()));
    }
}

QCoro::Task<QUrl> startGoogleConnection(PlazaAPI& api, QString service) {
    if (!isGoogleService(service)) throw PlazaAPIError::invalidResponse();
    // Copied before the request suspends, so the returned address is checked against the endpoint
    // as it was when the call began.
    const PlazaEndpoint endpoint = api.endpoint();
    QJsonObject body;
    body.insert(QStringLiteral("service"), service);
    const PlazaGoogleConnectionStart reply = co_await api.request<PlazaGoogleConnectionStart>(
        QStringLiteral("/api/native/google/issue"), QByteArray("POST"), body);
    const QUrl url(reply.url, QUrl::StrictMode);
    if (!url.isValid() || !isGoogleStart(url, endpoint)) throw PlazaAPIError::invalidResponse();
    co_return url;
}
