// A feature screen's test bench: the loopback service with a signed-in client, the navigation
// state, a signed-out counter, the router's environment and actions, and the screen registry
// with the builder under test. A screen test is then a few lines:
//
//     PlazaScreenHarness h;
//     h.client.signInSandbox("u-1");                 // or h.client.server.route(...)
//     registerChatScreen(h.registry);
//     QWidget* page = h.build(PlazaScreenView::chat, PlazaDestination(PlazaScreen::chat));
//     ...
//     EXPECT_EQ(h.signedOut, 0);
#pragma once

#include "screenkit/navigation.h"
#include "screenkit/screen_registry.h"
#include "support/test_api.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class PlazaHuddleEngine;

struct PlazaScreenHarness {
    PlazaTestClient client;
    PlazaNavigation navigation;
    PlazaScreenEnvironment environment{&navigation};
    PlazaRouterActions actions{navigation};
    PlazaScreenRegistry registry = PlazaScreenRegistry::standard();
    // Calls of the signed-out handler every request gets.
    int signedOut = 0;
    // Extra services for the screen (huddle engine, seams); api and signedOut are filled.
    PlazaScreenServices services;

    PlazaScreenHarness();
    ~PlazaScreenHarness();

    std::function<void()> signedOutHandler() {
        return [this] { ++signedOut; };
    }
    // The request the router would make for a route.
    PlazaScreenRequest request(const PlazaRoute& route);
    // A route of `view` for a destination: its resolved section, and the view's title.
    PlazaRoute route(PlazaScreenView view, const PlazaDestination& destination) const;
    // Opens the destination and builds the view as the router would; the page is owned by
    // the harness (deleted with it) and shown.
    QWidget* build(PlazaScreenView view, const PlazaDestination& destination);
    QWidget* build(const PlazaRoute& route);

    // Waits (running the event loop) until `condition` holds; false after the timeout.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

private:
    std::unique_ptr<QWidget> m_host;
};
