// The main window's content: the opening screen while the stored session is checked, the
// sign-in card when nobody is signed in (or the account may not use the workspace), and the
// workspace once a session with the Home area is established.
//
// PlazaRootView draws the face the sign-in gate asks for. PlazaShellRoot owns the long-lived
// parts behind it (the gate, the background loop, the accent sync, the huddle engine) and
// connects them to the API client, the navigation state and the desktop services.
#pragma once

#include "app/native_huddle_stub.h"
#include "app/refresh_loop.h"
#include "app/sign_in_gate.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class PlazaBanner;
class PlazaButton;
class PlazaLoadingState;
class QStackedLayout;

// The sign-in card over the sky artwork.
class PlazaSignInCard : public QWidget {
    Q_OBJECT
public:
    explicit PlazaSignInCard(QWidget* parent = nullptr);

    void setState(const QString& error, bool signingIn);
    PlazaButton* signInButton() const { return m_signIn; }
    PlazaButton* retryButton() const { return m_retry; }
    PlazaBanner* banner() const { return m_banner; }
    bool hasArtwork() const { return !m_artwork.isNull(); }

    // The artwork file: PlazaSky.webp next to the client's data (empty when none).
    static QString artworkPath();

signals:
    void signInRequested();
    void retryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_card = nullptr;
    PlazaBanner* m_banner = nullptr;
    PlazaButton* m_signIn = nullptr;
    PlazaButton* m_retry = nullptr;
    QPixmap m_artwork;
};

class PlazaRootView : public QWidget {
    Q_OBJECT
public:
    // `workspace` builds the workspace each time the gate opens it; it is dropped on leaving.
    PlazaRootView(PlazaSignInGate* gate, std::function<QWidget*(QWidget* parent)> workspace, QWidget* parent = nullptr);

    PlazaSignInGate::Face shownFace() const { return m_face; }
    PlazaSignInCard* card() const { return m_card; }
    QWidget* workspace() const { return m_workspace; }
    QWidget* opening() const { return m_opening; }

private:
    void showFace();

    QPointer<PlazaSignInGate> m_gate;
    std::function<QWidget*(QWidget*)> m_makeWorkspace;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_opening = nullptr;
    PlazaSignInCard* m_card = nullptr;
    QPointer<QWidget> m_workspace;
    PlazaSignInGate::Face m_face = PlazaSignInGate::Face::opening;
};
