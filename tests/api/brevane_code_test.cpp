/*
 * Checks which hand-off codes count as well formed, 32 to 128 ASCII letters, digits, "_" or "-",
 * and how the keyring account name is built from the user ID.
 */
#include "api/brevane.h"

#include <gtest/gtest.h>

TEST(BrevaneHandoffCode, FormCheck) {
    const QString allowed = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-");
    struct Case {
        QString code;
        bool ok;
    };
    // Most bad-character rows use 31 good characters plus one bad, 32 in all, so the length passes
    // and the character alone decides. The newline rows hold 32 good ones, so a check that ignores
    // a line end would wrongly pass them.
    const Case cases[] = {
        {QString(32, u'a'), true},
        {QString(128, u'Z'), true},
        {allowed, true},
        {allowed.left(32), true},
        {QString(31, u'a'), false},
        {QString(129, u'a'), false},
        {QString(), false},
        {QString(31, u'a') + u'=', false},
        {QString(31, u'a') + u'.', false},
        {QString(31, u'a') + u'+', false},
        {QString(31, u'a') + u'/', false},
        {QString(31, u'a') + u' ', false},
        {QString(32, u'a') + u'\n', false},
        {u'\n' + QString(32, u'a'), false},
        {QString(31, u'a') + QChar(0x00E9), false},  // é
        {QString(31, u'a') + QChar(0x0661), false},  // ARABIC-INDIC DIGIT ONE
        {QString(31, u'a') + QChar(0xFF21), false},  // FULLWIDTH LATIN CAPITAL A
    };
    for (const Case& c : cases) EXPECT_EQ(isWellFormedBrevaneCode(c.code), c.ok) << c.code.toStdString();
}

TEST(BrevaneCloudIdentity, AccountIsThePrefixAndTheUserID) {
    EXPECT_EQ(BrevaneCloudIdentity::service, QStringLiteral("co.halvorn.quill-plaza.brevane-cloud"));
    EXPECT_EQ(BrevaneCloudIdentity::account(QStringLiteral("u-1")), QStringLiteral("brevane_session:u-1"));
}
