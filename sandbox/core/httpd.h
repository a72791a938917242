// A small HTTP/1.1 server over TLS on loopback: the engine of the sandbox service and of the
// tests' loopback server. It records every request exactly as it arrived (method, raw path,
// headers, body), routes by method and path pattern, and has a fault switch that makes the
// next replies whatever a test asks for.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <optional>

class QSslServer;
class QSslSocket;
class QTcpServer;
class QTcpSocket;

struct PlazaHttpRequest {
    QByteArray method;                 // as sent, case kept
    QByteArray target;                 // raw request target: path and query, encoded as sent
    QByteArray path;                   // raw path (before '?'), still percent-encoded
    QByteArray query;                  // raw query (after '?'), still percent-encoded
    QList<QPair<QByteArray, QByteArray>> headers;  // names lower-cased, in arrival order
    QByteArray body;
    QStringList params;                // decoded captures of ":name" pattern segments, in order

    QByteArray header(const QByteArray& lowerName) const;
    bool hasHeader(const QByteArray& lowerName) const;
    // Decoded value of one query key (last one wins), or empty.
    QString queryValue(const QString& key) const;
    QJsonObject json() const;  // body as an object (empty when it is not one)
    // Value of one cookie from the Cookie header.
    QByteArray cookie(const QByteArray& name) const;
};

struct PlazaHttpResponse {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;         // wait before answering (timeouts, slow replies)
    bool dropConnection = false;  // close without answering (with a body: after a cut-off answer)

    static PlazaHttpResponse json(const QJsonValue& value, int status = 200);
    static PlazaHttpResponse error(int status, const QString& message);  // {"error": message}
    static PlazaHttpResponse raw(int status, const QByteArray& contentType, const QByteArray& body);
    static PlazaHttpResponse redirect(int status, const QByteArray& location);
    PlazaHttpResponse& withHeader(const QByteArray& name, const QByteArray& value) {
        headers.append(qMakePair(name, value));
        return *this;
    }
};

// How a reply is lost after its route has run (its effect stays): the connection dropped, a
// 502 from a gateway, a 200 whose body is not JSON, or a 503 that carries a message in the
// service's own error body (a handler that timed out upstream after the work was done).
enum class PlazaLostReply { drop, badGateway, unreadable, failedWithMessage };

class PlazaHttpServer : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(PlazaHttpResponse)>;
    using Handler = std::function<PlazaHttpResponse(const PlazaHttpRequest&)>;
    // For replies that come later (long polls): call `reply` exactly once, on this thread.
    using AsyncHandler = std::function<void(const PlazaHttpRequest&, Reply reply)>;

    explicit PlazaHttpServer(QObject* parent = nullptr);
    ~PlazaHttpServer() override;

    // Listens on 127.0.0.1 with TLS (certificate and key in PEM). Port 0 picks a free one.
    bool listenTls(const QSslCertificate& cert, const QSslKey& key, quint16 port = 0);
    bool listenPlain(quint16 port = 0);  // plain HTTP, for the rare test that needs it
    quint16 port() const;
    // "https://127.0.0.1:<port>/"
    QString baseUrl() const;

    // Pattern: "/api/rooms/:id/messages"; segments starting with ':' capture one raw segment,
    // "*" as the last segment captures the rest. Method "*" matches any method.
    void route(const QByteArray& method, const QString& pattern, Handler handler);
    void routeAsync(const QByteArray& method, const QString& pattern, AsyncHandler handler);
    // Answer for requests no route takes (default: 404 {"error":"Not found."}).
    void setFallback(Handler handler);

    // Fault switch: the next request(s) get these replies instead of their routes, in order.
    void pushFault(PlazaHttpResponse response);
    // The same for the next request whose method is `method` and whose raw path starts with
    // `pathPrefix` only (other requests keep their routes' answers).
    // `bodyContains`, where given, narrows each of these to requests whose body carries it (a
    // write that shares its path with reads, as the mail RPC does).
    void pushFault(PlazaHttpResponse response, const QByteArray& method, const QByteArray& pathPrefix,
                   const QByteArray& bodyContains = {});
    void clearFaults();
    // The service does the write, the client never hears: the next `count` requests whose
    // method is `method` ("*": any) and whose raw path starts with `pathPrefix` run their route
    // as usual, then their reply is replaced by the lost form. Cleared by clearFaults().
    void loseReplies(const QByteArray& method, const QByteArray& pathPrefix, PlazaLostReply how, int count = 1,
                     const QByteArray& bodyContains = {});
    // A slow service: the next `count` matching requests run their route, and their own answer
    // goes out `delayMs` later.
    void delayReplies(const QByteArray& method, const QByteArray& pathPrefix, int delayMs, int count = 1,
                      const QByteArray& bodyContains = {});

    // A service that has done the work and not answered yet: matching requests (method "*":
    // any) run their route as they arrive, and their answers wait until releaseParked() sends
    // them, in order (releaseParked). stopParking() answers later requests again; what is parked stays parked.
    void parkReplies(const QByteArray& method, const QByteArray& pathPrefix, const QByteArray& bodyContains = {});
    void stopParking();
    int parkedCount() const { return int(m_parked.size()); }
    // Sends the first `count` parked answers (all when negative).
    void releaseParked(int count = -1);

    // Every request received, in order.
    QList<PlazaHttpRequest> requests() const;
    void clearRequests();
    int requestCount() const;

signals:
    void requestReceived(const QByteArray& method, const QByteArray& target);

private:
    struct Route {
        QByteArray method;
        QList<QString> segments;
        AsyncHandler handler;
    };
    struct Connection;
    void accept(QTcpSocket* socket);
    void onReadyRead(const std::shared_ptr<Connection>& c);
    void dispatch(const std::shared_ptr<Connection>& c, PlazaHttpRequest req);
    void write(QPointer<QTcpSocket> socket, const PlazaHttpResponse& response, bool keepAlive);
    bool match(const Route& r, const PlazaHttpRequest& req, QStringList& params) const;

    QTcpServer* m_server = nullptr;
    QList<Route> m_routes;
    Handler m_fallback;
    QList<PlazaHttpResponse> m_faults;
    struct Match {
        QByteArray method;  // "*": any
        QByteArray pathPrefix;
        QByteArray bodyContains;
        bool operator()(const PlazaHttpRequest& req) const {
            return (method == "*" || method == req.method) && req.path.startsWith(pathPrefix) &&
                   (bodyContains.isEmpty() || req.body.contains(bodyContains));
        }
    };
    struct MatchedFault {
        Match match;
        PlazaHttpResponse response;
    };
    QList<MatchedFault> m_matchedFaults;
    struct LostReplies {
        Match match;
        std::optional<PlazaLostReply> how;  // none: the route's own answer, delayed
        int count;
        int delayMs = 0;
    };
    QList<LostReplies> m_lost;
    QList<Match> m_parking;
    QList<std::function<void()>> m_parked;
    QList<PlazaHttpRequest> m_requests;
    QString m_scheme = QStringLiteral("https");
};

// A throwaway certificate authority and a server certificate for 127.0.0.1 / localhost,
// made with the openssl command. Files: ca.pem, ca.key, server.pem, server.key in `dir`.
struct PlazaTestCertificate {
    QSslCertificate ca;
    QSslCertificate cert;
    QSslKey key;
    QString caFile;

    // Makes them in `dir` when absent (or unreadable), else loads them.
    static std::optional<PlazaTestCertificate> ensure(const QString& dir);
};
