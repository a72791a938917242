/*
 * Serves HTTP or TLS on the loopback address and can spoil, delay or hold back its own answers on
 * request. Bytes from a socket gather in a Connection buffer, onReadyRead() cuts one complete
 * request at a time out of it, and dispatch() takes that request past the queued faults, the lost
 * or delayed reply rules and the parking rules to a route or the fallback. A connection has at
 * most one request in progress: its busy flag holds the next one back until write() has run. The
 * certificate code at the end makes and reloads a local authority and server certificate.
 */
#include "httpd.h"

#include <QDir>
#include <utility>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSslCertificateExtension>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

bool hasNameConstraints(const QSslCertificate& ca) {
    for (const QSslCertificateExtension& e : ca.extensions())
        if (e.oid() == QLatin1String("2.5.29.30")) return true;
    return false;
}

constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qsizetype kMaxBodyBytes = 64 * 1024 * 1024;
// What a client may send ahead while its reply is pending (no pipelining is served, so a
// client that keeps writing is dropped rather than buffered without end).
constexpr qsizetype kMaxPendingBytes = 1024 * 1024;

}  // namespace

// ---- request / response helpers ---------------------------------------------------------

QByteArray PlazaHttpRequest::header(const QByteArray& lowerName) const {
    // Names were lowercased when the request was parsed, so the caller must pass a lowercase name.
    // The first of several equal headers wins.
    for (const auto& h : headers)
        if (h.first == lowerName) return h.second;
    return {};
}

bool PlazaHttpRequest::hasHeader(const QByteArray& lowerName) const {
    for (const auto& h : headers)
        if (h.first == lowerName) return true;
    return false;
}

// The last occurrence of a key wins: "a=1&a=2" gives "2" for "a". A key without "=" has an empty
// value, and a plus sign stays a plus instead of turning into a space.
QString PlazaHttpRequest::queryValue(const QString& key) const {
    QString found;
    for (const QByteArray& pair : query.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArray k = eq < 0 ? pair : pair.left(eq);
        const QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        if (QUrl::fromPercentEncoding(k) == key) found = QUrl::fromPercentEncoding(QByteArray(v).replace('+', "%2B"));
    }
    return found;
}

// A body that is malformed or holds an array gives the same empty object as "{}", so a handler
// cannot tell these cases apart from the result.
QJsonObject PlazaHttpRequest::json() const {
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    return doc.isObject() ? doc.object() : QJsonObject();
}

QByteArray PlazaHttpRequest::cookie(const QByteArray& name) const {
    for (const auto& h : headers) {
        if (h.first != "cookie") continue;
        for (QByteArray part : h.second.split(';')) {
            part = part.trimmed();
            // Comparing with the "=" included keeps a cookie whose name merely starts with the
            // wanted one from matching.
            if (part.startsWith(name + '=')) return part.mid(name.size() + 1);
        }
    }
    return {};
}

PlazaHttpResponse PlazaHttpResponse::json(const QJsonValue& value, int status) {
    PlazaHttpResponse r;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")));
    if (value.isArray())
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else if (value.isObject())
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else  // scalars: QJsonDocument cannot hold them, write them by hand
        r.body = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return r;
}

PlazaHttpResponse PlazaHttpResponse::error(int status, const QString& message) {
    return json(QJsonObject{{"error", message}}, status);
}

PlazaHttpResponse PlazaHttpResponse::raw(int status, const QByteArray& contentType, const QByteArray& body) {
    PlazaHttpResponse r;
    r.status = status;
    if (!contentType.isEmpty()) r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    r.body = body;
    return r;
}

PlazaHttpResponse PlazaHttpResponse::redirect(int status, const QByteArray& location) {
    PlazaHttpResponse r;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Location"), location));
    return r;
}

// ---- server -----------------------------------------------------------------------------

// Shared by the socket's signal handlers and by replies still pending, so a reply that comes
// after the connection closed (or that closes it) never touches freed memory.
struct PlazaHttpServer::Connection {
    // Does not own the socket and turns null when it is deleted, which open() relies on. It also
    // avoids a cycle, since the socket's own handlers hold this Connection.
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool busy = false;     // a reply is outstanding; further requests wait (no pipelining)
    bool reading = false;  // inside onReadyRead: a reply finished there lets its loop go on
    bool open() const { return socket && socket->state() == QAbstractSocket::ConnectedState; }
};

PlazaHttpServer::PlazaHttpServer(QObject* parent) : QObject(parent) {
    // A default answer is set here so that dispatch() can call the fallback without checking that
    // one was given.
    m_fallback = [](const PlazaHttpRequest&) { return PlazaHttpResponse::error(404, QStringLiteral("Not found.")); };
}

