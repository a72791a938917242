// Small helpers shared by the API tests.
#pragma once

#include "api/errors.h"
#include "records/decode.h"
#include "support/test_api.h"

#include <QString>
#include <functional>
#include <ostream>

// What a call ended with, in a form a table can state.
struct CallOutcome {
    QString kind;     // "ok", "server", "signedOut", "invalidResponse", "network", "auth", "cancelled", "other"
    QString message;  // server/auth text, network error code
    // Both fields count, so two server errors with different texts are different outcomes.
    bool operator==(const CallOutcome&) const = default;
};

// Lets gtest print a failed comparison readably, for example server(Try later.).
inline std::ostream& operator<<(std::ostream& os, const CallOutcome& o) {
    return os << o.kind.toStdString() << "(" << o.message.toStdString() << ")";
}

// Runs the call and turns its ending into a value, so that a test can compare failures with
// EXPECT_EQ in place of catching them.
inline CallOutcome outcomeOf(const std::function<void()>& call) {
    try {
        call();
        return {QStringLiteral("ok"), {}};
    } catch (const PlazaAPIError& e) {
        // Only the server's error keeps its text. A kind outside these three leaves the switch and
        // ends as "other".
        switch (e.kind()) {
        case PlazaAPIError::Kind::server: return {QStringLiteral("server"), e.message()};
        case PlazaAPIError::Kind::signedOut: return {QStringLiteral("signedOut"), {}};
        case PlazaAPIError::Kind::invalidResponse: return {QStringLiteral("invalidResponse"), {}};
        }
    } catch (const PlazaNetworkError& e) {
        // The network error is kept as its number in text form, the same conversion network() uses
        // below.
        return {QStringLiteral("network"), QString::number(int(e.code()))};
    } catch (const NativeAuthError& e) {
        return {QStringLiteral("auth"), e.description()};
    } catch (const PlazaCancelled&) {
        return {QStringLiteral("cancelled"), {}};
    } catch (const PlazaDecodeError&) {
        return {QStringLiteral("decode"), {}};
    } catch (...) {
    }
    // Reached after catch (...) has swallowed an exception of some other type, so that one does
    // not leave the helper either.
    return {QStringLiteral("other"), {}};
}

// These build the expected side of a comparison. Their kind strings must stay the same as those in
// outcomeOf, or matching outcomes would compare as different.
inline CallOutcome ok() { return {QStringLiteral("ok"), {}}; }
inline CallOutcome server(const QString& m) { return {QStringLiteral("server"), m}; }
inline CallOutcome signedOut() { return {QStringLiteral("signedOut"), {}}; }
inline CallOutcome invalid() { return {QStringLiteral("invalidResponse"), {}}; }
inline CallOutcome network(QNetworkReply::NetworkError code) { return {QStringLiteral("network"), QString::number(int(code))}; }
