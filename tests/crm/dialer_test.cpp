// The dialer's links and where a call goes.
#include "crm/dialer.h"

#include "platform/app_opener.h"
#include "platform/fakes.h"

#include <gtest/gtest.h>

namespace {

TEST(Dialer, Digits) {
    EXPECT_EQ(NativeDialer::digits("+1 (512) 555-0126"), QStringLiteral("+15125550126"));
    EXPECT_EQ(NativeDialer::digits("ext. 12"), QStringLiteral("12"));
    // A plus sign is kept where it stands, not only at the front.
    EXPECT_EQ(NativeDialer::digits("5125550126 +"), QStringLiteral("5125550126+"));
    EXPECT_EQ(NativeDialer::digits("no phone"), QString());
    // The superscript two and the one-half sign are numbers in Unicode but not decimal digits, so
    // the filter is wider than 0 to 9.
    EXPECT_EQ(NativeDialer::digits(QStringLiteral("\u0661\u0662\u00B2\u00BD")), QStringLiteral("\u0661\u0662\u00B2\u00BD"));
}

TEST(Dialer, Links) {
    EXPECT_FALSE(NativeDialer::url("tel", "abc"));
    EXPECT_EQ(NativeDialer::url("sms", "+1 512 555 0126")->toString(), QStringLiteral("sms:+15125550126"));
    // A lone plus is enough to build a link, though hasNumber says there is nothing to dial. A
    // caller that needs a real number has to ask hasNumber.
    EXPECT_EQ(NativeDialer::url("tel", "+")->toString(), QStringLiteral("tel:+"));
    EXPECT_FALSE(NativeDialer::hasNumber("+"));
    EXPECT_TRUE(NativeDialer::hasNumber("+1"));

    const auto mail = NativeDialer::gmailURL(QStringLiteral(" \tada+crm@acme.example\u00A0"));
    ASSERT_TRUE(mail);
    // The plus in the address must become %2B, because a bare plus in a query is commonly read as
    // a space.
    EXPECT_EQ(mail->toString(QUrl::FullyEncoded), QStringLiteral("https://mail.google.com/mail/?view=cm&to=ada%2Bcrm@acme.example"));
    EXPECT_FALSE(NativeDialer::gmailURL("ada.acme.example"));
    // The only thing asked of the address is an "@".
    EXPECT_EQ(NativeDialer::gmailURL("@")->toString(QUrl::FullyEncoded), QStringLiteral("https://mail.google.com/mail/?view=cm&to=@"));
    // Only spaces and tabs are trimmed: a trailing line break stays (encoded) in the address.
    EXPECT_TRUE(NativeDialer::gmailURL("a@b.co\n")->toString(QUrl::FullyEncoded).endsWith(QStringLiteral("a@b.co%0A")));
    // "&" and "=" cannot add query items.
    EXPECT_EQ(NativeDialer::gmailURL("a@b.co&su=x")->query(QUrl::FullyEncoded), QStringLiteral("view=cm&to=a@b.co%26su%3Dx"));
    EXPECT_EQ(NativeDialer::meetURL(), QUrl("https://meet.google.com/new"));
}

TEST(Dialer, CallsGoToThePhoneApplicationWhenInstalled) {
    FakeUrlOpener urls;
    FakeAppOpener apps;
    // With no application installed in the fake, the link falls through to the url opener.
    NativeDialer::call("(512) 555-0126", urls, apps);
    ASSERT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(urls.opened[0], QUrl("tel:5125550126"));

    apps.installed = {NativeDialer::settings().phoneApp};
    NativeDialer::call("+1 512 555 0126", urls, apps);
    // The count stays at 1: a call goes to the phone application or to the url opener, not to
    // both.
    EXPECT_EQ(urls.opened.size(), 1);
    ASSERT_EQ(apps.opened.size(), 1);
    EXPECT_EQ(apps.opened[0].second, QUrl("tel:+15125550126"));

    NativeDialer::call("+", urls, apps);  // nothing to call
    NativeDialer::call("n/a", urls, apps);
    EXPECT_EQ(urls.opened.size(), 1);
    EXPECT_EQ(apps.opened.size(), 1);
}

TEST(Dialer, DesktopEntryCommand) {
    const QUrl tel("tel:+15125550126");
    // The %u placeholder is replaced by the link.
    EXPECT_EQ(PlazaDesktopAppOpener::command("justcall --open %u", tel),
              (QStringList{"justcall", "--open", "tel:+15125550126"}));
    // Quotes keep a program path with a space as one argument. The %i placeholder is dropped, and
    // since nothing in the command takes a link, the link is added at the end.
    EXPECT_EQ(PlazaDesktopAppOpener::command("\"/opt/Just Call/jc\" %i", tel), (QStringList{"/opt/Just Call/jc", "tel:+15125550126"}));
    EXPECT_TRUE(PlazaDesktopAppOpener::command("", tel).isEmpty());
    PlazaDesktopAppOpener desktop;
    EXPECT_FALSE(desktop.isInstalled("../../etc/passwd"));
    EXPECT_FALSE(desktop.isInstalled("no-such-app-for-tests.desktop"));
}

}  // namespace
