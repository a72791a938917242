// Transport: see plaza_api.h.
#include "api/plaza_api.h"
#include "api/write_holds.h"

#include "api/cancellation.h"

#include "api/plaza_api_transport.h"
#include "api/session_store.h"
#include "platform/platform.h"
#include "plaza_config.h"
#include "api/extra_ca.h"

#include <QFile>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QPointer>

const PlazaEndpoint& PlazaEndpoint::configured() {
    static const PlazaEndpoint endpoint = [] {
        PlazaEndpoint e;
        e.homeURL = QUrl(QString::fromUtf8(PlazaConfig::homeURL), QUrl::StrictMode);
        // Compiled in when the client was built; never read from a file at run time.
        e.extraCAsPem = QByteArray(PlazaConfig::extraCAs);
        return e;
    }();
    return endpoint;
}

QString PlazaEndpoint::configuredChargeConfirmation() { return QString::fromUtf8(PlazaConfig::chargeConfirmation); }
QString PlazaEndpoint::configuredPlanConfirmation() { return QString::fromUtf8(PlazaConfig::planConfirmation); }
QString PlazaEndpoint::configuredGoogleDocsHost() { return QString::fromUtf8(PlazaConfig::googleDocsHost); }

PlazaAPI::PlazaAPI(NativeSessionStore& store, PlazaBadge& badge, QObject* parent)
    : PlazaAPI(PlazaEndpoint::configured(), store, badge, parent) {}

PlazaAPI::PlazaAPI(PlazaEndpoint endpoint, NativeSessionStore& store, PlazaBadge& badge, QObject* parent)
    : QObject(parent),
      m_endpoint(std::move(endpoint)),
      m_store(store),
      m_badge(badge) {}

PlazaWriteHolds& PlazaAPI::holds() {
    if (!m_holds) m_holds = new PlazaWriteHolds(this);
    return *m_holds;
}

// The session (and with it the network library) is made for the first exchange, not while the
// window opens; so is the TLS trust, whose system authorities are slow to load.
QObject& PlazaAPI::transport() {
    if (m_closing) throw PlazaCancelled();
    if (!m_transport) m_transport = plaza::transport::makeSession(this);
    return *m_transport;
}

// Exchanges still running end here, while the client is whole: the manager takes its replies
// with it, each waiting request resumes and fails with PlazaCancelled, and any request asked
// for meanwhile fails the same way at once. No coroutine stays parked on a reply that never
// comes.
PlazaAPI::~PlazaAPI() {
    m_closing = true;
    delete std::exchange(m_transport, nullptr);
}

void PlazaAPI::setSession(std::optional<PlazaSession> session) {
    if (m_session == session) return;
    m_session = std::move(session);
    emit sessionChanged();
}

namespace {

// A path segment that URL resolution would collapse ("." or "..", also percent-encoded):
// an id can never be one, and sent as one it would address another resource.
bool hasDotSegment(const QString& path) {
    qsizetype end = path.size();
    for (const QChar stop : {QChar(u'?'), QChar(u'#')}) {
        const qsizetype at = path.indexOf(stop);
        if (at >= 0) end = std::min(end, at);
    }
    const QStringList segments = path.left(end).split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        const QByteArray decoded = QByteArray::fromPercentEncoding(segment.toUtf8());
        if (decoded == "." || decoded == "..") return true;
    }
    return false;
}

// Values sent in a header (cookie, CSRF token) hold no control characters: a line break
// would start a header of its own.
bool fitsInHeader(const QString& value) {
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    return true;
}

}  // namespace

std::optional<QUrl> PlazaAPI::resolve(const QString& path) const {
    if (hasDotSegment(path)) return std::nullopt;
    const QUrl relative = QUrl::fromEncoded(path.toUtf8(), QUrl::StrictMode);
    if (!relative.isValid()) return std::nullopt;
    const QUrl absolute = m_endpoint.homeURL.resolved(relative);
    if (!absolute.isValid()) return std::nullopt;
    return absolute;
}

bool PlazaAPI::isServiceURL(const QUrl& url) const { return plaza::transport::sameOrigin(url, m_endpoint.homeURL); }

std::optional<QString> PlazaAPI::okResponseError(const QByteArray& body, bool errorFieldIsData) {
    if (errorFieldIsData) return std::nullopt;
    const std::optional<QString> text = plazaErrorBodyText(body);
    if (!text || text->isEmpty()) return std::nullopt;
    return text;
}

