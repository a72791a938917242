// Service text placed in tooltips and in menu, button and check-box texts shows as written.
#include "design/plain_text.h"

#include <QAccessible>
#include <QCheckBox>
#include <QKeySequence>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// What a tooltip shows: Qt reads it as rich text when it looks like markup.
QString shown(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}

}  // namespace

TEST(PlainText, ToolTipsShowTheirTextAsWritten) {
    const QStringList cases{
        QStringLiteral("Call Ana"),
        QStringLiteral("Smith & Sons"),
        QStringLiteral("<img src=/dev/zero>"),
        QStringLiteral("<b>bold</b> claim"),
        QStringLiteral("&lt;b&gt; is how you write <b>"),
        QStringLiteral("Call <qt><img src=\"/etc/hostname\"></qt>"),
    };
    for (const QString& text : cases) {
        const QString tip = plaza::ui::plainToolTip(text);
        EXPECT_EQ(shown(tip), text) << text.toStdString();
        EXPECT_FALSE(tip.contains(u"<img")) << text.toStdString();
    }
    // Plain text needs nothing, and an empty tooltip stays empty (no tooltip at all).
    EXPECT_EQ(plaza::ui::plainToolTip(QStringLiteral("Smith & Sons")), QStringLiteral("Smith & Sons"));
    EXPECT_TRUE(plaza::ui::plainToolTip(QString()).isEmpty());
}

TEST(PlainText, ServiceNamesInButtonsKeepTheirAmpersandAndMakeNoShortcut) {
    for (const QString& name : {QStringLiteral("Smith & Sons"), QStringLiteral("&Ana"), QStringLiteral("A&&B"),
                                QStringLiteral("Ana")}) {
        QCheckBox box(plaza::ui::literalText(name));
        EXPECT_TRUE(QKeySequence::mnemonic(box.text()).isEmpty()) << name.toStdString();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&box);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->text(QAccessible::Name), name);
    }
}
