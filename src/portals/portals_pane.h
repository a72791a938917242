// The client portal pane the support board shows on its Portals tab: the model and its widget,
// built through the builder the composition root hands to the board.
#pragma once

#include "screenkit/portals_pane.h"

#include <QPointer>
#include <memory>

class PlazaAPI;
class PlazaPortalsModel;
class PlazaPortalsView;
class PlazaUrlOpener;
class PlazaClipboard;

// The board deletes the widget, then the pane; a pane deleted first takes its widget with it.
// The widget loads the portal list when it is first shown.
class NativeSupportPortalsPane : public PlazaPortalsPane {
public:
    NativeSupportPortalsPane(PlazaAPI& api, std::function<void()> signedOut, PlazaUrlOpener* opener, PlazaClipboard* clipboard,
                             QWidget* parent = nullptr);
    ~NativeSupportPortalsPane() override;

    QWidget* widget() override;
    void setBoardAccess(const QStringList& writableClientIDs, bool isAdmin) override;

    PlazaPortalsModel& model() const { return *m_model; }
    // The widget while it lives.
    PlazaPortalsView* view() const;

private:
    std::unique_ptr<PlazaPortalsModel> m_model;
    QPointer<PlazaPortalsView> m_view;
};

// The builder of the support board's Portals tab.
PlazaPortalsPaneBuilder plazaPortalsPaneBuilder();