PlazaHttpServer::~PlazaHttpServer() = default;

bool PlazaHttpServer::listenTls(const QSslCertificate& cert, const QSslKey& key, quint16 port) {
    auto* server = new QSslServer(this);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setLocalCertificate(cert);
    conf.setPrivateKey(key);
    // Clients are not asked for a certificate of their own.
    conf.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(conf);
    server->setHandshakeTimeout(10000);
    m_server = server;
    m_scheme = QStringLiteral("https");
    // The signal tells that a socket has joined the pending queue, which for TLS happens after the
    // handshake; newConnection may come earlier. The loop empties the queue because several
    // sockets may be waiting.
    connect(server, &QTcpServer::pendingConnectionAvailable, this, [this, server] {
        while (QTcpSocket* s = server->nextPendingConnection()) accept(s);
    });
    // With port 0 the system picks a free port, which port() and baseUrl() report once listening
    // has begun.
    return server->listen(QHostAddress::LocalHost, port);
}

bool PlazaHttpServer::listenPlain(quint16 port) {
    m_server = new QTcpServer(this);
    m_scheme = QStringLiteral("http");
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* s = m_server->nextPendingConnection()) accept(s);
    });
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 PlazaHttpServer::port() const { return m_server ? m_server->serverPort() : 0; }

QString PlazaHttpServer::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2/").arg(m_scheme).arg(port());
}

// Drops the empty piece before a leading slash, as match() does for the request path:
// "/api/items/:id" becomes "api", "items", ":id".
static QList<QString> splitPattern(const QString& pattern) {
    QList<QString> out = pattern.split(u'/');
    if (!out.isEmpty() && out.first().isEmpty()) out.removeFirst();
    return out;
}

// Wraps a plain handler as an asynchronous one that replies before it returns, so dispatch() has a
// single kind of route to deal with.
void PlazaHttpServer::route(const QByteArray& method, const QString& pattern, Handler handler) {
    routeAsync(method, pattern, [handler = std::move(handler)](const PlazaHttpRequest& req, Reply reply) {
        reply(handler(req));
    });
}

void PlazaHttpServer::routeAsync(const QByteArray& method, const QString& pattern, AsyncHandler handler) {
    // Routes are tried in the order they were added, so a specific pattern must be registered
    // before a wildcard that also covers it.
    m_routes.append(Route{method, splitPattern(pattern), std::move(handler)});
}

void PlazaHttpServer::setFallback(Handler handler) { m_fallback = std::move(handler); }
// Faults without a match are used up one per request, by whatever request comes next, and go ahead
// of the matched ones.
void PlazaHttpServer::pushFault(PlazaHttpResponse response) { m_faults.append(std::move(response)); }
void PlazaHttpServer::pushFault(PlazaHttpResponse response, const QByteArray& method, const QByteArray& pathPrefix,
                                const QByteArray& bodyContains) {
    m_matchedFaults.append(MatchedFault{Match{method, pathPrefix, bodyContains}, std::move(response)});
}

// Parking rules and replies already parked are left as they are; stopParking() and releaseParked()
// deal with those.
void PlazaHttpServer::clearFaults() {
    m_faults.clear();
    m_matchedFaults.clear();
    m_lost.clear();
}

void PlazaHttpServer::loseReplies(const QByteArray& method, const QByteArray& pathPrefix, PlazaLostReply how, int count,
                                  const QByteArray& bodyContains) {
    if (count > 0) m_lost.append(LostReplies{Match{method, pathPrefix, bodyContains}, how, count});
}

void PlazaHttpServer::delayReplies(const QByteArray& method, const QByteArray& pathPrefix, int delayMs, int count,
                                   const QByteArray& bodyContains) {
    // An empty "how" marks a rule that only delays. It shares the list with loseReplies(), so if
    // both kinds match a request, the one added first applies.
    if (count > 0) m_lost.append(LostReplies{Match{method, pathPrefix, bodyContains}, std::nullopt, count, delayMs});
}
void PlazaHttpServer::parkReplies(const QByteArray& method, const QByteArray& pathPrefix, const QByteArray& bodyContains) {
    m_parking.append(Match{method, pathPrefix, bodyContains});
}

// Affects later requests only. Replies already held stay held until releaseParked(), and a request
// dispatched earlier whose handler has yet to reply will still be parked.
void PlazaHttpServer::stopParking() { m_parking.clear(); }

