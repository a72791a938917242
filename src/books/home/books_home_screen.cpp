/*
 * Registers the builder that makes a bookkeeping page for a screen request, hands it the request's
 * services and keeps its section in step with the screen environment.
 */
#include "books/home/books_home_screen.h"

#include "books/home/books_home_view.h"
#include "money/money_views.h"
#include "screenkit/screen_registry.h"

void registerBooksHomeScreen(PlazaScreenRegistry& registry, PlazaBooksDeskFactory desk) {
    registry.setBuilder(PlazaScreenView::booksHome, [desk](const PlazaScreenRequest& request) -> QWidget* {
        NativeBooksHome::DeskBuilder deskBuilder;
        // The request's services outlive the page (the router's and the application's).
        if (desk) deskBuilder = [desk, request](QWidget* parent) { return desk(request, parent); };
        auto* view = new NativeBooksHome(request.api, request.signedOut, std::move(deskBuilder), request.urlOpener, request.clock);
        PlazaScreenEnvironment* environment = &request.environment;
        // Set by hand once, because sectionChanged reports later changes only; the view is the
        // connection's context, so the connection ends with it.
        view->setSection(environment->section());
        QObject::connect(environment, &PlazaScreenEnvironment::sectionChanged, view,
                         [view, environment] { view->setSection(environment->section()); });
        return view;
    });
}
