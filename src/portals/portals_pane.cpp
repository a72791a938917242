#include "portals/portals_pane.h"

#include "portals/portals_model.h"
#include "portals/portals_view.h"
#include "screenkit/screen_request.h"

#include <QSet>
#include <QVBoxLayout>

NativeSupportPortalsPane::NativeSupportPortalsPane(PlazaAPI& api, std::function<void()> signedOut, PlazaUrlOpener* opener,
                                                   PlazaClipboard* clipboard, QWidget* parent)
    : QWidget(parent), m_model(new PlazaPortalsModel(api, std::move(signedOut), this)) {
    setAccessibleName(QStringLiteral("Client portals"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new PlazaPortalsView(*m_model, opener, clipboard, this);
    layout->addWidget(m_view);
}

NativeSupportPortalsPane::~NativeSupportPortalsPane() = default;

void NativeSupportPortalsPane::setBoardAccess(const QStringList& writableClientIDs, bool isAdmin) {
    m_model->setBoardAccess(QSet<QString>(writableClientIDs.begin(), writableClientIDs.end()), isAdmin);
}

void NativeSupportPortalsPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_loaded) return;
    m_loaded = true;
    PlazaPortalsModel::start(m_model->loadPortals());
}

PlazaPortalsPaneBuilder plazaPortalsPaneBuilder() {
    return [](const PlazaScreenRequest& request, QWidget* parent) -> PlazaPortalsPane* {
        return new NativeSupportPortalsPane(request.api, request.signedOut, request.urlOpener, request.clipboard, parent);
    };
}
