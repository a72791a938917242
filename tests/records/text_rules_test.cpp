/*
 * Runs a table of strings through plazaGraphemeCount and plazaFirstGraphemes, so that counting and
 * cutting agree on what one visible character is, however many UTF-16 units it takes.
 */
#include "records/text_rules.h"

#include <gtest/gtest.h>

TEST(TextRules, CountsAndCutsWhatAUserSees) {
    struct Case { const char* name; QString text; qsizetype count; QString firstTwo; };
    // The family emoji takes eight UTF-16 units but counts as one, so with "ab" the count is 3.
    // Its literal is split before "ab" because a and b would otherwise be read as part of the hex
    // escape.
    const Case cases[] = {
        {"empty", QString(), 0, QString()},
        {"plain", QStringLiteral("abc"), 3, QStringLiteral("ab")},
        {"CR LF is one", QStringLiteral("a\r\nb"), 3, QStringLiteral("a\r\n")},
        {"e and a combining accent", QString::fromUtf8("e\xCC\x81" "x"), 2, QString::fromUtf8("e\xCC\x81" "x")},
        {"a flag", QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" "!"), 2, QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA" "!")},
        {"a family emoji", QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7" "ab"), 3,
         QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7" "a")},
        {"Hangul jamo", QString::fromUtf8("\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8"), 1, QString::fromUtf8("\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(plazaGraphemeCount(k.text), k.count);
        EXPECT_EQ(plazaFirstGraphemes(k.text, 2), k.firstTwo);
        // A limit of 1 caps the result, giving 0 for the empty row and 1 for the others.
        EXPECT_EQ(plazaGraphemeCount(k.text, 1), std::min<qsizetype>(k.count, 1));
    }
    EXPECT_EQ(plazaFirstGraphemes(QStringLiteral("abc"), 0), QString());
    EXPECT_EQ(plazaFirstGraphemes(QStringLiteral("abc"), -1), QString());
}
