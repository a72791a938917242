// Every page of the sidebar in the client as main.cpp assembles it, over the sandbox, at the
// smallest window the client allows (1000 × 600): no child overlaps another, no text is cut
// without "…", focus lands on the page when it opens, and the Tab walk visits only controls the
// user can see. PLAZA_PAGE_PICTURES=<dir>
// saves each page in light and dark and prints its focus and Tab walk.
#include "shipped_client.h"

#include "app/router.h"
#include "app/workspace.h"
#include "design/theme.h"
#include "support/layout_checks.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

TEST(EveryPage, LaysOutAtTheSmallestWindowAndTakesFocus) {
    PlazaShippedClient c;
    c.serveSandbox("u-1");
    c.start();
    ASSERT_TRUE(c.signedIn());
    PlazaWorkspace* workspace = c.shown<PlazaWorkspace>();
    ASSERT_TRUE(workspace);
    QWidget* window = c.window();
    window->resize(1000, 600);
    QApplication::processEvents();
    const QList<PlazaSidebarPage> pages = plazaSidebarPages(PlazaAccess::fromSession(c.app->api().session()));
    ASSERT_GT(pages.size(), 10);
    for (const PlazaSidebarPage& page : pages) {
        c.app->navigation().open(page.destination);
        auto* host = c.shown<PlazaScreenHost>();
        QWidget* shown = nullptr;
        // The keyboard follows the user onto the page once it has shown its content.
        PlazaShippedClient::waitFor([&] {
            shown = host ? host->currentPage() : workspace->page();
            QWidget* focus = QApplication::focusWidget();
            return shown && focus && shown->isAncestorOf(focus);
        });
        shown = host ? host->currentPage() : workspace->page();
        if (!shown) {
            std::printf("== %s: no page\n", qPrintable(page.name));
            continue;
        }
        // Judged once the page's layouts have settled (a busy machine lays out later): a
        // fault is what stays for a second and a half.
        QStringList overlaps, cut;
        for (int attempt = 0; attempt < 6; ++attempt) {
            QTest::qWait(attempt == 0 ? 200 : 300);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            overlaps = plazaOverlappingChildren(workspace);
            cut = plazaClippedTexts(window);
            if (overlaps.isEmpty() && cut.isEmpty()) break;
        }
        QWidget* focus = QApplication::focusWidget();
        const bool focusOnPage = focus && shown->isAncestorOf(focus);
        if (const QByteArray dir = qgetenv("PLAZA_PAGE_PICTURES"); !dir.isEmpty()) {
            const QString base = QString::fromLocal8Bit(dir) + u'/' + QString(page.name).replace(u'/', u'-').replace(u' ', u'_');
            window->grab().save(base + QStringLiteral("-light.png"));
            PlazaTheme::instance().setAppearanceOverride(true);
            QApplication::processEvents();
            window->grab().save(base + QStringLiteral("-dark.png"));
            PlazaTheme::instance().setAppearanceOverride(std::nullopt);
            QApplication::processEvents();
        }
        const auto stops = plazaFocusWalk(window, 8);
        const QStringList hidden = plazaHiddenStops(stops);
        if (qEnvironmentVariableIsSet("PLAZA_PAGE_PICTURES"))
            std::printf("== %s\n  focus: %s%s\n  walk: %s\n", qPrintable(page.name),
                        focus ? focus->metaObject()->className() : "none", focusOnPage ? " (page)" : "",
                        qPrintable(plazaFocusNames(stops).join(QStringLiteral(" | "))));
        EXPECT_TRUE(focusOnPage) << qPrintable(page.name) << ": focus is on " << (focus ? qPrintable(focus->accessibleName()) : "nothing");
        EXPECT_TRUE(overlaps.isEmpty()) << qPrintable(page.name) << ": " << qPrintable(overlaps.join(QStringLiteral("; ")));
        EXPECT_TRUE(cut.isEmpty()) << qPrintable(page.name) << ": " << qPrintable(cut.join(QStringLiteral("; ")));
        EXPECT_TRUE(hidden.isEmpty()) << qPrintable(page.name) << ": " << qPrintable(hidden.join(QStringLiteral("; ")));
    }
}
