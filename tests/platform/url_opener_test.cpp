#include "platform/url_opener.h"

#include <gtest/gtest.h>

TEST(DesktopUrlOpener, OpensOnlyWebMailPhoneLocalFileAndPasswordManagerLinks) {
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
        {"onepassword://view-item?a=acct&v=vault&i=item", true},
        {"onepassword:open/i?a=1", true},
        {"onepassword2://view-item", false},
        {"1password://view-item", false},
        {"op://vault/item/field", false},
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

TEST(DesktopUrlOpener, MailLinksCannotAttachFiles) {
    const struct {
        const char* url;
        const char* sent;
    } cases[] = {
        {"mailto:ada@example.com?subject=Hi&attach=/home/ada/.ssh/id_rsa", "mailto:ada@example.com?subject=Hi"},
        {"mailto:ada@example.com?attachment=file:///etc/passwd&body=x", "mailto:ada@example.com?body=x"},
        {"mailto:ada@example.com?ATTACH=a&%61ttachment=b&Attachments=c", "mailto:ada@example.com"},
        {"mailto:ada@example.com?subject=attach%3Dno", "mailto:ada@example.com?subject=attach%3Dno"},
        {"mailto:ada@example.com", "mailto:ada@example.com"},
        {"https://example.com/?attach=x", "https://example.com/?attach=x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlazaDesktopUrlOpener::withoutAttachments(QUrl(QString::fromUtf8(c.url))).toString(QUrl::FullyEncoded),
                  QString::fromUtf8(c.sent))
            << c.url;
}
