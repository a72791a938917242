#include "crm_boards/crm_boards_screen.h"

#include "crm_boards/crm_boards_view.h"
#include "screenkit/screen_registry.h"

// The section names the board; a double-click opens the record sheet with the card's column
// as siblings; a change saved in the record sheet reloads the list.
void registerCRMBoardsScreen(PlazaScreenRegistry& registry) {
    registry.setBuilder(PlazaScreenView::crmBoards, [](const PlazaScreenRequest& request) -> QWidget* {
        const PlazaRouterActions* actions = &request.actions;
        auto* view = new NativeCRMBoardsView(
            request.api,
            [actions](const PlazaRIR360Row& row, const QList<PlazaRIR360Row>& siblings) {
                actions->openBoardRow(row, siblings);
            },
            request.signedOut, request.urlOpener);
        PlazaCRMBoardsModel* model = &view->model();
        PlazaScreenEnvironment* environment = &request.environment;
        model->setSection(environment->section());
        QObject::connect(environment, &PlazaScreenEnvironment::sectionChanged, view,
                         [model, environment] { model->setSection(environment->section()); });
        QObject::connect(&request.navigation, &PlazaNavigation::recordChanged, view, [model] { model->refresh(); });
        return view;
    });
}
