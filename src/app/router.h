// The screen router: builds the feature screen of the current destination into the main
// area of the workspace, publishes the screen environment (section, section selection,
// chat-creation request, hand-off to the assistant) and gives screens the small actions
// through which they move the user or take a text another part of the client left them.
#pragma once

#include "screenkit/navigation.h"
#include "app/screen_builders.h"
#include "screenkit/screen_registry.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class PlazaAPI;
class PlazaUrlOpener;

// Which of the router's three builders handles a screen.
enum class PlazaBuilderGroup { home, crm, tool };

namespace PlazaRouting {
PlazaBuilderGroup group(PlazaScreen screen);
// The feature view, its identity and its arguments for a destination. A page is rebuilt
// exactly when the route's `identity` changes.
PlazaRoute route(const PlazaDestination& destination, qint64 openCount, qint64 chatGeneration);
// The Calls page's tab: "Calls", "Texts" or "Voicemail" by exact match, else "Calls".
QString callsTab(const PlazaDestination& destination);
// The document kind's page title ("Worksheets", "Invoices", "Work orders", "Cancellations")
// of a page, or none.
std::optional<QString> documentKindPage(const std::optional<QString>& page);
// Chat may mark rooms read only while the client is the active application with a visible
// key window.
bool mayMarkRead(bool applicationActive, const QWidget* keyWindow);
}  // namespace PlazaRouting

// The host of the main area's page: follows the navigation state and rebuilds the page
// when its route's identity changes. Section changes within one page reach it through the
// environment instead.
class PlazaScreenHost : public QWidget {
    Q_OBJECT
public:
    // Builds the page of a route.
    using PageFactory = std::function<QWidget*(const PlazaRoute& route)>;

    PlazaScreenHost(PlazaNavigation& navigation, PageFactory factory, QWidget* parent = nullptr);

    // The root view shows only destinations its access allows; with a gate the host builds
    // nothing for a refused destination.
    void setGate(std::function<bool(const PlazaDestination&)> gate);

    const PlazaRoute& currentRoute() const { return m_route; }
    QWidget* currentPage() const { return m_page; }
    PlazaScreenEnvironment& environment() { return m_environment; }
    const PlazaRouterActions& actions() const { return m_actions; }

    // Brings the page in line with the navigation state (called on every change).
    void refresh();

signals:
    // A new page was built (or the last one removed): the room it states may differ.
    void pageChanged();

protected:
    void setFactory(PageFactory factory) { m_factory = std::move(factory); }
    PlazaNavigation& m_navigation;

private:
    void focusPage(QWidget* page);

    PageFactory m_factory;
    PlazaScreenEnvironment m_environment;
    PlazaRouterActions m_actions;
    std::function<bool(const PlazaDestination&)> m_gate;
    PlazaRoute m_route;
    bool m_hasPage = false;
    QPointer<QWidget> m_page;
};

// The main area's screen: the host with the client's screen registry, each screen given the
// services of the composition root.
class NativePlazaScreen : public PlazaScreenHost {
    Q_OBJECT
public:
    NativePlazaScreen(PlazaScreenServices services, PlazaNavigation& navigation, PlazaScreenRegistry registry,
                      QWidget* parent = nullptr);
    // The standard registry with the shell's own screens and no other services.
    NativePlazaScreen(PlazaAPI& api, PlazaNavigation& navigation, std::function<void()> signedOut,
                      QWidget* parent = nullptr);

    // The screens' descriptor rows; a replaced builder is used for the next page built.
    PlazaScreenRegistry& registry() { return m_registry; }
    // Where the overview placeholder opens the service (default: the desktop's handler).
    void setUrlOpener(PlazaUrlOpener* opener) { m_services.urlOpener = opener; }
    const PlazaScreenServices& services() const { return m_services; }

private:
    PlazaScreenServices m_services;
    PlazaScreenRegistry m_registry;
};