// A negative count releases everything, otherwise the oldest go first: with five parked and a
// count of 2, two are sent and three remain.
void PlazaHttpServer::releaseParked(int count) {
    const qsizetype n = count < 0 ? m_parked.size() : std::min<qsizetype>(count, m_parked.size());
    const QList<std::function<void()>> parked = m_parked.first(n);
    // The entries leave the list before any is sent, because sending can start the connection's
    // next request, and that may park a new reply in the same list.
    m_parked.remove(0, n);
    for (const auto& send : parked) send();
}

QList<PlazaHttpRequest> PlazaHttpServer::requests() const { return m_requests; }
void PlazaHttpServer::clearRequests() { m_requests.clear(); }
int PlazaHttpServer::requestCount() const { return int(m_requests.size()); }

void PlazaHttpServer::accept(QTcpSocket* socket) {
    auto c = std::make_shared<Connection>();
    c->socket = socket;
    // The handlers live as long as the socket; a pending reply keeps its own reference.
    connect(socket, &QTcpSocket::readyRead, socket, [this, c] { onReadyRead(c); });
    connect(socket, &QTcpSocket::disconnected, socket, [socket] { socket->deleteLater(); });
    // Data may have arrived before the handler above was connected, and no further readyRead would
    // announce it.
    if (socket->bytesAvailable() > 0) onReadyRead(c);
}

void PlazaHttpServer::onReadyRead(const std::shared_ptr<Connection>& c) {
    // A reply finished inside the loop below calls back into this method. Returning here leaves
    // the work to the outer loop, which sees busy cleared and goes on, so the calls do not nest.
    if (!c->open() || c->reading) return;
    c->buffer += c->socket->readAll();
    // The limit counts only while a reply is outstanding. A body still arriving belongs to a
    // request not yet dispatched, so busy is false and it may grow up to kMaxBodyBytes.
    if (c->busy && c->buffer.size() > kMaxPendingBytes) {
        c->buffer.clear();
        c->socket->abort();
        return;
    }
    c->reading = true;
    // Clears the flag on every way out of the method; if it stayed set, the connection would never
    // be read again.
    struct Leave {
        Connection* c;
        ~Leave() { c->reading = false; }
    } leave{c.get()};
    while (!c->busy && c->open()) {
        const qsizetype headerEnd = c->buffer.indexOf("\r\n\r\n");
        // The header is incomplete, so what has come stays in the buffer for the next readyRead,
        // unless it has already passed the limit.
        if (headerEnd < 0) {
            if (c->buffer.size() > kMaxHeaderBytes) c->socket->disconnectFromHost();
            return;
        }
        // Splitting at the line feed leaves a carriage return on the lines, which the trimming
        // below removes.
        const QList<QByteArray> lines = c->buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        if (requestLine.size() != 3) {
            c->socket->disconnectFromHost();
            return;
        }
        PlazaHttpRequest req;
        req.method = requestLine[0];
        req.target = requestLine[1];
        const qsizetype q = req.target.indexOf('?');
        req.path = q < 0 ? req.target : req.target.left(q);
        req.query = q < 0 ? QByteArray() : req.target.mid(q + 1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            req.headers.append(qMakePair(name, value));
            if (name == "content-length") length = value.toLongLong();
        }
        if (length < 0 || length > kMaxBodyBytes) {
            c->socket->disconnectFromHost();
            return;
        }
        // Nothing has been taken from the buffer yet, so the header is simply parsed again when
        // more arrives. With the blank line found at 100 and a length of 20, 124 bytes are needed.
        if (c->buffer.size() < headerEnd + 4 + length) return;  // wait for the body
        req.body = c->buffer.mid(headerEnd + 4, length);
        c->buffer.remove(0, headerEnd + 4 + length);
        // Must be set before dispatch(), which may answer at once and clear it; set afterwards, it
        // would block the connection for good.
        c->busy = true;
        dispatch(c, std::move(req));
    }
}

// Literal segments are compared with the undecoded path, while captured ones are percent-decoded.
// A trailing slash counts as an extra empty segment, so "/a/" does not match the pattern "/a".
bool PlazaHttpServer::match(const Route& r, const PlazaHttpRequest& req, QStringList& params) const {
    if (r.method != "*" && r.method != req.method) return false;
    QList<QByteArray> segs = req.path.split('/');
    if (!segs.isEmpty() && segs.first().isEmpty()) segs.removeFirst();
    params.clear();
    for (qsizetype i = 0; i < r.segments.size(); ++i) {
        const QString& p = r.segments[i];
        if (p == u"*" && i == r.segments.size() - 1) {
            params << QUrl::fromPercentEncoding(segs.mid(i).join('/'));
            return true;
        }
        if (i >= segs.size()) return false;
        if (p.startsWith(u':')) {
            if (segs[i].isEmpty()) return false;
            params << QUrl::fromPercentEncoding(segs[i]);
        } else if (p.toUtf8() != segs[i]) {
            return false;
        }
    }
    return segs.size() == r.segments.size();
}

