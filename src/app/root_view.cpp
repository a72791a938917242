#include "app/root_view.h"

#include "design/components.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The opening face: a loading state on the background colour.
class OpeningFace : public QWidget {
public:
    explicit OpeningFace(QWidget* parent) : QWidget(parent) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(new PlazaLoadingState(QStringLiteral("Opening Quill Plaza…"), this));
        plaza::ui::onThemeChange(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), PlazaTokens::background.current());
    }
};

// The card itself: a 400-point column on the card colour with its ring and shadow.
class CardSurface : public QWidget {
public:
    explicit CardSurface(QWidget* parent) : QWidget(parent) {
        setFixedWidth(400 + 2 * 24);  // room for the shadow around the card
        plaza::ui::onThemeChange(this, [this] { update(); });
    }
    QRectF cardRect() const { return QRectF(rect()).adjusted(24, 14, -24, -34); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = cardRect();
        plaza::ui::paintShadow(&p, r, 18, PlazaTokens::shadowPopover.current(), 16, 10);
        plaza::ui::paintRoundedBox(&p, r, 18, PlazaTokens::card.current(), PlazaTokens::cardRing.current(), 1);
    }
};

}  // namespace

QString PlazaSignInCard::artworkPath() {
    const QStringList candidates{
        QCoreApplication::applicationDirPath() + QStringLiteral("/PlazaSky.webp"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quill-plaza/PlazaSky.webp"),
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("quill-plaza/PlazaSky.webp")),
    };
    for (const QString& c : candidates)
        if (!c.isEmpty() && QFileInfo::exists(c)) return c;
    return {};
}

PlazaSignInCard::PlazaSignInCard(QWidget* parent) : QWidget(parent) {
    const QString art = artworkPath();
    if (!art.isEmpty()) {
        QImageReader reader(art);
        const QImage image = reader.read();
        if (!image.isNull()) m_artwork = QPixmap::fromImage(image);
    }

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(48 - 24, 48 - 14, 48 - 24, 48 - 34);
    row->addStretch(1);
    auto* surface = new CardSurface(this);
    m_card = surface;
    row->addWidget(surface, 0, Qt::AlignVCenter);

    auto* col = new QVBoxLayout(surface);
    col->setContentsMargins(24 + 32, 14 + 32, 24 + 32, 34 + 32);
    col->setSpacing(12);

    auto* eyebrow = new PlazaLabel(QStringLiteral("QUILL PLAZA"), PlazaTokens::Typeface::system(12, QFont::DemiBold),
                                   PlazaTokens::primary, surface);
    eyebrow->setTracking(0.6);
    col->addWidget(eyebrow);
    auto* title = new PlazaLabel(QStringLiteral("Welcome to your plaza."), PlazaTokens::Typeface::pageTitle(),
                                 PlazaTokens::foreground, surface);
    title->setHeading(true);
    col->addWidget(title);
    auto* body = new PlazaLabel(
        QStringLiteral("Sign in with your Halvorn Google account to open your team workspace."),
        PlazaTokens::Typeface::body(), PlazaTokens::mutedForeground, surface);
    body->setWordWrap(true);
    col->addWidget(body);
    m_banner = new PlazaBanner(PlazaTone::destructive, QString(), QString(), QString(), {}, QString(), surface);
    m_banner->setVisible(false);
    col->addWidget(m_banner);
    col->addSpacing(4);
    m_signIn = new PlazaButton(QStringLiteral("Sign in with Google"),
                               PlazaButtonStyle{PlazaButtonStyle::Variant::primary, PlazaButtonStyle::Size::large}, surface);
    col->addWidget(m_signIn, 0, Qt::AlignLeft);
    m_retry = new PlazaButton(QStringLiteral("Retry connection"),
                              PlazaButtonStyle{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::small}, surface);
    m_retry->setVisible(false);
    col->addWidget(m_retry, 0, Qt::AlignLeft);

    connect(m_signIn, &QPushButton::clicked, this, &PlazaSignInCard::signInRequested);
    connect(m_retry, &QPushButton::clicked, this, &PlazaSignInCard::retryRequested);
    plaza::ui::onThemeChange(this, [this] { update(); });
}

void PlazaSignInCard::setState(const QString& error, bool signingIn) {
    m_banner->setMessage(error);
    m_banner->setVisible(!error.isEmpty());
    m_retry->setVisible(!error.isEmpty());
    m_retry->setEnabled(!signingIn);
    m_signIn->setText(signingIn ? QStringLiteral("Signing in…") : QStringLiteral("Sign in with Google"));
    m_signIn->setAccessibleName(m_signIn->text());
    m_signIn->setEnabled(!signingIn);
}

void PlazaSignInCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_artwork.isNull()) {
        p.fillRect(rect(), PlazaTokens::background.current());
        return;
    }
    // Scaled to fill, centred, clipped to the window.
    const QSize scaled = m_artwork.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(target, m_artwork);
}

PlazaRootView::PlazaRootView(PlazaSignInGate* gate, std::function<QWidget*(QWidget*)> workspace, QWidget* parent)
    : QWidget(parent), m_gate(gate), m_makeWorkspace(std::move(workspace)) {
    setMinimumSize(1000, 600);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_opening = new OpeningFace(this);
    m_card = new PlazaSignInCard(this);
    m_stack->addWidget(m_opening);
    m_stack->addWidget(m_card);
    connect(m_card, &PlazaSignInCard::signInRequested, gate, &PlazaSignInGate::startSignIn);
    connect(m_card, &PlazaSignInCard::retryRequested, gate, &PlazaSignInGate::startRestore);
    connect(gate, &PlazaSignInGate::changed, this, &PlazaRootView::showFace);
    showFace();
}

void PlazaRootView::showFace() {
    if (!m_gate) return;
    m_card->setState(m_gate->error(), m_gate->signingIn());
    const PlazaSignInGate::Face face = m_gate->face();
    if (face != PlazaSignInGate::Face::workspace && m_workspace) {
        // Leaving the workspace drops it; the next sign-in builds a fresh one.
        m_stack->removeWidget(m_workspace);
        m_workspace->deleteLater();
        m_workspace = nullptr;
    }
    switch (face) {
    case PlazaSignInGate::Face::opening: m_stack->setCurrentWidget(m_opening); break;
    case PlazaSignInGate::Face::signIn: m_stack->setCurrentWidget(m_card); break;
    case PlazaSignInGate::Face::workspace:
        if (!m_workspace) {
            m_workspace = m_makeWorkspace ? m_makeWorkspace(this) : new QWidget(this);
            m_stack->addWidget(m_workspace);
        }
        m_stack->setCurrentWidget(m_workspace);
        break;
    }
    m_face = face;
}
