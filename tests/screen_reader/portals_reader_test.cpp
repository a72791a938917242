// The client portals (the support board's Portals tab) as a screen reader outside the process
// reads them.
#include "reader_fixture.h"

#include "design/dialogs.h"
#include "portals/portals_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

class PortalsRead : public ScreenReaderTest {
protected:
    // The Portals place, the first portal (Cedar Roofing Co., which the user may write) shown.
    PlazaPortalsView* openPortals() {
        if (!client.openPlaceFromPalette(QStringLiteral("Portals"))) return nullptr;
        PlazaPortalsView* pane = nullptr;
        PlazaShippedClient::waitFor([&] {
            pane = client.shown<PlazaPortalsView>();
            auto* log = pane ? pane->findChild<QAbstractButton*>(QStringLiteral("log-work")) : nullptr;
            // Its dashboard too, whose read would otherwise take a fault meant for the client's.
            auto* chart = pane ? pane->findChild<QWidget*>(QStringLiteral("chart:sessions")) : nullptr;
            return log && log->isVisible() && log->isEnabled() && chart && chart->isVisible();
        });
        return pane;
    }
    int requests(const QByteArray& method, const QByteArray& target) {
        int n = 0;
        for (const auto& r : client.server.requests())
            if (r.method == method && r.target == target) ++n;
        return n;
    }
};

// A work entry whose answer was lost, and the read of the client that starts at once failed too:
// the work card's banner is read from outside as an alert with the held notice for its name and
// its "Try again" inside it, a push button with its description; pressed through the reader, it
// reads the client again, which finds the entry and takes the banner away.
TEST_F(PortalsRead, TheUnclearWorkBannerAndItsTryAgainAreReadAndPressedFromOutside) {
    PlazaPortalsView* pane = openPortals();
    ASSERT_TRUE(pane);
    const QByteArray work = "/api/portal-admin/accounts/pa1/work";
    client.server.loseReplies("POST", work, PlazaLostReply::badGateway);
    client.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Try again shortly.")), "GET", "/api/portal-admin/accounts/pa1");
    pane->findChild<QAbstractButton*>(QStringLiteral("log-work"))->click();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return pane->openSheet() != nullptr; }));
    auto* title = qobject_cast<QLineEdit*>(pane->openSheet()->focusWidget());
    ASSERT_TRUE(title);
    QTest::keyClicks(title, QStringLiteral("Moved the booking button"));
    QTest::keyClick(title, Qt::Key_Return);
    QAbstractButton* add = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        add = nullptr;
        if (PlazaDialog* confirm = pane->openConfirmation())
            for (auto* b : confirm->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->text() == QLatin1String("Add work log")) add = b;
        return add != nullptr;
    }));
    add->click();
    QWidget* banner = nullptr;
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        banner = pane->findChild<QWidget*>(QStringLiteral("work-unclear"));
        return banner && banner->isVisible() && requests("GET", "/api/portal-admin/accounts/pa1") >= 1;
    }));
    QString notice;
    for (auto* label : banner->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty()) notice = label->text();
    ASSERT_FALSE(notice.isEmpty());

    // The banner, read from outside: an alert by its notice, its button inside it.
    ASSERT_TRUE(readUntil([&](const PlazaReadElement& t) {
        const PlazaReadElement* alert = t.named(notice);
        const PlazaReadElement* again = alert ? alert->named(QStringLiteral("Try again")) : nullptr;
        return again && again->has("sensitive");
    })) << lastTree();
    const PlazaReadElement* alert = tree.named(notice);
    EXPECT_EQ(alert->role.toStdString(), "alert");
    const PlazaReadElement* again = alert->named(QStringLiteral("Try again"));
    EXPECT_EQ(again->role.toStdString(), "push button");
    EXPECT_EQ(again->description.toStdString(), "Reloads this client to see whether it was saved");
    EXPECT_TRUE(again->has("showing") && again->has("focusable")) << lastTree();
    EXPECT_TRUE(again->actions.contains(QStringLiteral("Press"))) << again->actions.join(", ").toStdString();
    // It sits in the work log card, below the card's heading.
    const PlazaReadElement* heading = tree.named(QStringLiteral("Work log"), QStringLiteral("heading"));
    ASSERT_TRUE(heading) << lastTree();
    EXPECT_GT(alert->bounds.top(), heading->bounds.top());

    // Pressed through the reader: the client is read again, the entry is found (once at the
    // service) and the banner goes, from the tree too.
    const int reads = requests("GET", "/api/portal-admin/accounts/pa1");
    ASSERT_TRUE(reader.actWithin(notice, QStringLiteral("Try again"), QStringLiteral("push button"), QStringLiteral("Press")))
        << reader.error().toStdString();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] {
        return requests("GET", "/api/portal-admin/accounts/pa1") > reads && !pane->findChild<QWidget*>(QStringLiteral("work-unclear"));
    }));
    EXPECT_TRUE(readUntil([&](const PlazaReadElement& t) {
        return !t.named(notice) && t.named(QStringLiteral("Work logged.")) && t.named(QStringLiteral("Moved the booking button"));
    })) << lastTree();
    EXPECT_EQ(requests("POST", work), 1);
}

}  // namespace