void PlazaHttpServer::dispatch(const std::shared_ptr<Connection>& c, PlazaHttpRequest req) {
    // Recorded before any fault is applied, so requests() also lists those that never reach a
    // route.
    m_requests.append(req);
    emit requestReceived(req.method, req.target);
    // Connections stay open unless the client sends "Connection: close", in any letter case.
    const bool keepAlive = req.header("connection").toLower() != "close";
    QPointer<PlazaHttpServer> self(this);
    // The socket may be gone when a late reply arrives, or the reply may close it.
    auto done = [self, keepAlive, c](PlazaHttpResponse response) {
        if (!self || !c->open()) return;
        auto finish = [self, keepAlive, c, response] {
            // Checked again because the server or the connection may have gone during the delay.
            if (!self || !c->open()) return;
            self->write(c->socket, response, keepAlive);
            c->busy = false;
            if (!c->open()) return;
            // Requests that arrived while this one was busy raise no new signal, so the buffer has
            // to be looked at here.
            if (c->socket->bytesAvailable() > 0 || !c->buffer.isEmpty()) self->onReadyRead(c);
        };
        if (response.delayMs > 0)
            QTimer::singleShot(response.delayMs, self, finish);
        else
            finish();
    };
    // A fault stands in for the route, which does not run; this differs from the lost replies
    // below, where it does.
    if (!m_faults.isEmpty()) {
        done(m_faults.takeFirst());
        return;
    }
    for (qsizetype i = 0; i < m_matchedFaults.size(); ++i) {
        const MatchedFault& fault = m_matchedFaults.at(i);
        if (fault.match(req)) {
            done(m_matchedFaults.takeAt(i).response);
            return;
        }
    }
    Reply answer = done;
    for (qsizetype i = 0; i < m_lost.size(); ++i) {
        LostReplies& rule = m_lost[i];
        if (!rule.match(req)) continue;
        // Copied out first, because the removal two lines down ends the life of the element that
        // rule refers to.
        const std::optional<PlazaLostReply> lost = rule.how;
        const int delayMs = rule.delayMs;
        // A rule serves as many matching requests as its count and is then dropped. Only the first
        // matching rule is applied to a request.
        if (--rule.count <= 0) m_lost.removeAt(i);
        if (!lost) {
            answer = [done, delayMs](PlazaHttpResponse response) {
                // Adds to a delay the response already carries: 200 ms from the route and 300 ms
                // from the rule make 500 ms.
                response.delayMs += delayMs;
                done(std::move(response));
            };
            break;
        }
        const PlazaLostReply how = *lost;
        // The route runs and keeps its effect; only its answer is replaced.
        answer = [done, how](PlazaHttpResponse) {
            switch (how) {
            case PlazaLostReply::drop: {
                PlazaHttpResponse lost;
                lost.dropConnection = true;
                // The body must not be empty, or write() would abort without sending anything.
                // With this one byte it announces 1 + 64 = 65 bytes and sends one, so the client
                // sees an answer cut short.
                lost.body = "{";
                done(lost);
                return;
            }
            case PlazaLostReply::badGateway:
                done(PlazaHttpResponse::raw(502, "text/html", "<html><body>Bad gateway</body></html>"));
                return;
            case PlazaLostReply::unreadable:
                done(PlazaHttpResponse::raw(200, "application/json", "{\"ok\": tru"));
                return;
            case PlazaLostReply::failedWithMessage:
                done(PlazaHttpResponse::error(503, QStringLiteral("The upstream service timed out.")));
                return;
            }
        };
        break;
    }
    for (const Match& parking : m_parking) {
        if (!parking(req)) continue;
        // The route runs right away and only its reply is held. As this wraps the answer built
        // above, a lost or delayed reply takes effect on release, and a delay starts counting
        // then. The connection stays busy meanwhile.
        answer = [self, answer](PlazaHttpResponse response) {
            if (self) self->m_parked.append([answer, response] { answer(response); });
        };
        break;
    }
    for (const Route& r : m_routes) {
        if (match(r, req, req.params)) {
            r.handler(req, answer);
            return;
        }
    }
    // The fallback's response also goes through answer, so the delay, loss and parking rules cover
    // unrouted paths too.
    answer(m_fallback(req));
}

