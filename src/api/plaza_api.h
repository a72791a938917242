// PlazaAPI: the client's one connection to the Plaza service.
//
// Every operation is a coroutine that builds a path (pieces through urlPiece), a verb and an
// optional JSON body and awaits request<Record>(); it returns the decoded record or throws
// PlazaAPIError, PlazaNetworkError (no connection, timeout, cancellation) or NativeAuthError.
// Operation families live in their own headers (api/rooms.h, api/books.h, ...) as free
// functions taking PlazaAPI&.
#pragma once

#include "api/errors.h"
#include "records/decode.h"
#include "records/session.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QUrl>
#include <QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

class NativeSessionStore;
class PlazaCancellation;
class PlazaBadge;
class PlazaWriteHolds;

// Where the service lives. The shipped client only ever uses configured(); tests reach a
// loopback server through the protected PlazaAPI constructor.
struct PlazaEndpoint {
    QUrl homeURL;                          // absolute https, path "/"
    // Trusted for the service host besides the system store, as PEM. Kept as text and read when
    // the first connection needs it: parsing a certificate loads the TLS library, which the
    // sign-in card does not need. (The network library reads it; the web view reads it here.)
    QByteArray extraCAsPem;
    QList<QSslCertificate> extraCAs() const {
        return extraCAsPem.isEmpty() ? QList<QSslCertificate>{} : QSslCertificate::fromData(extraCAsPem, QSsl::Pem);
    }
    // Deployment settings the operations send or check (defaults: the build's configuration).
    QString chargeConfirmation = configuredChargeConfirmation();  // typed to confirm a card charge
    QString googleDocsHost = configuredGoogleDocsHost();          // where prepared documents live
    QString planConfirmation = configuredPlanConfirmation();      // sent with a new recurring charge

    static QString configuredChargeConfirmation();
    static QString configuredGoogleDocsHost();
    static QString configuredPlanConfirmation();

    static const PlazaEndpoint& configured();
    QString host() const { return homeURL.host(); }
};

class PlazaAPI : public QObject {
    Q_OBJECT
public:
    PlazaAPI(NativeSessionStore& store, PlazaBadge& badge, QObject* parent = nullptr);
    ~PlazaAPI() override;

    // The signed-in account as the service last returned it; empty when signed out.
    const std::optional<PlazaSession>& session() const { return m_session; }
    void setSession(std::optional<PlazaSession> session);

    const PlazaEndpoint& endpoint() const { return m_endpoint; }
    NativeSessionStore& sessionStore() { return m_store; }
    PlazaBadge& badge() { return m_badge; }
    // The writes whose result is unclear, held for as long as the client runs (write_holds.h).
    PlazaWriteHolds& holds();

    // The request routine: every check before sending and on the reply, then decoding.
    // With a cancellation handle, cancelling it ends the request at once with the
    // cancellation error (PlazaNetworkError, OperationCanceledError); a handle cancelled
    // before the request sends nothing.
    template <class T>
    QCoro::Task<T> request(QString path, QByteArray method = "GET", std::optional<QJsonObject> body = std::nullopt,
                           bool errorFieldIsData = false, PlazaCancellation* cancel = nullptr) {
        const QByteArray bytes =
            co_await send(std::move(path), std::move(method), std::move(body), errorFieldIsData, cancel);
        co_return decodeReply<T>(bytes);
    }

    // The request routine up to the decoding step: the checked 2xx body.
    QCoro::Task<QByteArray> send(QString path, QByteArray method, std::optional<QJsonObject> body,
                                 bool errorFieldIsData = false, PlazaCancellation* cancel = nullptr);

    // A reply that passed the transport's checks (https, service host, no 401, no changed
    // path, no HTML page; a lost session signs out locally as in send()), with its status and
    // body not yet judged. For the few operations that read non-2xx replies themselves.
    struct CheckedReply {
        int status = 0;
        QByteArray body;
    };
    QCoro::Task<CheckedReply> sendChecked(QString path, QByteArray method, std::optional<QJsonObject> body,
                                          PlazaCancellation* cancel = nullptr);

    // Largest JSON reply the request routine and the sign-in exchange read; a longer one is
    // not read to its end and fails as an unreadable response.
    static constexpr qint64 maxReplyBytes = 32 * 1024 * 1024;

    // The raw file download (attachments, recordings, exports), with its own size limit.
    QCoro::Task<QByteArray> downloadFile(QString path, qint64 maxBytes);

    // Ends the session on this computer: cookie, session, taskbar badge.
    void signOutLocally();

    // GET /api/session: publishes the reply as session() and copies its text size to the
    // preference "plaza.textSize" (defined in session_ops.cpp).
    QCoro::Task<PlazaSession> refreshSession();
    // The user's own sign-out: tells the service when it can, then always clears the cookie,
    // the session, the taskbar badge and the user's Brevane cloud item. Never fails.
    QCoro::Task<void> logout();

    // The failure message a successful reply carries in its `error` member, if any (never
    // when errorFieldIsData, never for an empty text).
    static std::optional<QString> okResponseError(const QByteArray& body, bool errorFieldIsData);

    // Percent-encodes one path segment or query value (RFC 3986 query set minus &=+#?/).
    static QString urlPiece(const QString& text);
    // MIME type of a file name's extension, "application/octet-stream" when unknown.
    static QString attachmentMIME(const QString& fileName);

    template <class T> static T decodeReply(const QByteArray& bytes) {
        try {
            return plaza::decode::fromBytes<T>(bytes);
        } catch (const PlazaDecodeError&) {
            throw PlazaAPIError::invalidResponse();
        }
    }

signals:
    void sessionChanged();

protected:
    // Test seam: a client of another service address (a loopback test server).
    PlazaAPI(PlazaEndpoint endpoint, NativeSessionStore& store, PlazaBadge& badge, QObject* parent = nullptr);
    // Idle time after which a request fails with a timeout (60 s).
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

private:
    std::optional<QUrl> resolve(const QString& path) const;
    bool isServiceURL(const QUrl& url) const;

    PlazaEndpoint m_endpoint;
    NativeSessionStore& m_store;
    PlazaBadge& m_badge;
    std::optional<PlazaSession> m_session;
    QObject* m_transport = nullptr;  // the exchanges' session, made on first use (transport())
    QObject& transport();
    bool m_closing = false;  // set while the object is destroyed: no new exchange starts
    std::chrono::milliseconds m_timeout{60000};
    PlazaWriteHolds* m_holds = nullptr;  // made on first use
};
