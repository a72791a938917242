/*
 * Lays out the Quill panel and ties its widgets to the panel model. What the user does goes to the
 * model as a call, and the model's changed signal comes back through redraw(), which sets the dot,
 * the scope, the transcript and the composer's placeholder from the model's values. The draft has
 * its own path between composer and model. Showing and hiding the panel switches both the panel
 * model and the blocked-work model on and off.
 */
#include "agent/quill_panel.h"

#include "design/painted_parts.h"

#include "agent/blocked_work.h"
#include "agent/blocked_work_view.h"
#include "agent/quill_composer.h"
#include "agent/quill_messages.h"
#include "agent/quill_panel_model.h"
#include "api/plaza_api.h"
#include "design/avatars.h"
#include "design/components.h"
#include "design/plain_text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The 8-point online dot.
class StatusDot : public QWidget {
public:
    explicit StatusDot(QWidget* parent) : QWidget(parent) {
        setFixedSize(8, 8);
        plaza::ui::onThemeChange(this, [this] { update(); });
    }
    // Sets the words along with the colour, so the state can also be read from the tool tip and by
    // a screen reader.
    void setOnline(bool on) {
        m_online = on;
        setToolTip(on ? QStringLiteral("Online") : QStringLiteral("Offline"));
        setAccessibleName(on ? QStringLiteral("Quill is online") : QStringLiteral("Quill is offline"));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The colour is looked up at each paint, so a theme change needs no more than the update()
        // asked for in the constructor.
        p.setBrush((m_online ? PlazaTokens::success : PlazaTokens::faint).current());
        p.drawEllipse(QRectF(rect()));
    }

private:
    bool m_online = false;
};

// The scope's two segments on a muted rounded track.
class ScopeTrack : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(plaza::ui::roundedRect(QRectF(rect()), 10), PlazaTokens::muted.current());
    }
};
}  // namespace

// The two models are made before the widgets because the views take references to them. signedOut
// goes to both models and is copied, while copy has a single user and is moved.
NativeQuillPanel::NativeQuillPanel(PlazaAPI& api, PlazaNavigation& navigation, std::function<void()> signedOut,
                                   std::function<void(QString)> copy, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("NativeQuillPanel"));
    setAccessibleName(QStringLiteral("Quill"));
    setFixedWidth(kWidth);
    m_model = new PlazaQuillPanelModel(api, navigation, this);
    m_model->setSignedOut(signedOut);
    m_review = PlazaBlockedWorkModel::forSignedInAccount(api, signedOut, this);

    auto* column = new QVBoxLayout(this);
    // The one-point left margin keeps the children off the border line that paintEvent() draws
    // there.
    column->setContentsMargins(1, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    auto* header = new PlazaHeaderRow(this);
    header->setFixedHeight(56);
    auto* hr = new QHBoxLayout(header);
    hr->setContentsMargins(12, 0, 12, 1);
    hr->setSpacing(8);
    hr->addWidget(new QuillAvatar(24, header));
    auto* title = new PlazaLabel(QStringLiteral("Quill"), PlazaTokens::Typeface::sectionTitle(), PlazaTokens::foreground, header);
    title->setHeading(true);
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hr->addWidget(title, 0, Qt::AlignVCenter);
    auto* dot = new StatusDot(header);
    m_dot = dot;
    hr->addWidget(dot, 0, Qt::AlignVCenter);
    hr->addStretch(1);
    const PlazaButtonStyle ghost{PlazaButtonStyle::Variant::ghost, PlazaButtonStyle::Size::iconSmall};
    m_refresh = new PlazaButton(QStringLiteral("Refresh"), QStringLiteral("arrow.clockwise"), ghost, header);
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_model->refresh(); });
    hr->addWidget(m_refresh);
    m_close = new PlazaButton(QStringLiteral("Close Quill"), QStringLiteral("xmark"), ghost, header);
    m_close->setToolTip(QStringLiteral("Close"));
    connect(m_close, &QPushButton::clicked, this, [this] { m_model->close(); });
    hr->addWidget(m_close);
    column->addWidget(header);

    // Scope.
    auto* scopeBox = new QWidget(this);
    auto* sb = new QHBoxLayout(scopeBox);
    sb->setContentsMargins(12, 12, 12, 12);
    auto* track = new ScopeTrack(scopeBox);
    track->setAccessibleName(QStringLiteral("Which conversation"));
    auto* tr = new QHBoxLayout(track);
    tr->setContentsMargins(3, 3, 3, 3);
    tr->setSpacing(2);
    // Has no text yet: redraw() fills in the name of the current page.
    m_here = new PlazaSegment(QString(), QString(), true, std::nullopt, track);
    m_all = new PlazaSegment(QStringLiteral("All pages"), QString(), false, std::nullopt, track);
    // The clicks change only the model. Which segment looks selected is set by redraw(), so the
    // two cannot disagree with the scope really in use.
    connect(m_here, &QAbstractButton::clicked, this, [this] { m_model->setAllPages(false); });
    connect(m_all, &QAbstractButton::clicked, this, [this] { m_model->setAllPages(true); });
    tr->addWidget(m_here, 1);
    tr->addWidget(m_all, 1);
    sb->addWidget(track);
    column->addWidget(scopeBox);

    m_reviewView = new NativeOwnerBlockedWork(*m_review, this);
    column->addWidget(m_reviewView);

    m_messages = new NativeQuillMessages(m_model->conversation(), this);
    m_messages->setActions([this](const QString& text) { m_model->askAgain(text); }, std::move(copy));
    // The transcript alone has a stretch factor, so it takes the height the other parts leave.
    column->addWidget(m_messages, 1);

    m_composer = new NativeQuillComposer(m_model->conversation(), this);
    // Typed text goes to the model, which is where send() and the Escape check find it.
    // draftChanged brings the model's text back to the composer when the model changes it.
    connect(m_composer, &NativeQuillComposer::draftEdited, m_model, &PlazaQuillPanelModel::setDraft);
    connect(m_composer, &NativeQuillComposer::sendRequested, this, [this] { m_model->send(); });
    connect(m_model, &PlazaQuillPanelModel::draftChanged, this, [this] { m_composer->setDraft(m_model->draft()); });
    connect(m_model, &PlazaQuillPanelModel::focusComposer, m_composer, &NativeQuillComposer::offerFocus);
    column->addWidget(m_composer);

    connect(m_model, &PlazaQuillPanelModel::changed, this, &NativeQuillPanel::redraw);
    plaza::ui::onThemeChange(this, [this] { update(); });
    // Has to come last, as it touches the dot, the segments, the transcript and the composer,
    // which must all exist by then.
    redraw();
}

