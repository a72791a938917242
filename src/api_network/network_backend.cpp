// The network library: the client's HTTP exchanges on Qt Network, loaded for the first one
// (see api/plaza_api_transport.h). Nothing links it.
#include "api/plaza_api_transport.h"

#include "api/errors.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <cstring>
#include <coroutine>
#include <memory>
#include <utility>

namespace plaza::transport {

namespace {

// A jar that neither keeps nor hands out cookies: the Cookie header is written by hand.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
    bool insertCookie(const QNetworkCookie&) override { return false; }
    bool updateCookie(const QNetworkCookie&) override { return false; }
};

// Parks an exchange until its reply finishes, resumed from the event loop as QCoro's signal
// awaiter does, or until the reply is destroyed unfinished (its manager went away with its
// owner): then it resumes at once and says so, so no exchange stays parked for ever.
class ReplyOutcome {
public:
    explicit ReplyOutcome(QNetworkReply* reply) : m_state(std::make_shared<State>()) { m_state->reply = reply; }
    bool await_ready() const noexcept { return m_state->reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> handle) {
        m_state->handle = handle;
        QNetworkReply* r = m_state->reply;
        m_state->finished = QObject::connect(r, &QNetworkReply::finished, r, [s = m_state] { resume(s, false); },
                                             Qt::QueuedConnection);
        m_state->destroyed = QObject::connect(r, &QObject::destroyed, [s = m_state] { resume(s, true); });
    }
    // True when the reply was destroyed before it finished.
    bool await_resume() const noexcept { return m_state->gone; }

private:
    struct State {
        QNetworkReply* reply = nullptr;
        std::coroutine_handle<> handle;
        QMetaObject::Connection finished;
        QMetaObject::Connection destroyed;
        bool gone = false;
    };
    static void resume(std::shared_ptr<State> s, bool gone) {
        QObject::disconnect(s->finished);
        QObject::disconnect(s->destroyed);
        s->gone = gone;
        if (auto h = std::exchange(s->handle, {})) h.resume();
    }
    std::shared_ptr<State> m_state;
};

struct ReplyDeleter {
    void operator()(QNetworkReply* r) const {
        if (r) r->deleteLater();
    }
};

struct HopState {
    QByteArray body;
    bool tooLarge = false;
    bool timedOut = false;
};

// A request body the network layer can read once and never rewind. Qt's HTTP layer sends a
// request again by itself on a new connection when the old one closes before the reply and
// the body can be rewound; a create, a post or a charge must reach the service at most once,
// and a lost reply is reported as the unclear result it is.
class OnceBody : public QIODevice {
public:
    explicit OnceBody(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }  // quietly: the layer asks before any resend
    qint64 bytesAvailable() const override { return m_bytes.size() - m_pos + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 max) override {
        const qint64 n = std::min<qint64>(max, m_bytes.size() - m_pos);
        if (n <= 0) return m_pos >= m_bytes.size() ? -1 : 0;
        std::memcpy(data, m_bytes.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_pos = 0;
};

QNetworkReply* start(QNetworkAccessManager& manager, QNetworkRequest req, const Request& request) {
    if (request.method == "GET" && !request.body) return manager.get(req);
    if (request.method == "HEAD" && !request.body) return manager.head(req);
    if (request.body) {
        // With its length given and buffering off, the layer reads the device as it sends
        // and cannot start over.
        req.setHeader(QNetworkRequest::ContentLengthHeader, request.body->size());
        req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto* body = new OnceBody(*request.body);
        QNetworkReply* reply = manager.sendCustomRequest(req, request.method, body);
        body->setParent(reply);
        return reply;
    }
    return manager.sendCustomRequest(req, request.method);
}

QByteArray mediaTypeOf(const QNetworkReply* reply) {
    const QByteArray raw = reply->rawHeader("Content-Type");
    const int semi = raw.indexOf(';');
    return (semi < 0 ? raw : raw.left(semi)).trimmed().toLower();
}

bool isNetworkLayerError(QNetworkReply::NetworkError e) {
    // 1-99: connection and TLS; 101-199: proxy. Codes from 200 up mirror HTTP statuses.
    return e != QNetworkReply::NoError && int(e) < 200;
}

const QList<QSslCertificate>& systemCAs() {
    static const QList<QSslCertificate> cas = QSslConfiguration::systemCaCertificates();
    return cas;
}

// TLS settings trusting the extra authorities besides the system's, made once for each set
// (loading the system's authorities is slow). Main thread only, as the exchanges are.
const QSslConfiguration& tlsConfiguration(const Tls& tls) {
    static QHash<QByteArray, QSslConfiguration> made;
    auto it = made.find(tls.extraCAsPem);
    if (it == made.end()) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setProtocol(QSsl::TlsV1_2OrLater);
        const QList<QSslCertificate> extra =
            tls.extraCAsPem.isEmpty() ? QList<QSslCertificate>{} : QSslCertificate::fromData(tls.extraCAsPem, QSsl::Pem);
        if (!extra.isEmpty()) conf.setCaCertificates(systemCAs() + extra);
        it = made.insert(tls.extraCAsPem, conf);
    }
    return *it;
}

QObject* makeManager(QObject* parent) {
    auto* manager = new QNetworkAccessManager(parent);
    manager->setCookieJar(new NoCookieJar(manager));
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return manager;
}

QCoro::Task<Reply> performOn(QObject& session, Tls tlsTrust, Request request, Options options) {
    auto* managerObject = qobject_cast<QNetworkAccessManager*>(&session);
    if (!managerObject) throw PlazaCancelled();
    QNetworkAccessManager& manager = *managerObject;
    const QSslConfiguration tls = tlsConfiguration(tlsTrust);
    for (int hop = 0;; ++hop) {
        QNetworkRequest req(request.url);
        req.setSslConfiguration(tls);
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        for (const auto& h : request.headers) req.setRawHeader(h.first, h.second);

        std::unique_ptr<QNetworkReply, ReplyDeleter> reply(start(manager, req, request));
        QNetworkReply* r = reply.get();
        auto state = std::make_shared<HopState>();
        const std::optional<qint64> maxBytes = options.maxBytes;

        QTimer idle;
        idle.setSingleShot(true);
        idle.setInterval(options.timeout);
        QObject::connect(&idle, &QTimer::timeout, r, [state, r] {
            state->timedOut = true;
            r->abort();
        });
        QObject::connect(r, &QNetworkReply::downloadProgress, &idle, [&idle] { idle.start(); });
        QObject::connect(r, &QNetworkReply::uploadProgress, &idle, [&idle] { idle.start(); });
        QObject::connect(r, &QNetworkReply::readyRead, r, [state, r, maxBytes] {
            if (state->tooLarge) return;
            state->body += r->readAll();
            if (maxBytes && state->body.size() > *maxBytes) {
                state->tooLarge = true;
                r->abort();
            }
        });
        if (options.cancel) {
            QObject::connect(options.cancel, &PlazaCancellation::cancelled, r, [r] { r->abort(); });
            if (options.cancel->isCancelled()) r->abort();
        }
        idle.start();
        if (co_await ReplyOutcome(r)) {
            // The manager and its replies are gone (their owner is closing): nothing to read.
            (void)reply.release();
            throw PlazaCancelled();
        }
        idle.stop();
        if (!state->tooLarge && r->isOpen()) state->body += r->readAll();

        QNetworkReply::NetworkError error = r->error();
        const QVariant statusAttr = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (error == QNetworkReply::ContentReSendError) {
            // A 307 or 308 reply arrived whole; the layer only regrets that it could not follow
            // it with this body (redirects are followed by hand below). Without a status, the
            // connection closed before the reply and the body was, rightly, not sent again.
            const int status = statusAttr.toInt();
            error = statusAttr.isValid() && (status == 307 || status == 308) ? QNetworkReply::NoError
                                                                              : QNetworkReply::RemoteHostClosedError;
        }
        if (state->timedOut && !state->tooLarge)
            throw PlazaNetworkError(QNetworkReply::TimeoutError, plazaNetworkErrorText(QNetworkReply::TimeoutError));
        if (!state->tooLarge && (!statusAttr.isValid() || isNetworkLayerError(error))) {
            const auto code = error == QNetworkReply::NoError ? QNetworkReply::UnknownNetworkError : error;
            throw PlazaNetworkError(code, plazaNetworkErrorText(code, request.method != "GET" && request.method != "HEAD"));
        }

        Reply out;
        out.http = statusAttr.isValid();
        out.status = statusAttr.toInt();
        out.url = r->url();
        out.mediaType = mediaTypeOf(r);
        out.tooLarge = state->tooLarge;
        out.body = std::move(state->body);

        const bool redirect = out.status == 301 || out.status == 302 || out.status == 303 || out.status == 307 ||
                              out.status == 308;
        if (options.followRedirects && redirect && hop < options.maxRedirects) {
            const QUrl location = r->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            const QUrl target = location.isValid() ? request.url.resolved(location) : QUrl();
            if (!location.isEmpty() && sameOrigin(target, options.origin)) {
                // 303, and 301/302 after anything but GET/HEAD, continue as a GET without body.
                const bool toGet = out.status == 303 ||
                                   ((out.status == 301 || out.status == 302) && request.method != "GET" &&
                                    request.method != "HEAD");
                if (toGet) {
                    request.method = "GET";
                    request.body.reset();
                    request.headers.removeIf([](const auto& h) { return h.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
                }
                request.url = target;
                continue;
            }
        }
        co_return out;
    }
}

const Backend kBackend{&makeManager, &performOn};

}  // namespace

}  // namespace plaza::transport

extern "C" Q_DECL_EXPORT const plaza::transport::Backend* plaza_network_backend() { return &plaza::transport::kBackend; }
