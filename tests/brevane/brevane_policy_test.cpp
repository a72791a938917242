/*
 * Checks how the Brevane addresses are derived from a host and a start page, how the sign-in code
 * is put into the workspace address, and whether a navigation loads inside, opens outside or is
 * refused. The decision tests are tables with one call per row. Link clicks are judged against the
 * host of the shared addresses, new windows by their address alone. No web view or network takes
 * part.
 */
#include "brevane/brevane_policy.h"

#include <gtest/gtest.h>

namespace {

const BrevaneAddresses addresses =
    BrevaneAddresses::from(QStringLiteral("brevane.example"), QUrl(QStringLiteral("https://brevane.example/")));

TEST(BrevaneAddresses, WorkspaceSitsNextToTheStartPage) {
    EXPECT_EQ(addresses.home, QUrl(QStringLiteral("https://brevane.example/")));
    EXPECT_EQ(addresses.workspace, QUrl(QStringLiteral("https://brevane.example/workspace")));
    EXPECT_EQ(addresses.host, QStringLiteral("brevane.example"));

    // The workspace keeps the port and folder of the start page: /brevane/ on port 8443 gives
    // /brevane/workspace, not /workspace at the root.
    const auto sandbox =
        BrevaneAddresses::from(QStringLiteral("127.0.0.1"), QUrl(QStringLiteral("https://127.0.0.1:8443/brevane/")));
    EXPECT_EQ(sandbox.workspace, QUrl(QStringLiteral("https://127.0.0.1:8443/brevane/workspace")));
    // QUrl reports hosts in lower case, so the stored host must be lower case too for the two to
    // compare equal.
    EXPECT_EQ(BrevaneAddresses::from(QStringLiteral("Brevane.Example"), addresses.home).host,
              QStringLiteral("brevane.example"));

    // The configured values are not spelled out here, only how they must relate. If the host
    // differed from that of the start page, clicks on the start page's own links would leave the
    // web view.
    const auto configured = BrevaneAddresses::configured();
    EXPECT_TRUE(configured.home.isValid());
    EXPECT_EQ(configured.home.scheme(), QStringLiteral("https"));
    EXPECT_EQ(configured.home.host(), configured.host);
}

TEST(BrevaneSignedInURL, CarriesTheCodeAsTheOnlyQueryItem) {
    // Letters, digits, '-' and '_' need no escaping in a query, so the code must come out
    // unchanged even in the fully encoded form.
    const QString code = QStringLiteral("abcDEF0123456789_-abcDEF0123456789");
    EXPECT_EQ(brevaneSignedInURL(addresses.workspace, code).toString(QUrl::FullyEncoded),
              QStringLiteral("https://brevane.example/workspace?plaza_code=") + code);

    // Any query of the workspace address is replaced, the fragment kept out of the way.
    const QUrl withQuery(QStringLiteral("https://brevane.example/workspace?from=menu&plaza_code=old"));
    // The old plaza_code has to go along with from=menu, or the address would carry two values
    // under one name.
    EXPECT_EQ(brevaneSignedInURL(withQuery, code).query(QUrl::FullyEncoded), QStringLiteral("plaza_code=") + code);
}

TEST(BrevaneNavigationPolicy, DecidesLinkClicksByHostAndScheme) {
    struct Case {
        const char* url;
        // The host only matters for clicks: a click to another https host opens outside, while
        // accounts.other.test loads inside because its row is not a click.
        bool linkClick;
        BrevaneNavigation expected;
    };
    const Case cases[] = {
        // Links on the Brevane host stay inside, whatever the path or port.
        {"https://brevane.example/projects/1", true, BrevaneNavigation::load},
        {"https://BREVANE.example/x", true, BrevaneNavigation::load},
        {"https://brevane.example:8443/x", true, BrevaneNavigation::load},
        {"http://brevane.example/x", true, BrevaneNavigation::load},
        // Other hosts, subdomains and look-alikes go to the browser.
        {"https://www.brevane.example/", true, BrevaneNavigation::openOutside},
        {"https://brevane.example.evil.test/", true, BrevaneNavigation::openOutside},
        {"https://brevane.example@evil.test/", true, BrevaneNavigation::openOutside},
        {"https://plaza.example/api", true, BrevaneNavigation::openOutside},
        // Links without a host go to their handler, when it is one that may open.
        {"mailto:team@brevane.example", true, BrevaneNavigation::openOutside},
        {"tel:+15551234567", true, BrevaneNavigation::openOutside},
        // Everything else is refused, on the Brevane host too.
        {"file:///etc/passwd", true, BrevaneNavigation::refuse},
        {"file://brevane.example/etc/passwd", true, BrevaneNavigation::refuse},
        {"javascript:alert(1)", true, BrevaneNavigation::refuse},
        {"ssh://brevane.example", true, BrevaneNavigation::refuse},
        {"quill-plaza://auth?code=x", true, BrevaneNavigation::refuse},
        {"data:text/html,hello", true, BrevaneNavigation::refuse},
        // Navigations that are not link clicks stay in the web view.
        {"https://accounts.other.test/login", false, BrevaneNavigation::load},
        {"https://brevane.example/x", false, BrevaneNavigation::load},
        // A request without an address is let through.
        {"", true, BrevaneNavigation::load},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(brevaneNavigationDecision(QUrl(QString::fromUtf8(c.url)), c.linkClick, addresses.host), c.expected)
            << c.url << (c.linkClick ? " (link)" : " (other)");
    }
}

TEST(BrevaneNavigationPolicy, NewWindowsNeverOpenInside) {
    struct Case {
        const char* url;
        BrevaneNavigation expected;
    };
    // The function takes no host, so even a Brevane address opens outside. An empty address is
    // refused here, although the link decision lets it load.
    const Case cases[] = {
        {"https://brevane.example/help", BrevaneNavigation::openOutside},
        {"https://other.test/", BrevaneNavigation::openOutside},
        {"mailto:a@b.test", BrevaneNavigation::openOutside},
        {"file:///home", BrevaneNavigation::refuse},
        {"custom-app://open", BrevaneNavigation::refuse},
        {"about:blank", BrevaneNavigation::refuse},
        {"", BrevaneNavigation::refuse},
    };
    for (const Case& c : cases)
        EXPECT_EQ(brevaneNewWindowDecision(QUrl(QString::fromUtf8(c.url))), c.expected) << c.url;
}

}  // namespace
