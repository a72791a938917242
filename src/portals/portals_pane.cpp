/*
 * Creates the portal model and the widget that reads it, and passes the board's calls on to them.
 * The model is owned here through a unique_ptr, while the widget is only watched by a QPointer,
 * since a Qt parent or the board may delete it first; widget() and view() then return null. The
 * builder at the end makes a new pane from each request it is called with.
 */
#include "portals/portals_pane.h"

#include "portals/portals_model.h"
#include "portals/portals_view.h"
#include "screenkit/screen_request.h"

#include <QSet>

// m_model is declared before m_view, so the model already exists when *m_model is passed to the
// view.
NativeSupportPortalsPane::NativeSupportPortalsPane(PlazaAPI& api, std::function<void()> signedOut, PlazaUrlOpener* opener,
                                                   PlazaClipboard* clipboard, QWidget* parent)
    : m_model(std::make_unique<PlazaPortalsModel>(api, std::move(signedOut))),
      m_view(new PlazaPortalsView(*m_model, opener, clipboard, parent)) {
    m_view->setAccessibleName(QStringLiteral("Client portals"));
}

// Without this delete a widget still alive would outlast the model it refers to, because a
// QPointer does not delete its target. If the widget is already gone the pointer is null, and
// deleting null does nothing.
NativeSupportPortalsPane::~NativeSupportPortalsPane() {
    // The widget reads the model: it goes first.
    delete m_view.data();
}

QWidget* NativeSupportPortalsPane::widget() { return m_view.data(); }
PlazaPortalsView* NativeSupportPortalsPane::view() const { return m_view.data(); }

// The list becomes a set, so repeated client ids count once and an empty list gives an empty set.
void NativeSupportPortalsPane::setBoardAccess(const QStringList& writableClientIDs, bool isAdmin) {
    m_model->setBoardAccess(QSet<QString>(writableClientIDs.begin(), writableClientIDs.end()), isAdmin);
}

PlazaPortalsPaneBuilder plazaPortalsPaneBuilder() {
    return [](const PlazaScreenRequest& request, QWidget* parent) -> PlazaPortalsPane* {
        return new NativeSupportPortalsPane(request.api, request.signedOut, request.urlOpener, request.clipboard, parent);
    };
}
