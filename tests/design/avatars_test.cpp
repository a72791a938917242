// The shared avatars: the colour of a key (djb2 over code points), the initials and the tint.
#include "design/avatars.h"

#include <gtest/gtest.h>

TEST(Avatars, TheColourOfAKeyIsDjb2OverCodePointsModuloNine) {
    const struct {
        const char* key;
        int index;
    } cases[] = {{"", 8}, {"Ada Quill", 0}, {"u-1", 4}, {"Zoë", 1}, {"😀x", 0}};
    for (const auto& c : cases) EXPECT_EQ(MessagesAvatar::paletteIndex(QString::fromUtf8(c.key)), c.index) << c.key;
    const auto [top, bottom] = MessagesAvatar::gradient(QStringLiteral("Ada Quill"));
    EXPECT_EQ(top, QColor::fromRgbF(0.36f, 0.62f, 0.98f));
    EXPECT_EQ(bottom, QColor::fromRgbF(0.16f, 0.42f, 0.90f));
}

TEST(Avatars, ContactInitialsAndTintDependOnlyOnTheName) {
    EXPECT_EQ(NativeContactAvatar::initials(QStringLiteral("northwind dental care")), QStringLiteral("ND"));
    EXPECT_EQ(NativeContactAvatar::initials(QStringLiteral("  Åsa  ")), QStringLiteral("Å"));
    EXPECT_EQ(NativeContactAvatar::initials(QStringLiteral("   ")), QString()) << "a person symbol then";
    EXPECT_EQ(NativeContactAvatar::initials(QStringLiteral("221 baker Street")), QStringLiteral("B")) << "letters only";
    EXPECT_EQ(NativeContactAvatar::initials(QStringLiteral("& Sons")), QStringLiteral("S"));
    EXPECT_EQ(NativeContactAvatar::initials(QStringLiteral("+1 (512) 555-0188")), QString());
    EXPECT_EQ(NativeContactAvatar::tint(QStringLiteral("Cedar Roofing")), NativeContactAvatar::tint(QStringLiteral("Cedar Roofing")));
    MessagesAvatar avatar(QStringLiteral("Ada Quill"), {}, QUrl(QStringLiteral("http://insecure.example/a.png")), 28);
    EXPECT_FALSE(avatar.hasPhoto()) << "only https photos are fetched";
    EXPECT_EQ(avatar.size(), QSize(28, 28));
}
