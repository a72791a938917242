#include "platform/url_opener.h"

#include <gtest/gtest.h>

TEST(DesktopUrlOpener, OpensOnlyWebMailPhoneAndLocalFileLinks) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://meet.google.com/abc-defg-hij", true},
        {"http://example.com/", true},
        {"mailto:ada@example.com", true},
        {"tel:+15551234567", true},
        {"sms:+15551234567", true},
        {"file:///home/ada/Downloads", true},
        {"https:///no-host", false},
        {"javascript:alert(1)", false},
        {"quill-plaza://auth?code=x", false},
        {"smb://server/share", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlazaDesktopUrlOpener::isAllowed(QUrl(QString::fromUtf8(c.url))), c.allowed) << c.url;
    PlazaDesktopUrlOpener opener;
    EXPECT_FALSE(opener.open(QUrl(QStringLiteral("javascript:alert(1)"))));
}
