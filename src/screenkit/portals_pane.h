// The Portals tab of the support board hosts a pane that another screen library builds; the
// composition root hands the board a builder for it, so neither library links the other.
#pragma once

#include <QStringList>
#include <functional>

class QWidget;
struct PlazaScreenRequest;

class PlazaPortalsPane {
public:
    virtual ~PlazaPortalsPane() = default;
    // The pane's widget (parented to the board's tab; the board never deletes it by hand).
    virtual QWidget* widget() = 0;
    // Called whenever the board's data arrives: the clients the user may write, and whether the
    // user administers the board. The pane updates in place (no reload of its own for this).
    virtual void setBoardAccess(const QStringList& writableClientIDs, bool isAdmin) = 0;
};

// Builds the pane for one board page; empty builder: the tab shows a placeholder.
using PlazaPortalsPaneBuilder = std::function<PlazaPortalsPane*(const PlazaScreenRequest& request, QWidget* parent)>;
