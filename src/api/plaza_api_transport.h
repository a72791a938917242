// The HTTP exchange under PlazaAPI and the sign-in: one request with an idle timeout, an
// optional size limit, no cookie storage and redirects followed by hand (only to https on
// the service's own host and port). Internal to the api library.
#pragma once

#include "api/cancellation.h"

#include <QByteArray>
#include <QPointer>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <QCoroTask>
#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace plaza::transport {

struct Request {
    QUrl url;
    QByteArray method;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
};

struct Options {
    std::chrono::milliseconds timeout{60000};  // idle time without any transfer
    std::optional<qint64> maxBytes;             // stop reading once the body passes this size
    bool followRedirects = true;
    QUrl origin;                                // redirects are followed only to its scheme, host and port
    int maxRedirects = 10;
    // Cancelling it aborts the exchange (the cancellation error).
    QPointer<PlazaCancellation> cancel;
};

struct Reply {
    bool http = false;        // an HTTP status arrived
    int status = 0;
    QUrl url;                 // the URL of the final request (after followed redirects)
    QByteArray mediaType;     // the Content-Type's media type, lower case, without parameters
    QByteArray body;
    bool tooLarge = false;    // the body passed maxBytes and was not read to its end
};

// A manager that never stores or replays cookies and never follows redirects itself.
QNetworkAccessManager* makeManager(QObject* parent);

// TLS settings trusting `extraCAs` besides the system's certificate authorities.
QSslConfiguration tlsConfiguration(const QList<QSslCertificate>& extraCAs);

// True when `url` is https on the scheme, host and port of `origin`.
bool sameOrigin(const QUrl& url, const QUrl& origin);

// Runs the exchange. A failure of the network layer (no connection, timeout, TLS refused,
// cancellation) throws PlazaNetworkError; any HTTP reply, whatever its status, is returned.
// When `manager` is destroyed first (its owner closing), the exchange throws PlazaCancelled.
QCoro::Task<Reply> perform(QNetworkAccessManager& manager, QSslConfiguration tls, Request request, Options options);

}  // namespace plaza::transport
