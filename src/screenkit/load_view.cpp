/*
 * Stacks a pending page and the content, and picks one from the load's current state whenever that
 * changes. Both the constructor and the queued signal go through the same method, which reads the
 * state afresh instead of relying on what it was when the signal was sent.
 */
#include "screenkit/load_view.h"

#include "design/banners.h"
#include "screenkit/screen_load.h"

#include <QStackedLayout>

PlazaLoadView::PlazaLoadView(PlazaLoad& load, QWidget* content, const QString& loadingTitle, QWidget* parent)
    : QWidget(parent), m_load(&load), m_content(content), m_loadingTitle(loadingTitle) {
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    QPointer<PlazaLoad> guard(&load);
    m_pending = new PlazaPendingState(loadingTitle, {}, std::nullopt, [guard] {
        if (guard) guard->reload();
    }, this);
    m_stack->addWidget(m_pending);
    m_content->setParent(this);
    m_stack->addWidget(m_content);
    // Queued: "Try again" reloads from inside the failure page, which the next state replaces.
    connect(&load, &PlazaLoad::stateChanged, this, &PlazaLoadView::follow, Qt::QueuedConnection);
    // Shows the state the load already has, for which no signal may come.
    follow();
}

bool PlazaLoadView::showsContent() const { return m_stack->currentWidget() == m_content; }

void PlazaLoadView::follow() {
    // Once the load is destroyed, the page last shown stays.
    if (!m_load) return;
    const PlazaLoad::State state = m_load->state();
    const QString error = state == PlazaLoad::State::failed ? m_load->errorText() : QString();
    if (error != m_shownError) {
        m_shownError = error;
        m_pending->setError(error);
    }
    if (state == PlazaLoad::State::failed) {
        m_stack->setCurrentWidget(m_pending);
        return;
    }
    m_stack->setCurrentWidget(m_load->hasLoaded() ? m_content : static_cast<QWidget*>(m_pending));
}
