#include "brevane/brevane_screen.h"

#include "api/brevane.h"
#include "api/plaza_api.h"
#include "brevane/brevane_model.h"
#include "brevane/brevane_view.h"

QWidget* createBrevaneScreen(PlazaAPI& api, PlazaUrlOpener& urls, QWidget* parent) {
    const BrevaneAddresses addresses = BrevaneAddresses::configured();
    // The extra authorities are trusted for the service host; they count for Brevane only when
    // Brevane lives on that host (the local sandbox).
    QList<QSslCertificate> trusted;
    if (addresses.host == api.endpoint().homeURL.host(QUrl::FullyEncoded)) trusted = api.endpoint().extraCAs();
    auto* model = new BrevaneWorkspaceModel([&api]() { return brevaneHandoffCode(api); }, addresses);
    return new NativeBrevaneWebView(model, urls, trusted, parent);
}

// Entry point for the client, which loads this library when the screen first opens.
extern "C" Q_DECL_EXPORT QWidget* plaza_create_brevane_screen(PlazaAPI* api, PlazaUrlOpener* urls, QWidget* parent) {
    if (!api || !urls) return nullptr;
    return createBrevaneScreen(*api, *urls, parent);
}