QCoro::Task<PlazaAPI::CheckedReply> PlazaAPI::sendChecked(QString path, QByteArray method,
                                                         std::optional<QJsonObject> body, PlazaCancellation* cancel) {
    if (m_closing) throw PlazaCancelled();
    if (cancel && cancel->isCancelled())
        throw PlazaNetworkError(QNetworkReply::OperationCanceledError,
                                plazaNetworkErrorText(QNetworkReply::OperationCanceledError));
    // Before sending: cookie, CSRF token, address, headers, body.
    const std::optional<QString> token = m_store.token();
    if (!token) {
        setSession(std::nullopt);
        throw PlazaAPIError::signedOut();
    }
    if (!fitsInHeader(*token)) throw PlazaAPIError::invalidResponse();
    const std::optional<QString> csrf = m_session ? std::optional<QString>(m_session->csrf) : std::nullopt;
    const std::optional<QUrl> url = resolve(path);
    if (!url || !isServiceURL(*url)) throw PlazaAPIError::invalidResponse();

    plaza::transport::Request request;
    request.url = *url;
    request.method = method;
    request.headers.append(qMakePair(QByteArray("Accept"), QByteArray("application/json")));
    request.headers.append(qMakePair(QByteArray("Cookie"), QByteArray("plaza_session=" + token->toUtf8())));
    if (method != "GET" && method != "HEAD") {
        if (!csrf || csrf->isEmpty()) throw PlazaAPIError::signedOut();
        if (!fitsInHeader(*csrf)) throw PlazaAPIError::invalidResponse();
        request.headers.append(qMakePair(QByteArray("X-CSRF-Token"), QByteArray(csrf->toUtf8())));
    }
    if (body) {
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }

    plaza::transport::Options options;
    options.timeout = m_timeout;
    options.origin = m_endpoint.homeURL;
    options.maxBytes = maxReplyBytes;
    options.cancel = cancel;
    QPointer<PlazaAPI> self(this);
    // Named, not a braced temporary in the awaited call: GCC 12 destroys such a temporary twice.
    const plaza::transport::Tls trust{m_endpoint.extraCAsPem};
    const plaza::transport::Reply reply = co_await plaza::transport::perform(transport(), trust, request, options);
    if (!self) throw PlazaCancelled();

    // On the reply.
    if (!reply.http || reply.tooLarge || !isServiceURL(reply.url)) throw PlazaAPIError::invalidResponse();
    if (reply.status == 401) {
        signOutLocally();
        throw PlazaAPIError::signedOut();
    }
    if (reply.url.path(QUrl::FullyEncoded) != url->path(QUrl::FullyEncoded)) {
        signOutLocally();
        throw PlazaAPIError::signedOut();
    }
    // A sign-in page in place of JSON means the session is gone; an HTML error page of a
    // failing server (5xx) or an unfollowed redirect (3xx) is no sign of that.
    const bool serverFailure = reply.status >= 500;
    const bool redirect = reply.status >= 300 && reply.status < 400;
    if (reply.mediaType == "text/html" && !serverFailure && !redirect) {
        signOutLocally();
        throw PlazaAPIError::signedOut();
    }
    co_return CheckedReply{reply.status, reply.body};
}

QCoro::Task<QByteArray> PlazaAPI::send(QString path, QByteArray method, std::optional<QJsonObject> body,
                                       bool errorFieldIsData, PlazaCancellation* cancel) {
    const CheckedReply reply = co_await sendChecked(std::move(path), std::move(method), std::move(body), cancel);
    if (reply.status < 200 || reply.status > 299) {
        const std::optional<QString> text = plazaErrorBodyText(reply.body);
        if (text && !text->isEmpty()) throw PlazaAPIError::said(*text, reply.status);
        throw PlazaAPIError::server(QStringLiteral("Quill Plaza returned HTTP %1.").arg(reply.status), reply.status);
    }
    if (const auto text = okResponseError(reply.body, errorFieldIsData)) throw PlazaAPIError::server(*text);
    co_return reply.body;
}

QCoro::Task<QByteArray> PlazaAPI::downloadFile(QString path, qint64 maxBytes) {
    if (m_closing) throw PlazaCancelled();
    const std::optional<QUrl> url = resolve(path);
    if (!url || !isServiceURL(*url)) throw PlazaAPIError::signedOut();
    const std::optional<QString> token = m_store.token();
    if (!token || !fitsInHeader(*token)) throw PlazaAPIError::signedOut();
    maxBytes = std::max<qint64>(0, maxBytes);

    plaza::transport::Request request;
    request.url = *url;
    request.method = "GET";
    request.headers.append(qMakePair(QByteArray("Cookie"), QByteArray("plaza_session=" + token->toUtf8())));

    plaza::transport::Options options;
    options.timeout = m_timeout;
    options.origin = m_endpoint.homeURL;
    options.maxBytes = maxBytes;
    QPointer<PlazaAPI> self(this);
    // Named, not a braced temporary in the awaited call: GCC 12 destroys such a temporary twice.
    const plaza::transport::Tls trust{m_endpoint.extraCAsPem};
    const plaza::transport::Reply reply = co_await plaza::transport::perform(transport(), trust, request, options);
    if (!self) throw PlazaCancelled();

    if (!reply.http || !reply.url.isValid() || reply.url.host() != m_endpoint.host() ||
        reply.url.port(443) != m_endpoint.homeURL.port(443) ||
        reply.url.path(QUrl::FullyEncoded) != url->path(QUrl::FullyEncoded))
        throw PlazaAPIError::invalidResponse();
    if (reply.status == 401) {
        signOutLocally();
        throw PlazaAPIError::signedOut();
    }
    if (reply.status == 200 && reply.mediaType != "text/html" && !reply.tooLarge && reply.body.size() <= maxBytes)
        co_return reply.body;
    const std::optional<QString> text = reply.tooLarge ? std::nullopt : plazaErrorBodyText(reply.body);
    if (text && !text->isEmpty()) throw PlazaAPIError::server(*text);
    throw PlazaAPIError::server(QStringLiteral("Could not download this file."));
}

void PlazaAPI::signOutLocally() {
    m_store.clear();
    setSession(std::nullopt);
    m_badge.setLabel(QString());
}

QString PlazaAPI::urlPiece(const QString& text) {
    static const QByteArray kept = QByteArrayLiteral("-._~!$'()*,;:@");
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || kept.contains(char(c))) {
            out.append(char(c));
        } else {
            out.append('%');
            out.append(hex[c >> 4]);
            out.append(hex[c & 0xF]);
        }
    }
    return QString::fromLatin1(out);
}

QString PlazaAPI::attachmentMIME(const QString& fileName) {
    static const QString fallback = QStringLiteral("application/octet-stream");
    QString last = fileName;
    const int slash = last.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) last = last.mid(slash + 1);
    const int dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return fallback;
    const QString ext = last.mid(dot + 1).toLower();
    if (ext.isEmpty()) return fallback;
    static const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(QStringLiteral("file.") + ext, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault() || type.name().isEmpty()) return fallback;
    return type.name();
}
