#include "app/screen_builders.h"

#include "api/plaza_api.h"
#include "app/brevane_loader.h"
#include "app/placeholder_screen.h"
#include "platform/url_opener.h"
#include "platform/platform.h"

#include <QDesktopServices>
#include "plaza_config.h"

QList<PlazaHostedWebsite> PlazaHostedWebsites::parse(const QStringList& rows) {
    QList<PlazaHostedWebsite> out;
    for (const QString& row : rows) {
        const QStringList parts = row.split(QLatin1Char('|'));
        if (parts.size() != 3) continue;
        PlazaHostedWebsite site{parts[0].trimmed(), parts[1].trimmed(), parts[2].trimmed()};
        if (site.name.isEmpty() || site.host.isEmpty()) continue;
        if (site.editorHost.isEmpty()) site.editorHost = site.host;
        out.push_back(site);
    }
    return out;
}

QList<PlazaHostedWebsite> PlazaHostedWebsites::configured() {
    return parse(QString::fromUtf8(PlazaConfig::hostedWebsites).split(QLatin1Char(','), Qt::SkipEmptyParts));
}

QWidget* PlazaScreenBuilders::placeholder(const PlazaScreenRequest& request) {
    return new PlazaPlaceholderScreen(request.route.title);
}

PlazaScreenBuilders PlazaScreenBuilders::standard() {
    PlazaScreenBuilders table;
    // A view's screen library replaces its placeholder entry here.
    table.set(PlazaScreenView::chat, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::agent, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::mail, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::crmBoards, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::productBoards, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::workPlan, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::calls, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::marketScan, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::documents, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::paymentsDesk, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::moneyHome, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::brevane, [](const PlazaScreenRequest& request) -> QWidget* {
        static PlazaDesktopUrlOpener desktop;
        return loadBrevaneScreen(request.api, request.urlOpener ? *request.urlOpener : desktop);
    });
    table.set(PlazaScreenView::ownerDesk, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::booksHome, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::companyHome, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::companyAdmin, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::supportBoard, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::schedule, &PlazaScreenBuilders::placeholder);
    table.set(PlazaScreenView::overview, [](const PlazaScreenRequest& request) -> QWidget* {
        const QUrl home = request.api.endpoint().homeURL;
        PlazaUrlOpener* opener = request.urlOpener;
        return new NativeOverviewPlaceholder([home, opener] {
            // Only the browser opens; the client stays on the overview.
            if (opener) opener->open(home);
            else QDesktopServices::openUrl(home);
        });
    });
    return table;
}

QWidget* PlazaScreenBuilders::build(const PlazaScreenRequest& request) const {
    const auto it = m_builders.constFind(request.route.view);
    QWidget* page = it != m_builders.constEnd() && *it ? (*it)(request) : nullptr;
    return page ? page : placeholder(request);
}