void PlazaHttpServer::write(QPointer<QTcpSocket> socket, const PlazaHttpResponse& response, bool keepAlive) {
    if (!socket) return;
    // abort() drops the connection at once, whereas disconnectFromHost() below first sends what
    // has been written.
    if (response.dropConnection && response.body.isEmpty()) {
        socket->abort();
        return;
    }
    if (response.dropConnection) {
        // The answer breaks off: its head and the start of its body, then the connection
        // closes. (A client resends a request whose connection closed before any answer, so a
        // bare close would not model an answer lost on the way.)
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(response.body.size() + 64) + "\r\n\r\n" + response.body);
        socket->disconnectFromHost();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto& h : response.headers) out += h.first + ": " + h.second + "\r\n";
    // The length and connection headers are added here for every full response, so a handler
    // should not set its own.
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    out += "\r\n";
    out += response.body;
    socket->write(out);
    if (!keepAlive) socket->disconnectFromHost();
}

// ---- certificates -----------------------------------------------------------------------

std::optional<PlazaTestCertificate> PlazaTestCertificate::ensure(const QString& dirPath) {
    QDir dir(dirPath);
    if (!dir.exists() && !QDir().mkpath(dirPath)) return std::nullopt;
    // Several processes (test programs run in parallel, or a sandbox starting beside them) may
    // ask at once: one makes the files while the others wait, then all read the same set.
    QLockFile lock(dir.filePath(QStringLiteral(".certificate.lock")));
    lock.setStaleLockTime(120000);
    // Waits until the lock is free. It is held until this method returns, so load() below runs
    // under it and finds the files another process has just made.
    if (!lock.lock()) return std::nullopt;
    // Gives nothing if a file is missing or unreadable or the server certificate has expired, and
    // the whole set is then made again.
    auto load = [&]() -> std::optional<PlazaTestCertificate> {
        QFile caF(dir.filePath("ca.pem")), certF(dir.filePath("server.pem")), keyF(dir.filePath("server.key"));
        if (!caF.open(QIODevice::ReadOnly) || !certF.open(QIODevice::ReadOnly) || !keyF.open(QIODevice::ReadOnly))
            return std::nullopt;
        PlazaTestCertificate t;
        const auto cas = QSslCertificate::fromData(caF.readAll(), QSsl::Pem);
        const auto certs = QSslCertificate::fromData(certF.readAll(), QSsl::Pem);
        if (cas.isEmpty() || certs.isEmpty()) return std::nullopt;
        t.ca = cas.first();
        t.cert = certs.first();
        t.key = QSslKey(keyF.readAll(), QSsl::Rsa, QSsl::Pem);
        if (t.key.isNull() || t.cert.isNull() || t.cert.expiryDate() < QDateTime::currentDateTimeUtc()) return std::nullopt;
        // An authority of an older sandbox, without the name constraints, is made anew.
        if (!hasNameConstraints(t.ca)) return std::nullopt;
        t.caFile = dir.filePath("ca.pem");
        return t;
    };
    if (auto t = load()) return t;

    // Succeeds only if the program started, ended within 60 seconds and returned 0. The relative
    // file names in the arguments resolve in the certificate directory.
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir.absolutePath());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    QFile ext(dir.filePath("server.ext"));
    if (!ext.open(QIODevice::WriteOnly | QIODevice::Truncate)) return std::nullopt;
    ext.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
              "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,DNS:localhost\n");
    // Closing flushes the text to disk before openssl reads it in the last step.
    ext.close();
    // The order matters: the authority comes first, then the server's key and signing request,
    // then the certificate signed with the authority's key. The first failure stops the chain.
    // "-nodes" leaves the keys without a passphrase, as load() supplies none.
    const bool ok =
        run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "825",
             "-subj", "/CN=Quill Plaza Sandbox CA", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign",
             // Users may import it into a browser: it vouches for this computer's loopback only.
             "-addext", "nameConstraints=critical,permitted;IP:127.0.0.1/255.255.255.255,permitted;DNS:localhost"}) &&
        run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj",
             "/CN=127.0.0.1"}) &&
        run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-out",
             "server.pem", "-days", "825", "-extfile", "server.ext"});
    if (!ok) return std::nullopt;
    // With no passphrase on them, the key files are limited to reading and writing by their owner.
    QFile::setPermissions(dir.filePath("ca.key"), QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(dir.filePath("server.key"), QFile::ReadOwner | QFile::WriteOwner);
    // Reading the new files back puts them through the same checks as an existing set.
    return load();
}
