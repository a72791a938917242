// The press-to-play control of one recording or voicemail (the contact card's history rows).
#include "calls/calls_view.h"

#include "design/buttons.h"
#include "design/widgets.h"

#include <QHBoxLayout>

// Shows one recording's play button and error text, both read from the controller, so the widget
// keeps no playback state of its own. A click goes to the controller's toggle, and the playback's
// changed signal leads to redraw, which reads everything afresh. The controller is created in the
// initializer list because the button needs its title and symbol at once.
NativeRecordingPlayer::NativeRecordingPlayer(PlazaAPI& api, const PlazaCallRecording& recording, const QString& label,
                                             std::function<void()> signedOut, QWidget* parent)
    : QWidget(parent), m_controller(new NativeRecordingController(api, recording, std::move(signedOut), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_button = new PlazaButton(m_controller->buttonTitle(), m_controller->buttonSymbol(),
                               PlazaButtonStyle{PlazaButtonStyle::Variant::outline, PlazaButtonStyle::Size::xsmall}, this);
    // redraw changes the visible title but not this name, so a screen reader can still tell which
    // recording the button belongs to.
    m_button->setAccessibleName(QStringLiteral("Recording for ") + label);
    m_error = new PlazaLabel(QString(), PlazaTokens::Typeface::small(), PlazaTokens::destructive, this);
    m_error->setWordWrap(true);
    m_error->setMaximumWidth(220);
    m_error->hide();
    row->addWidget(m_button);
    row->addWidget(m_error);
    connect(m_button, &QPushButton::clicked, m_controller, &NativeRecordingController::toggle);
    connect(&m_controller->playback(), &NativeAudioPlayback::changed, this, &NativeRecordingPlayer::redraw);
}

void NativeRecordingPlayer::redraw() {
    const NativeAudioPlayback& playback = m_controller->playback();
    m_button->setText(m_controller->buttonTitle());
    m_button->setSymbol(m_controller->buttonSymbol());
    // Disabled while loading, so a second press cannot toggle the playback before it is ready.
    m_button->setEnabled(!playback.loading());
    m_error->setText(playback.error());
    m_error->setVisible(!playback.error().isEmpty());
}
