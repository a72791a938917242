#include "api/native_auth.h"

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

constexpr auto kScheme = "quill-plaza";

QString base64Url(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// One query item as written: an item without "=" has no value.
struct QueryItem {
    QString name;
    std::optional<QString> value;
};

QList<QueryItem> queryItems(const QUrl& url) {
    QList<QueryItem> items;
    if (!url.hasQuery()) return items;
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray& part : query.split('&')) {
        if (part.isEmpty()) continue;
        const int eq = part.indexOf('=');
        QueryItem item;
        item.name = QUrl::fromPercentEncoding(eq < 0 ? part : part.left(eq));
        if (eq >= 0) item.value = QUrl::fromPercentEncoding(part.mid(eq + 1));
        items.append(item);
    }
    return items;
}

const QueryItem* firstItem(const QList<QueryItem>& items, const QString& name) {
    for (const QueryItem& i : items)
        if (i.name == name) return &i;
    return nullptr;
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
    Cookie cookie;
    User user;
    PLAZA_FIELDS(AuthExchange, cookie, user)
};

bool isGoogleStart(const QUrl& url, const PlazaEndpoint& endpoint) {
    return plaza::transport::sameOrigin(url, endpoint.homeURL) &&
           url.path(QUrl::FullyEncoded) == QLatin1String("/api/native/google/start");
}

// A code as the service issues it: printable ASCII without spaces, of a sane length.
bool isWellFormedCode(const std::optional<QString>& code) {
    if (!code || code->isEmpty() || code->size() > 2048) return false;
    for (const QChar c : *code)
        if (c.unicode() < 0x21 || c.unicode() > 0x7e) return false;
    return true;
}

// Whether a callback address answers a waiting sign-in at all. An error answers only when it
// carries the sign-in's own `state` (any web page can open a quill-plaza:// address, and its text
// would be shown as the sign-in's outcome); a code answers when it is well formed and carries no
// other state (the code itself is bound to this sign-in by its challenge). Anything else is
// passed over and the sign-in keeps waiting, so a stray or forged address cannot end it.
bool answersSignIn(const QUrl& url, const QString& state) {
    const QList<QueryItem> items = queryItems(url);
    const QueryItem* stateItem = firstItem(items, QStringLiteral("state"));
    const bool ownState = stateItem && stateItem->value && !state.isEmpty() && *stateItem->value == state;
    if (const QueryItem* error = firstItem(items, QStringLiteral("error")); error && error->value) return ownState;
    const QueryItem* code = firstItem(items, QStringLiteral("code"));
    return code && isWellFormedCode(code->value) && (!stateItem || ownState);
}

// Text a callback carries is shown to the user: plain, on one line, and not longer than a
// sentence or two.
QString callbackText(const QString& text) {
    constexpr int kMaxCharacters = 200;
    QString line;
    line.reserve(std::min<qsizetype>(text.size(), kMaxCharacters * 2));
    for (const QChar c : text) {
        const bool control = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                             c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        line.append(control ? QChar(u' ') : c);
    }
    line = line.simplified();
    if (plazaGraphemeCount(line, kMaxCharacters + 1) > kMaxCharacters) return plazaFirstGraphemes(line, kMaxCharacters) + QChar(0x2026);
    return line;
}

bool isGoogleService(const QString& service) {
    return service == QLatin1String("mail") || service == QLatin1String("calendar");
}

// The default waiting UI: a line of text and a Cancel button.
class WaitDialogPrompt : public NativeAuthPrompt {
public:
    explicit WaitDialogPrompt(QWidget* window) : m_window(window) {}
    ~WaitDialogPrompt() override { close(); }

    void show(const QString& text, std::function<void()> cancel) override {
        auto* dialog = new QDialog(m_window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(QStringLiteral("Quill Plaza"));
        dialog->setWindowModality(m_window ? Qt::WindowModal : Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(dialog);
        auto* label = new QLabel(text, dialog);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        layout->addWidget(label);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, dialog);
        buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("Cancel"));
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        QObject::connect(dialog, &QDialog::rejected, dialog, [cancel] { cancel(); });
        m_dialog = dialog;
        dialog->open();
    }

    void close() override {
        if (!m_dialog) return;
        QPointer<QDialog> dialog = m_dialog;
        m_dialog = nullptr;
        dialog->disconnect();
        dialog->close();
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QDialog> m_dialog;
};

}  // namespace