void NativeQuillPanel::redraw() {
    const auto& c = m_model->conversation().conversation();
    // Before the first successful read there is no conversation, and the dot shows offline. The
    // cast holds because the constructor puts nothing but a StatusDot in m_dot.
    static_cast<StatusDot*>(m_dot)->setOnline(c && c->online);
    const QString here = m_model->here();
    m_here->setText(here);
    m_here->setAccessibleName(here);
    m_here->setToolTip(plaza::ui::plainToolTip(QStringLiteral("Your conversation with Quill about ") + here));
    m_here->setSelected(!m_model->allPages());
    m_all->setSelected(m_model->allPages());
    // Returns at once when nothing differs, so redraw() can run on every change of the model.
    m_messages->setRequests(m_model->shown(), m_model->allPages(), m_model->page(), here);
    m_composer->setPlaceholder(m_model->placeholder());
}

// Qt also sends show and hide events when the window is restored or minimised, so this pair can
// run many times in the panel's life.
void NativeQuillPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_model->setOnScreen(true);
    m_review->setActive(true);
}

void NativeQuillPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_model->setOnScreen(false);
    m_review->setActive(false);
}

void NativeQuillPanel::keyPressEvent(QKeyEvent* event) {
    // Escape that no control of the panel took closes it, as its close button does; a question
    // typed and not sent keeps it open (closing would lose it).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Spaces alone do not count as a question: a draft of "  " lets the panel close, "hi"
        // keeps it open.
        if (m_model->draft().trimmed().isEmpty()) m_model->close();
        // Accepted in both cases, so an Escape that leaves the panel open does not go on to close
        // something around it.
        event->accept();
        return;
    }
    // All other keys, Escape with a modifier included, get the usual handling.
    QWidget::keyPressEvent(event);
}

void NativeQuillPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), PlazaTokens::card.current());
    // The line is painted over the card colour in the column that the layout's left margin keeps
    // free.
    p.fillRect(QRect(0, 0, 1, height()), PlazaTokens::border.current());
}
