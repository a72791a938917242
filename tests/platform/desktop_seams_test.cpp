// File names from the service become one safe path component; saving is all or nothing.
#include "platform/desktop_seams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DesktopSeams, AProposedFileNameIsReducedToOneSafeComponent) {
    const struct {
        const char* proposed;
        const char* expected;
    } cases[] = {
        {"Invoice 1042.pdf", "Invoice 1042.pdf"},
        {"../../.bashrc", "bashrc"},
        {"/etc/passwd", "passwd"},
        {"reports\\2026\\march.xlsx", "march.xlsx"},
        {"..", "download"},
        {".", "download"},
        {"", "download"},
        {"   ", "download"},
        {"a\x01" "b\tc.txt", "abc.txt"},
        {"what?.txt", "what_.txt"},
        {"Grüße – März.pdf", "Grüße – März.pdf"},
        {"folder/", "download"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlazaFileDialogs::safeFileName(QString::fromUtf8(c.proposed)), QString::fromUtf8(c.expected))
            << c.proposed;
    const QString longName = QString(300, QLatin1Char('x')) + QStringLiteral(".pdf");
    const QString cut = PlazaFileDialogs::safeFileName(longName);
    EXPECT_LE(cut.size(), 200);
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".pdf")));
}

TEST(DesktopSeams, SavingWritesTheWholeFileOrReportsWhyNot) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statement.pdf"));
    EXPECT_EQ(PlazaFileDialogs::writeFile(path, "%PDF-1.7 body"), QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("%PDF-1.7 body"));

    const QString missing = dir.filePath(QStringLiteral("no-such-folder/statement.pdf"));
    EXPECT_TRUE(PlazaFileDialogs::writeFile(missing, "x").startsWith(QStringLiteral("Could not save the file")));
    EXPECT_FALSE(QFile::exists(missing));
}
