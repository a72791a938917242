/*
 * Checks which links may go out to the desktop, what is cut from a mail link first, and whether an
 * application is there to take a link. The first two tests run tables of addresses through static
 * functions and need no desktop set-up. The last one points the process's XDG variables at a
 * temporary folder, asks before and after an application is registered there, and then puts the
 * variables back.
 */
#include "platform/url_opener.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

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
    // open refuses by itself, so a caller that did not ask isAllowed first still gets false.
    EXPECT_FALSE(opener.open(QUrl(QStringLiteral("javascript:alert(1)"))));
}

// Item names are matched after percent-decoding and without regard to case, so %61ttachment and
// ATTACH both go, and when no item is left the question mark goes too. Only names count:
// subject=attach%3Dno stays, escape included. A web address keeps its attach item.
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

// A text message link goes to the application the desktop has set for it; with none set the
// opener says it went nowhere (so the screen can say so) instead of handing it on silently.
TEST(DesktopUrlOpener, ALinkNoApplicationTakesIsNotOpened) {
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty()) GTEST_SKIP() << "xdg-mime is not installed";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QStringList names{"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS",
                            "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"};
    // An unset variable is kept apart from an empty one: nullopt is unset again at the end, while
    // an empty value is put back as empty.
    QMap<QString, std::optional<QByteArray>> saved;
    for (const QString& n : names)
        saved[n] = qEnvironmentVariableIsSet(n.toLatin1()) ? std::optional<QByteArray>(qgetenv(n.toLatin1())) : std::nullopt;
    for (const char* d : {"cfg", "data/applications", "dirs/applications"}) QDir(home.path()).mkpath(QString::fromLatin1(d));
    qputenv("XDG_CONFIG_HOME", (home.path() + "/cfg").toUtf8());
    qputenv("XDG_CONFIG_DIRS", (home.path() + "/cfg").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_DATA_DIRS", (home.path() + "/dirs").toUtf8());
    // With these set, xdg-mime may follow the running desktop's own tools instead of the temporary
    // folders.
    for (const char* n : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) qunsetenv(n);

    EXPECT_FALSE(PlazaDesktopUrlOpener::hasHandler("sms"));
    PlazaDesktopUrlOpener opener;
    EXPECT_FALSE(opener.open(QUrl(QStringLiteral("sms:+15125550126"))));
    // https counts as handled even here, where nothing has been registered for it.
    EXPECT_TRUE(PlazaDesktopUrlOpener::hasHandler("https"));
    // An application set for text message links takes them.
    QFile list(home.path() + "/cfg/mimeapps.list");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\nx-scheme-handler/sms=texter.desktop\n");
    // Closing flushes the text to disk, where the lookup has to find it.
    list.close();
    QFile entry(home.path() + "/data/applications/texter.desktop");
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Texter\nExec=true %u\nMimeType=x-scheme-handler/sms;\n");
    entry.close();
    EXPECT_TRUE(PlazaDesktopUrlOpener::hasHandler("sms"));

    // The environment belongs to the whole process, so without this later tests would look in a
    // folder that is deleted when home goes out of scope.
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        if (it.value()) qputenv(it.key().toLatin1(), *it.value());
        else qunsetenv(it.key().toLatin1());
    }
}
