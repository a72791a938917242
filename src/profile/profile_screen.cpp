#include "profile/profile_screen.h"

#include "profile/product_boards_view.h"
#include "profile/profile_view.h"
#include "screenkit/screen_registry.h"

#include <QPointer>

namespace {

PlazaSupportClient supportClient(const PlazaRecordClient& c) {
    PlazaSupportClient out;
    out.key = c.key;
    out.name = c.name;
    out.writable = true;
    out.item_id = c.item_id;
    return out;
}

}  // namespace

// The profile of a record opened anywhere in the workspace: its siblings step through the list
// it was opened from, "Open full CRM record" swaps in the full record, Close and Escape close
// the sheet.
void registerCustomerProfileScreen(PlazaScreenRegistry& registry) {
    registry.setProfilePage([](const PlazaRecordPageRequest& request) -> QWidget* {
        PlazaCustomerProfileModel::Inputs inputs;
        inputs.client = supportClient(request.model.client());
        for (const auto& s : request.model.siblings()) inputs.siblings << supportClient(s);
        QPointer<PlazaRecordSheetModel> sheet(&request.model);
        inputs.openFullRecord = [sheet](const PlazaSupportClient& c) {
            if (sheet) sheet->openFullRecord(PlazaRecordClient{c.key, c.name, c.writable, c.item_id});
        };
        inputs.signedOut = request.signedOut;
        auto* view = new NativeCustomerProfileView(request.api, std::move(inputs), request.files, request.clipboard, [sheet] {
            if (sheet) sheet->close();
        });
        // What the sheet saves shows on the boards behind it.
        QObject::connect(&view->model(), &PlazaCustomerProfileModel::recordSaved, view, [sheet](const QString& key) {
            if (sheet) sheet->clientChanged(key);
        });
        return view;
    });
}

// The support screen's product boards: the section picks the Maintenance board or All clients.
void registerProductBoardsScreen(PlazaScreenRegistry& registry) {
    registry.setBuilder(PlazaScreenView::productBoards, [](const PlazaScreenRequest& request) -> QWidget* {
        const PlazaRouterActions* actions = &request.actions;
        auto* view = new NativeProductBoardsView(request.api, [actions] { actions->openAgent(); }, request.signedOut, request.files,
                                                 request.clipboard);
        PlazaProductBoardsModel* model = &view->model();
        PlazaScreenEnvironment* environment = &request.environment;
        model->setSection(environment->section());
        QObject::connect(environment, &PlazaScreenEnvironment::sectionChanged, view,
                         [model, environment] { model->setSection(environment->section()); });
        return view;
    });
}
