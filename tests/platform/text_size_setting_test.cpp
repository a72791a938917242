// Every writer of the text size goes through one setting whose signal open screens follow.
#include "platform/text_size_setting.h"

#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(TextSizeSetting, StoringANewSizeSignalsOnceAndTheSameSizeNotAtAll) {
    // The stored value is removed before the setting is read, so a size left by an earlier run
    // cannot change the starting text, which has to be standard for the first store to count as a
    // change.
    QSettings().remove(QLatin1String(PlazaTextSizeSetting::key));
    PlazaTextSizeSetting& setting = PlazaTextSizeSetting::instance();
    EXPECT_EQ(setting.text(), QStringLiteral("standard"));
    QSignalSpy changed(&setting, &PlazaTextSizeSetting::changed);
    setting.store(QStringLiteral("large"));
    setting.store(QStringLiteral("large"));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().first().toString(), QStringLiteral("large"));
    EXPECT_EQ(QSettings().value(QLatin1String(PlazaTextSizeSetting::key)).toString(), QStringLiteral("large"));
    // Going back to standard is a second real change, so the count moves from 1 to 2.
    setting.store(QStringLiteral("standard"));
    EXPECT_EQ(changed.count(), 2);
}
