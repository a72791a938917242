/*
 * Turns whatever an operation threw into answers a screen can act on: its kind, whether it was a
 * cancellation, whether a write may have taken effect, and the text to show. The functions that
 * take an exception_ptr rethrow it locally and sort it by catch clauses, so a null pointer or a
 * foreign type gets a default answer instead of escaping. plazaMayHaveHappened rules out
 * cancellations first, then judges by error code, kind and status.
 */
#include "api/errors.h"

#include "records/common.h"


std::optional<PlazaAPIError::Kind> PlazaAPIError::kindOf(const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const PlazaAPIError& e) {
        return e.kind();
    } catch (...) {
    }
    return std::nullopt;
}

QString plazaNetworkErrorText(QNetworkReply::NetworkError code, bool sends) {
    switch (code) {
    case QNetworkReply::OperationCanceledError: return QStringLiteral("The request was cancelled.");
    case QNetworkReply::TimeoutError: return QStringLiteral("Plaza did not answer in time. Check your connection and try again.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("A secure connection to Plaza could not be made. Check your connection and try again.");
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
        // A read changes nothing: only a write's words say that nothing was sent.
        return sends ? QStringLiteral("Plaza could not be reached, so nothing was sent. Check your connection and try again.")
                     : QStringLiteral("Plaza could not be reached. Check your connection and try again.");
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("Plaza is unreachable. Check your connection and retry.");
    default: return QStringLiteral("The connection to Plaza failed. Check your connection and try again.");
    }
}

QString plazaFailureCause(const QString& text) {
    // The break is a full stop plus a space, so a text of one sentence comes back whole. In "Plaza
    // is unreachable. Check your connection and retry." the stop is at index 20, and left(21)
    // keeps it: "Plaza is unreachable."
    const qsizetype end = text.indexOf(QLatin1String(". "));
    return end < 0 ? text : text.left(end + 1);
}

std::optional<QString> plazaErrorBodyText(const QByteArray& body) {
    try {
        return plaza::decode::fromBytes<PlazaErrorBody>(body).error;
    } catch (const PlazaDecodeError&) {
        return std::nullopt;
    }
}

bool isCancellation(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const PlazaCancelled&) {
        return true;
    } catch (const PlazaNetworkError& e) {
        return e.isCancellation();
    } catch (...) {
        return false;
    }
}

bool plazaMayHaveHappened(const std::exception_ptr& error) {
    // Cancellation has to be ruled out here: a cancelled load is also a PlazaNetworkError, and the
    // catch below would count its code as a write that may have happened.
    if (!error || isCancellation(error)) return false;
    try {
        std::rethrow_exception(error);
    } catch (const PlazaNetworkError& e) {
        // No connection was made (refused, or the name did not resolve): nothing was sent.
        return e.code() != QNetworkReply::ConnectionRefusedError && e.code() != QNetworkReply::HostNotFoundError;
    } catch (const PlazaAPIError& e) {
        switch (e.kind()) {
        case PlazaAPIError::Kind::signedOut: return false;
        case PlazaAPIError::Kind::invalidResponse: return true;
        // The flag set by unreadableSuccess wins whatever the status. Without it 503 gives true,
        // while 404 and the 0 of a check before sending give false.
        case PlazaAPIError::Kind::server: return e.mayHaveHappened() || (e.status() >= 500 && e.status() <= 599);
        }
        return true;
    } catch (...) {
        return true;
    }
}

QString errorDescription(const std::exception_ptr& error) {
    static const QString fallback = QStringLiteral("Something went wrong. Try again.");
    if (!error) return fallback;
    // Stays empty for a foreign type; the last line then puts the fallback in, as it does for a
    // server message made only of blanks.
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const PlazaAPIError& e) {
        text = e.description();
    } catch (const PlazaNetworkError& e) {
        text = e.description();
    } catch (const NativeAuthError& e) {
        text = e.description();
    } catch (const PlazaDecodeError&) {
        text = PlazaAPIError::invalidResponse().description();
    } catch (const PlazaCancelled&) {
        text = QStringLiteral("The request was cancelled.");
    } catch (...) {
    }
    // No banner is ever empty.
    return text.trimmed().isEmpty() ? fallback : text;
}
