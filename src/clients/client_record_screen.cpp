#include "clients/client_record_screen.h"

#include "clients/client_record_view.h"
#include "clients/scans/market_scan_view.h"
#include "records/rir360.h"
#include "screenkit/screen_registry.h"

#include <QPointer>

namespace {

QCoro::Task<void> reportChange(QPointer<PlazaRecordSheetModel> sheet, QString id) {
    if (sheet) sheet->clientChanged(id);
    co_return;
}

}  // namespace

// The full record opened from the record sheet: its changes refresh the boards through the
// sheet; archiving closes the sheet; the work plan and documents open through the sheet.
void registerClientRecordScreen(PlazaScreenRegistry& registry) {
    registry.setClientRecordPage([](const PlazaRecordPageRequest& request) -> QWidget* {
        const auto& full = request.model.full();
        if (!full) return nullptr;
        PlazaClientRecordModel::Inputs inputs;
        inputs.clientID = full->clientID();
        if (const PlazaRIR360Meta* meta = request.model.meta())
            inputs.meta = std::make_shared<const PlazaRIR360Meta>(*meta);
        QPointer<PlazaRecordSheetModel> sheet(&request.model);
        const QString id = inputs.clientID;
        inputs.onChanged = [sheet, id] { return reportChange(sheet, id); };
        inputs.onArchived = [sheet, id] {
            if (sheet) sheet->clientArchived(id);
        };
        inputs.openWorkPlan = [sheet] {
            if (sheet) sheet->openWorkPlan();
        };
        inputs.openDocuments = [sheet] {
            if (sheet) sheet->openDocuments();
        };
        inputs.signedOut = request.signedOut;
        auto* view = new NativeClientDetailView(request.api, std::move(inputs), request.files, request.clipboard);
        // A meta that arrives after the page was built goes to this page, which keeps what is
        // typed, any open sheet and its guards.
        QObject::connect(&request.model, &PlazaRecordSheetModel::metaChanged, &view->model(), [sheet, m = &view->model()] {
            if (sheet && sheet->meta()) m->setMeta(std::make_shared<const PlazaRIR360Meta>(*sheet->meta()));
        });
        return view;
    });
    registry.setBuilder(PlazaScreenView::marketScan, [](const PlazaScreenRequest& request) -> QWidget* {
        const PlazaRouterActions* actions = &request.actions;
        NativeMarketScanView::Actions a;
        a.openChat = [actions] { actions->openChat(); };
        a.openSupport = [actions] { actions->openSupportWork(); };
        a.openWorkPlan = [actions] { actions->openWorkPlan(); };
        a.signedOut = request.signedOut;
        return new NativeMarketScanView(request.api, std::move(a), request.clipboard);
    });
}
