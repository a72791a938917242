/*
 * Builds a screen through the registry and shows it inside a host widget that owns it. Building
 * from a destination first updates the navigation and the environment's section, then makes the
 * route and hands its request to the registry. Building from a route leaves both as they are.
 */
#include "support/screen_harness.h"

#include <QTest>
#include <QVBoxLayout>

PlazaScreenHarness::PlazaScreenHarness() : m_host(std::make_unique<QWidget>()) {
    new QVBoxLayout(m_host.get());
    m_host->resize(1100, 720);
}

PlazaScreenHarness::~PlazaScreenHarness() = default;

PlazaScreenRequest PlazaScreenHarness::request(const PlazaRoute& route) {
    // Works on a copy, so the test's own `services` keep their values while api and signedOut are
    // replaced for each request.
    PlazaScreenServices s = services;
    s.api = &client.api;
    s.signedOut = signedOutHandler();
    return s.request(navigation, environment, actions, route);
}

PlazaRoute PlazaScreenHarness::route(PlazaScreenView view, const PlazaDestination& destination) const {
    PlazaRoute r;
    r.view = view;
    r.section = destination.resolvedSection();
    r.identity = PlazaScreens::rawValue(destination.screen);
    if (const PlazaScreenDescriptor* row = registry.find(view)) r.title = row->title;
    return r;
}

QWidget* PlazaScreenHarness::build(PlazaScreenView view, const PlazaDestination& destination) {
    navigation.open(destination);
    environment.setSection(destination.resolvedSection());
    return build(route(view, destination));
}

QWidget* PlazaScreenHarness::build(const PlazaRoute& route) {
    QWidget* page = registry.build(request(route));
    page->setParent(m_host.get());
    // Pages stay in the host's layout, so a second build adds its page below the first.
    m_host->layout()->addWidget(page);
    m_host->show();
    page->show();
    return page;
}

bool PlazaScreenHarness::waitFor(const std::function<bool()>& condition, int timeoutMs) {
    return QTest::qWaitFor(condition, timeoutMs);
}
