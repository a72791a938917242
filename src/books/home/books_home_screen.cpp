#include "books/home/books_home_screen.h"

#include "books/home/books_home_view.h"
#include "money/money_views.h"
#include "screenkit/screen_registry.h"

void registerBooksHomeScreen(PlazaScreenRegistry& registry, PlazaBooksDeskFactory desk) {
    registry.setBuilder(PlazaScreenView::booksHome, [desk](const PlazaScreenRequest& request) -> QWidget* {
        PlazaAPI* api = &request.api;
        const std::function<void()> signedOut = request.signedOut;
        PlazaClock* clock = request.clock;
        PlazaFileDialogs* files = request.files;
        NativeBooksHome::DeskBuilder deskBuilder;
        if (desk)
            deskBuilder = [desk, api, signedOut, clock, files](QWidget* parent) {
                return desk(PlazaBooksDeskRequest{*api, signedOut, clock, files}, parent);
            };
        auto* view = new NativeBooksHome(request.api, request.signedOut, std::move(deskBuilder), request.urlOpener, request.clock);
        PlazaScreenEnvironment* environment = &request.environment;
        view->setSection(environment->section());
        QObject::connect(environment, &PlazaScreenEnvironment::sectionChanged, view,
                         [view, environment] { view->setSection(environment->section()); });
        return view;
    });
}
