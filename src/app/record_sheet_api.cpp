// The record sheet's constructor over the API client, kept apart so the sheet's logic links
// without the transport.
#include "app/record_sheet.h"

#include "api/plaza_api.h"
#include "api/rir360.h"

namespace {
// A plain coroutine (not a capturing lambda), so its state lives in its own frame.
QCoro::Task<PlazaRIR360Meta> fetchMeta(QPointer<PlazaAPI> api) {
    if (!api) throw PlazaCancelled();
    co_return co_await rir360Meta(*api);
}
}  // namespace

NativeRecordSheet::NativeRecordSheet(PlazaAPI& api, PlazaOpenRecord record, PlazaNavigation& navigation,
                                     std::function<void()> signedOut, Pages pages, QWidget* parent)
    : NativeRecordSheet(
          [guard = QPointer<PlazaAPI>(&api)] { return fetchMeta(guard); },
          std::move(record), navigation, std::move(signedOut), &api, std::move(pages), parent) {}

