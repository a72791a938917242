// The sign-in gate of the main window: restores the stored session at start, runs the browser
// sign-in, signs out, and returns to the sign-in card whenever the session is found gone. The
// root view draws one of three faces from its state: opening, sign-in card or workspace.
#pragma once

#include "records/session.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class PlazaSignInGate : public QObject {
    Q_OBJECT
public:
    enum class Face { opening, signIn, workspace };
    Q_ENUM(Face)

    static QString cannotOpenHomeText() { return QStringLiteral("This account cannot open Plaza Home."); }
    static QString signInAgainText() { return QStringLiteral("Sign in to continue."); }
    static QString unreachableText() { return QStringLiteral("Plaza is unreachable. Check your connection and retry."); }
    static QString accessChangedText() {
        return QStringLiteral("Your Plaza access changed. Sign in again if you need this workspace.");
    }

    struct Services {
        // The stored session cookie value; none when there is none. Reads the keyring again
        // while nothing was read from it (a keyring locked at start and unlocked since).
        std::function<QCoro::Task<std::optional<QByteArray>>()> storedToken;
        // Optional, for the user's sign-in: a cookie value the keyring holds now that it did
        // not give before (it was locked); the sign-in then restores that session first.
        std::function<QCoro::Task<std::optional<QByteArray>>()> newlyStoredToken;
        // GET /api/session; publishes and returns the session.
        std::function<QCoro::Task<PlazaSession>()> refreshSession;
        // The browser sign-in; stores the new cookie value.
        std::function<QCoro::Task<QString>()> browserSignIn;
        // POST /api/logout; clears the local session whatever the outcome, then passes a failure on.
        std::function<QCoro::Task<void>()> logout;
        // Ends the session on this computer only (cookie, session, taskbar badge).
        std::function<void()> signOutLocally;
        // Opens the start destination for the session's access.
        std::function<void(const PlazaSession&)> openHome;
        // Resets the navigation state after any sign-out.
        std::function<void()> resetNavigation;
        // Closes the Settings window when it is open.
        std::function<void()> closeSettings;
    };

    explicit PlazaSignInGate(Services services, QObject* parent = nullptr);

    Face face() const;
    bool checking() const { return m_checking; }
    bool signingIn() const { return m_signingIn; }
    // The workspace shows. Also the "workspace open" flag of the menus.
    bool signedIn() const { return m_signedIn; }
    // The message of the sign-in card.
    const QString& error() const { return m_error; }

    QCoro::Task<void> restoreSession();
    QCoro::Task<void> signIn();
    // The one sign-out: none on success, else the failure's text for the caller to show.
    QCoro::Task<std::optional<QString>> signOut();
    // The signed-out handler every screen receives: back to the card, message unchanged.
    void handleSignedOut();
    // The signed-out handler as a callback that is harmless once the gate is gone.
    std::function<void()> signedOutHandler();
    // Ends the workspace because the account lost the Home area: tells the service (best
    // effort), clears the session on this computer and shows why on the card.
    QCoro::Task<void> endForWithdrawnAccess();

public slots:
    // Button actions: start the operation unless one is already running.
    void startRestore();
    // Shows "Opening Quill Plaza…" until the restore, started a moment later, has its answer.
    void showOpening();
    void startSignIn();

signals:
    void changed();
    void faceChanged(PlazaSignInGate::Face face);
    void signedInChanged(bool signedIn);

private:
    void update(bool checking, bool signingIn, bool signedIn, const QString& error);
    void setSignedIn(bool v) { update(m_checking, m_signingIn, v, m_error); }
    void accept(const PlazaSession& session);

    Services m_services;
    bool m_checking = true;
    bool m_signingIn = false;
    bool m_signedIn = false;
    bool m_restoring = false;
    QString m_error;
};
