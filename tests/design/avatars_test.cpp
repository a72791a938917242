// The shared avatars: the colour of a key (djb2 over code points), the initials and the tint.
#include "design/avatars.h"

#include <QSet>
#include <QStringList>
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

// Initials read at 4.5:1 or better on every avatar colour, over the whole gradient, in both
// appearances (white initials on a pastel fill reached 1.7:1 in the dark one).
TEST(Avatars, InitialsReadOnEveryColourInBothAppearances) {
    // One key per colour of the nine, and one name per tint of the eight.
    QStringList keys;
    QSet<int> colours;
    for (int i = 0; colours.size() < 9 && i < 1000; ++i) {
        const QString key = QStringLiteral("key-%1").arg(i);
        if (!colours.contains(MessagesAvatar::paletteIndex(key))) {
            colours.insert(MessagesAvatar::paletteIndex(key));
            keys << key;
        }
    }
    ASSERT_EQ(keys.size(), 9);
    QStringList names;
    QSet<QRgb> tints;
    for (int i = 0; tints.size() < 8 && i < 1000; ++i) {
        const QString name = QStringLiteral("Name %1").arg(i);
        if (!tints.contains(NativeContactAvatar::tint(name).rgb())) {
            tints.insert(NativeContactAvatar::tint(name).rgb());
            names << name;
        }
    }
    ASSERT_EQ(names.size(), 8);
    for (const bool dark : {false, true}) {
        for (const QString& key : keys) {
            const PlazaInitialsLook look = MessagesAvatar::look(key, dark);
            EXPECT_GE(PlazaInitialsLook::contrast(look.text, look.top), 4.5) << key.toStdString() << " dark " << dark;
            EXPECT_GE(PlazaInitialsLook::contrast(look.text, look.bottom), 4.5) << key.toStdString() << " dark " << dark;
        }
        for (const QString& name : names) {
            const PlazaInitialsLook look = NativeContactAvatar::look(name, dark);
            EXPECT_GE(PlazaInitialsLook::contrast(look.text, look.top), 4.5) << name.toStdString() << " dark " << dark;
            EXPECT_GE(PlazaInitialsLook::contrast(look.text, look.bottom), 4.5) << name.toStdString() << " dark " << dark;
        }
    }
    // The ratio itself: black on white is 21:1, a colour on itself 1:1.
    EXPECT_NEAR(PlazaInitialsLook::contrast(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(PlazaInitialsLook::contrast(QColor(0x33, 0x66, 0x99), QColor(0x33, 0x66, 0x99)), 1.0, 0.001);
    // The pastel the dark appearance showed white on is deepened, not left as it was.
    const auto [top, bottom] = MessagesAvatar::gradient(keys.first());
    EXPECT_LT(PlazaInitialsLook::contrast(Qt::white, top), 4.5) << "the palette's own top is pastel";
}
