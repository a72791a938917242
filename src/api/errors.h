// The errors of the API client and of the sign-in.
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <exception>
#include <optional>

// The first sentence of a failure's text: what went wrong, without the advice to try again
// that a load's text ends in. After a write that may have happened that advice is wrong, so a
// screen saying so builds its sentence on this.
QString plazaFailureCause(const QString& text);

// The one error of the request routine. description() is the text screens show.
class PlazaAPIError : public std::exception {
public:
    enum class Kind { server, signedOut, invalidResponse };

    // `status` is the HTTP status of the reply that carried the failure; 0 when the failure came
    // from a 2xx reply or from a check before anything was sent.
    static PlazaAPIError server(QString message, int status = 0) {
        return PlazaAPIError(Kind::server, std::move(message), status);
    }
    // A success the operation could not read as its result: shown as `message`, and the write it
    // answers may have happened (plazaMayHaveHappened).
    static PlazaAPIError unreadableSuccess(QString message, int status) {
        PlazaAPIError e(Kind::server, std::move(message), status);
        e.m_mayHaveHappened = true;
        return e;
    }
    // A failure the service stated in its own error body ({"error": message}) with this status.
    static PlazaAPIError said(QString message, int status) {
        PlazaAPIError e(Kind::server, std::move(message), status);
        e.m_said = true;
        return e;
    }
    // Whether the service may have done what was asked although this failure came back.
    bool mayHaveHappened() const { return m_mayHaveHappened; }
    // Whether the message is the service's own words (its error body), not the client's.
    bool saidByService() const { return m_said; }
    static PlazaAPIError signedOut() { return PlazaAPIError(Kind::signedOut, {}); }
    static PlazaAPIError invalidResponse() { return PlazaAPIError(Kind::invalidResponse, {}); }

    Kind kind() const { return m_kind; }
    // The kind of `error` when it is this error; empty for any other failure, or none.
    static std::optional<Kind> kindOf(const std::exception_ptr& error);
    // True when `error` is a lost session, which the page's signed-out handler takes.
    static bool isSignedOut(const std::exception_ptr& error) { return kindOf(error) == Kind::signedOut; }
    // The server case's text, unchanged.
    const QString& message() const { return m_message; }
    // The HTTP status of a server failure (0 when none was given).
    int status() const { return m_status; }
    QString description() const {
        switch (m_kind) {
        case Kind::server: return m_message;
        case Kind::signedOut: return QStringLiteral("Sign in to Quill Plaza again.");
        case Kind::invalidResponse: return QStringLiteral("Quill Plaza returned an unreadable response. Try again.");
        }
        return {};
    }
    const char* what() const noexcept override { return "PlazaAPIError"; }
    bool operator==(const PlazaAPIError& o) const { return m_kind == o.m_kind && m_message == o.m_message; }

private:
    PlazaAPIError(Kind k, QString m, int status = 0) : m_kind(k), m_message(std::move(m)), m_status(status) {}
    Kind m_kind;
    QString m_message;
    int m_status = 0;
    bool m_mayHaveHappened = false;
    bool m_said = false;
};

// A failure of the network layer (no connection, timeout, TLS refused, cancellation).
class PlazaNetworkError : public std::exception {
public:
    PlazaNetworkError(QNetworkReply::NetworkError code, QString text) : m_code(code), m_text(std::move(text)) {}
    QNetworkReply::NetworkError code() const { return m_code; }
    QString description() const { return m_text; }
    bool isCancellation() const { return m_code == QNetworkReply::OperationCanceledError; }
    const char* what() const noexcept override { return "PlazaNetworkError"; }

private:
    QNetworkReply::NetworkError m_code;
    QString m_text;
};

// A task given up because its owner went away or a newer run replaced it.
class PlazaCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// The error of the sign-in flows and of the cookie store.
class NativeAuthError : public std::exception {
public:
    enum class Kind { failed, keychain };
    static NativeAuthError failed(QString message) { return NativeAuthError(Kind::failed, std::move(message)); }
    static NativeAuthError keychain() { return NativeAuthError(Kind::keychain, {}); }
    Kind kind() const { return m_kind; }
    QString description() const {
        return m_kind == Kind::failed ? m_message
                                      : QStringLiteral("This computer could not save your sign-in. Check your keyring and try again.");
    }
    const char* what() const noexcept override { return "NativeAuthError"; }

private:
    NativeAuthError(Kind k, QString m) : m_kind(k), m_message(std::move(m)) {}
    Kind m_kind;
    QString m_message;
};

// The sentence shown for a failure of the network layer (no connection, timeout, TLS...).
// `sends`: the request was a write (a read that could not connect says nothing about sending).
QString plazaNetworkErrorText(QNetworkReply::NetworkError code, bool sends = true);

// Reads a reply body as the service's error body {"error": "..."}: the error text when the
// body is a JSON object whose `error` is a string (possibly empty); none when the body is
// not such an object, has no `error`, or `error` is null. A body whose `error` is of another
// kind does not decode and gives none.
std::optional<QString> plazaErrorBodyText(const QByteArray& body);

// True for a cancelled task or a cancelled network load: screens drop these silently.
bool isCancellation(const std::exception_ptr& error);
// True when a write may have happened on the service although the client never heard so: the
// connection dropped or timed out, the answer could not be read, or the server failed (any 5xx,
// with or without a message of its own: gateways and the service's own handlers answer so after
// the work is done). A lost session, a cancellation, a refusal the service states (a 4xx with
// its message) and a connection that was never made (refused, or a name that did not resolve:
// nothing was sent) are clear. Every screen reads a failed write through this one rule.
bool plazaMayHaveHappened(const std::exception_ptr& error);
// The text a screen shows for any failure of an operation.
QString errorDescription(const std::exception_ptr& error);
