#include "app/sign_in_gate.h"

#include "api/errors.h"

#include <QPointer>

PlazaSignInGate::PlazaSignInGate(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {}

PlazaSignInGate::Face PlazaSignInGate::face() const {
    if (m_checking) return Face::opening;
    return m_signedIn ? Face::workspace : Face::signIn;
}

void PlazaSignInGate::update(bool checking, bool signingIn, bool signedIn, const QString& error) {
    const Face before = face();
    const bool signedInBefore = m_signedIn;
    const bool any = checking != m_checking || signingIn != m_signingIn || signedIn != m_signedIn || error != m_error;
    m_checking = checking;
    m_signingIn = signingIn;
    m_signedIn = signedIn;
    m_error = error;
    if (!any) return;
    emit changed();
    if (signedInBefore != m_signedIn) emit signedInChanged(m_signedIn);
    if (before != face()) emit faceChanged(face());
}

void PlazaSignInGate::accept(const PlazaSession& session) {
    const bool home = session.apps.contains(QStringLiteral("Home"));
    update(m_checking, m_signingIn, home, home ? QString() : cannotOpenHomeText());
    if (home && m_services.openHome) m_services.openHome(session);
}

QCoro::Task<void> PlazaSignInGate::restoreSession() {
    QPointer<PlazaSignInGate> self(this);
    m_restoring = true;
    update(true, m_signingIn, m_signedIn, m_error);
    std::exception_ptr failure;
    try {
        const std::optional<QByteArray> token = co_await m_services.storedToken();
        if (!self) co_return;
        if (!token || token->isEmpty()) {
            m_restoring = false;
            update(false, m_signingIn, false, m_error);
            co_return;
        }
        const PlazaSession session = co_await m_services.refreshSession();
        if (!self) co_return;
        accept(session);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) update(m_checking, m_signingIn, false, PlazaAPIError::isSignedOut(failure) ? signInAgainText() : unreachableText());
    m_restoring = false;
    update(false, m_signingIn, m_signedIn, m_error);
}

QCoro::Task<void> PlazaSignInGate::signIn() {
    QPointer<PlazaSignInGate> self(this);
    update(m_checking, true, m_signedIn, m_error);
    std::exception_ptr failure;
    try {
        // A keyring unlocked since the start may hold a session: it is used before the browser.
        std::optional<PlazaSession> restored;
        if (m_services.newlyStoredToken) {
            const std::optional<QByteArray> token = co_await m_services.newlyStoredToken();
            if (!self) co_return;
            if (token && !token->isEmpty()) {
                try {
                    restored = co_await m_services.refreshSession();
                } catch (...) {
                    if (!PlazaAPIError::isSignedOut(std::current_exception())) throw;
                }
                if (!self) co_return;
            }
        }
        if (!restored) {
            co_await m_services.browserSignIn();
            if (!self) co_return;
            restored = co_await m_services.refreshSession();
            if (!self) co_return;
        }
        accept(*restored);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure && !isCancellation(failure)) update(m_checking, m_signingIn, false, errorDescription(failure));
    update(m_checking, false, m_signedIn, m_error);
}

QCoro::Task<std::optional<QString>> PlazaSignInGate::signOut() {
    QPointer<PlazaSignInGate> self(this);
    std::exception_ptr failure;
    try {
        co_await m_services.logout();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return std::nullopt;
    // A service that no longer knows the session has signed us out all the same.
    if (failure && !PlazaAPIError::isSignedOut(failure)) co_return errorDescription(failure);
    if (m_services.closeSettings) m_services.closeSettings();
    setSignedIn(false);
    if (m_services.resetNavigation) m_services.resetNavigation();
    co_return std::nullopt;
}

void PlazaSignInGate::handleSignedOut() {
    if (m_services.closeSettings) m_services.closeSettings();
    setSignedIn(false);
    if (m_services.resetNavigation) m_services.resetNavigation();
}

std::function<void()> PlazaSignInGate::signedOutHandler() {
    QPointer<PlazaSignInGate> self(this);
    return [self] {
        if (self) self->handleSignedOut();
    };
}

QCoro::Task<void> PlazaSignInGate::endForWithdrawnAccess() {
    QPointer<PlazaSignInGate> self(this);
    // The service is told as well, so the withdrawn session does not stay valid there.
    try {
        if (m_services.logout) co_await m_services.logout();
    } catch (...) {
    }
    if (!self) co_return;
    if (m_services.signOutLocally) m_services.signOutLocally();
    if (m_services.closeSettings) m_services.closeSettings();
    update(m_checking, m_signingIn, false, accessChangedText());
    if (m_services.resetNavigation) m_services.resetNavigation();
}

void PlazaSignInGate::showOpening() {
    if (!m_signingIn && !m_signedIn) update(true, m_signingIn, m_signedIn, m_error);
}

void PlazaSignInGate::startRestore() {
    if (m_restoring || m_signingIn) return;
    [](PlazaSignInGate* gate) -> QCoro::Task<void> {
        try {
            co_await gate->restoreSession();
        } catch (...) {
        }
    }(this);
}

void PlazaSignInGate::startSignIn() {
    if (m_restoring || m_signingIn || m_checking) return;
    [](PlazaSignInGate* gate) -> QCoro::Task<void> {
        try {
            co_await gate->signIn();
        } catch (...) {
        }
    }(this);
}
