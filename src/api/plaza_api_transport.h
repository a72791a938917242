// The HTTP exchange under PlazaAPI, the sign-in and pictures: one request with an idle timeout,
// an optional size limit, no cookie storage and redirects followed by hand (only to https on
// the origin's host and port).
//
// The exchange itself runs in the network library (api_network/, on Qt Network), which the
// client loads for its first exchange: a signed-out window never makes one, and Qt Network
// with what it loads (Kerberos, the proxy library) would cost it about 1.5 MB.
#pragma once

#include "api/cancellation.h"

#include <QByteArray>
#include <QPointer>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QCoroTask>
#include <chrono>
#include <optional>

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

// Whom an exchange trusts: the system's certificate authorities, and these besides (PEM).
struct Tls {
    QByteArray extraCAsPem;
};

// A session for exchanges (a connection pool) that never stores or replays cookies and never
// follows redirects itself. Destroying it ends the exchanges made on it (PlazaCancelled).
QObject* makeSession(QObject* parent);

// True when `url` is https on the scheme, host and port of `origin`.
bool sameOrigin(const QUrl& url, const QUrl& origin);

// Runs the exchange. A failure of the network layer (no connection, timeout, TLS refused,
// cancellation) throws PlazaNetworkError; any HTTP reply, whatever its status, is returned.
// When `session` is destroyed first (its owner closing), the exchange throws PlazaCancelled.
// Without the network library the exchange fails with PlazaNetworkError, saying so.
QCoro::Task<Reply> perform(QObject& session, Tls tls, Request request, Options options);

// What the network library provides (its entry point plaza_network_backend returns it).
struct Backend {
    QObject* (*makeSession)(QObject* parent);
    QCoro::Task<Reply> (*perform)(QObject& session, Tls tls, Request request, Options options);
};

}  // namespace plaza::transport
