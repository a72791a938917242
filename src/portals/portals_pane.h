// The client portal pane the support board shows on its Portals tab: the model and its widget
// in one, built through the builder the composition root hands to the board.
#pragma once

#include "screenkit/portals_pane.h"

#include <QWidget>

class PlazaAPI;
class PlazaPortalsModel;
class PlazaPortalsView;
class PlazaUrlOpener;
class PlazaClipboard;

// The pane is its own widget: deleting either deletes both. It loads the portal list when it
// is first shown.
class NativeSupportPortalsPane : public QWidget, public PlazaPortalsPane {
    Q_OBJECT
public:
    NativeSupportPortalsPane(PlazaAPI& api, std::function<void()> signedOut, PlazaUrlOpener* opener, PlazaClipboard* clipboard,
                             QWidget* parent = nullptr);
    ~NativeSupportPortalsPane() override;

    QWidget* widget() override { return this; }
    void setBoardAccess(const QStringList& writableClientIDs, bool isAdmin) override;

    PlazaPortalsModel& model() const { return *m_model; }
    PlazaPortalsView& view() const { return *m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    PlazaPortalsModel* m_model;
    PlazaPortalsView* m_view;
    bool m_loaded = false;
};

// The builder of the support board's Portals tab.
PlazaPortalsPaneBuilder plazaPortalsPaneBuilder();