// The one-shot gate a waiting flow resumes through: the first outcome wins.
struct NativeAuth::Gate {
    enum class Kind { address, cancelled };
    struct Outcome {
        Kind kind = Kind::cancelled;
        QString address;
    };
    QPromise<Outcome> promise;
    bool finished = false;

    Gate() { promise.start(); }
    bool finish(Outcome outcome) {
        if (finished) return false;
        finished = true;
        promise.addResult(outcome);
        promise.finish();
        return true;
    }
};

NativeAuth::NativeAuth(PlazaAPI& api, PlazaUrlOpener& urls, WindowProvider window, QObject* parent)
    : QObject(parent), m_api(api), m_urls(urls), m_window(std::move(window)) {
    m_promptFactory = [](QWidget* w) { return std::make_unique<WaitDialogPrompt>(w); };
}

NativeAuth::~NativeAuth() {
    *m_alive = false;
    if (m_active) m_active->finish({Gate::Kind::cancelled, {}});
}

QString NativeAuth::randomURLSafe(int count) {
    if (count <= 0) return {};
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator* source = QRandomGenerator::system();
    for (int i = 0; i < count; ++i) bytes[i] = char(source->bounded(256));
    return base64Url(bytes);
}

QString NativeAuth::challenge(const QString& verifier) {
    return base64Url(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

void NativeAuth::cancel() {
    if (m_active) m_active->finish({Gate::Kind::cancelled, {}});
}

bool NativeAuth::handleCallback(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!m_active || !url.isValid() || url.scheme() != QLatin1String(kScheme)) return false;
    if (m_activeFlow == Flow::signIn && !answersSignIn(url, m_signInState)) return false;
    return m_active->finish({Gate::Kind::address, address});
}

QCoro::Task<QUrl> NativeAuth::waitForCallback(QUrl start, Flow flow) {
    const bool signIn = flow == Flow::signIn;
    // A flow still waiting is replaced: it ends as cancelled.
    if (m_active) m_active->finish({Gate::Kind::cancelled, {}});
    auto gate = std::make_shared<Gate>();
    m_active = gate;
    m_activeFlow = flow;
    emit waitingChanged(true);
    auto alive = m_alive;
    auto leave = [this, gate, alive] {
        if (*alive && m_active == gate) {
            m_active.reset();
            emit waitingChanged(false);
        }
    };

    if (!m_urls.open(start)) {
        leave();
        throw NativeAuthError::failed(signIn ? QStringLiteral("Could not open Google sign-in.")
                                             : QStringLiteral("Could not open Google connection."));
    }
    std::unique_ptr<NativeAuthPrompt> prompt =
        m_promptFactory ? m_promptFactory(m_window ? m_window() : QApplication::activeWindow()) : nullptr;
    if (prompt && !gate->finished) {
        prompt->show(signIn ? QStringLiteral("Finish signing in to Quill Plaza in your browser.")
                            : QStringLiteral("Finish connecting your Google account in your browser."),
                     [gate] { gate->finish({Gate::Kind::cancelled, {}}); });
    }
    const Gate::Outcome outcome = co_await gate->promise.future();
    if (prompt) prompt->close();
    prompt.reset();
    leave();
    if (!*alive || outcome.kind == Gate::Kind::cancelled) throw PlazaCancelled();
    co_return QUrl(outcome.address, QUrl::StrictMode);
}

QCoro::Task<QString> NativeAuth::signIn() {
    const PlazaEndpoint endpoint = m_api.endpoint();
    NativeSessionStore& store = m_api.sessionStore();
    auto alive = m_alive;

    const QString verifier = randomURLSafe(48);
    if (verifier.size() != 64)
        throw NativeAuthError::failed(QStringLiteral("This computer could not generate a secure sign-in code."));

    QUrl start = endpoint.homeURL.resolved(QUrl(QStringLiteral("api/mobile/start")));
    if (!start.isValid() || !plaza::transport::sameOrigin(start, endpoint.homeURL))
        throw NativeAuthError::failed(QStringLiteral("Could not start sign-in."));
    // The state the service hands back with the answer: an error without it came from
    // elsewhere.
    const QString state = randomURLSafe(24);
    start.setQuery(QStringLiteral("challenge=") + challenge(verifier) + QStringLiteral("&state=") + state);
    m_signInState = state;

    const QUrl callback = co_await waitForCallback(start, Flow::signIn);

    if (callback.scheme() != QLatin1String(kScheme) || callback.host() != QLatin1String("auth"))
        throw NativeAuthError::failed(QStringLiteral("Sign-in returned an unexpected address."));
    const QList<QueryItem> items = queryItems(callback);
    if (const QueryItem* error = firstItem(items, QStringLiteral("error")); error && error->value) {
        const QString text = callbackText(*error->value);
        throw NativeAuthError::failed(text.isEmpty() ? QStringLiteral("Google sign-in did not finish. Try again.") : text);
    }
    const QueryItem* code = firstItem(items, QStringLiteral("code"));
    if (!code || !isWellFormedCode(code->value))
        throw NativeAuthError::failed(QStringLiteral("Sign-in expired. Start again."));

    // The exchange: its own manager, no cookie, no redirects.
    plaza::transport::Request request;
    request.url = endpoint.homeURL.resolved(QUrl(QStringLiteral("api/mobile/exchange")));
    request.method = "POST";
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    request.body = QJsonDocument(QJsonObject{{"code", *code->value}, {"verifier", verifier}}).toJson(QJsonDocument::Compact);
    plaza::transport::Options options;
    options.followRedirects = false;
    options.origin = endpoint.homeURL;
    options.maxBytes = PlazaAPI::maxReplyBytes;
    std::unique_ptr<QObject> manager(plaza::transport::makeSession(nullptr));
    const plaza::transport::Tls trust{endpoint.extraCAsPem};
    const plaza::transport::Reply reply = co_await plaza::transport::perform(*manager, trust, request, options);
    manager.reset();
    if (!*alive) throw PlazaCancelled();

    if (!reply.http || reply.tooLarge || !plaza::transport::sameOrigin(reply.url, endpoint.homeURL))
        throw NativeAuthError::failed(QStringLiteral("Sign-in returned an invalid response."));
    if (reply.status == 200) {
        const AuthExchange exchange = plaza::decode::fromBytes<AuthExchange>(reply.body);
        co_await store.save(exchange.cookie.value);
        co_return exchange.user.name;
    }
    const std::optional<QString> error = plazaErrorBodyText(reply.body);
    if (error && !error->isEmpty()) throw NativeAuthError::failed(*error);
    throw NativeAuthError::failed(QStringLiteral("Sign-in expired. Start again."));
}

QCoro::Task<void> NativeAuth::connectGoogle(QUrl start, QString service) {
    if (!isGoogleService(service) || !isGoogleStart(start, m_api.endpoint()))
        throw NativeAuthError::failed(QStringLiteral("Invalid Google connection request."));
    const QUrl callback = co_await waitForCallback(start, Flow::google);
    if (callback.scheme() != QLatin1String(kScheme) || callback.host() != QLatin1String("google-connected"))
        throw NativeAuthError::failed(QStringLiteral("Google returned an unexpected address."));
    const QList<QueryItem> items = queryItems(callback);
    if (const QueryItem* error = firstItem(items, QStringLiteral("error")); error && error->value) {
        const QString text = callbackText(*error->value);
        throw NativeAuthError::failed(text.isEmpty() ? QStringLiteral("Google connection did not finish. Try again.") : text);
    }
    const QueryItem* confirmed = firstItem(items, QStringLiteral("service"));
    if (!confirmed || !confirmed->value || *confirmed->value != service)
        throw NativeAuthError::failed(QStringLiteral("Google connection was not confirmed. Try again."));
}

QCoro::Task<QUrl> startGoogleConnection(PlazaAPI& api, QString service) {
    if (!isGoogleService(service)) throw PlazaAPIError::invalidResponse();
    const PlazaEndpoint endpoint = api.endpoint();
    QJsonObject body;
    body.insert(QStringLiteral("service"), service);
    const PlazaGoogleConnectionStart reply = co_await api.request<PlazaGoogleConnectionStart>(
        QStringLiteral("/api/native/google/issue"), QByteArray("POST"), body);
    const QUrl url(reply.url, QUrl::StrictMode);
    if (!url.isValid() || !isGoogleStart(url, endpoint)) throw PlazaAPIError::invalidResponse();
    co_return url;
}
