// The whole reader over the generated corpus, and pathological inputs that must stay linear.
#include "mail/mail_reader_task.h"
#include "mail/reader/mail_html.h"
#include "mailcorpus/mail_corpus.h"
#include "mail_test_support.h"

#include <gtest/gtest.h>

namespace {

// Checks the rules a view may rely on, going down into list items, quotes and signatures, so a
// fault at any depth inside them is found. It returns void because the ASSERT macros need that,
// and a failed one leaves just the current level of the recursion.
void checkInvariants(const PlazaMailBlocks& blocks, const QString& name) {
    for (const PlazaMailBlock& b : blocks) {
        switch (b.kind) {
        case PlazaMailBlock::paragraph:
        case PlazaMailBlock::heading: {
            ASSERT_FALSE(b.runs.isEmpty()) << name.toStdString();
            // The runs are joined before the test for outer blanks, since a single run may well
            // begin or end with a space: in "<b>bold</b> <i>it</i>" the space between the words
            // has to sit in some run.
            QString text;
            for (const PlazaMailRun& r : b.runs) {
                ASSERT_FALSE(r.text.isEmpty()) << name.toStdString();
                text += r.text;
                if (r.link) {
                    const QString s = r.link->scheme();
                    EXPECT_TRUE(s == u"http" || s == u"https" || s == u"mailto") << name.toStdString();
                }
            }
            EXPECT_EQ(text, text.trimmed()) << name.toStdString();
            break;
        }
        case PlazaMailBlock::list:
            ASSERT_FALSE(b.items.empty());
            for (const PlazaMailBlocks& i : b.items) {
                ASSERT_FALSE(i.empty());
                checkInvariants(i, name);
            }
            break;
        case PlazaMailBlock::quote:
        case PlazaMailBlock::signature:
            ASSERT_FALSE(b.blocks.empty());
            checkInvariants(b.blocks, name);
            break;
        default: break;
        }
    }
}

TEST(MailCorpus, EveryMailKeepsTheInvariants) {
    // These totals guard against an empty success: if the corpus lost its trackers, quotes, images
    // or deceptive mails, the checks inside the loop would pass without testing them. The last one
    // counts deceptive mails, not links.
    int trackers = 0, quotedMails = 0, images = 0, confirmations = 0;
    for (const plaza::mailcorpus::Mail& m : plaza::mailcorpus::generate()) {
        const PlazaMailDocument d = plaza::mailreader::parseBody(m.html, m.text, false);
        checkInvariants(d.blocks, m.name);
        checkInvariants(d.quoted, m.name);
        EXPECT_FALSE(d.blocks.empty()) << m.name.toStdString();
        trackers += d.blockedTrackers;
        quotedMails += d.quoted.empty() ? 0 : 1;
        images += int(PlazaMailHTML::images(d.blocks).size());
        if (m.kind == u"deceptive") {
            const QString text = plaza::mailtest::blocks(d.blocks);
            EXPECT_FALSE(text.contains(u"javascript")) << m.name.toStdString();
            EXPECT_FALSE(text.contains(u"pw@")) << m.name.toStdString();
            ++confirmations;
        }
    }
    EXPECT_GT(trackers, 10);
    EXPECT_GT(quotedMails, 10);
    EXPECT_GT(images, 20);
    EXPECT_GT(confirmations, 0);
}

TEST(MailCorpus, ThreadParsesOffTheCallingThread) {
    QList<PlazaMailMessage> messages;
    int n = 0;
    for (const plaza::mailcorpus::Mail& m : plaza::mailcorpus::generate(1)) {
        PlazaMailMessage msg;
        // The results are looked up by id, so the ids must differ; two equal ones would share an
        // entry and the size check below would fail.
        msg.id = QStringLiteral("m%1").arg(n++);
        msg.html = m.html;
        msg.text = m.text;
        messages.append(msg);
    }
    const QHash<QString, PlazaMailDocument> docs = plaza::mailreader::parseThread(messages).result();
    ASSERT_EQ(docs.size(), messages.size());
    for (const PlazaMailMessage& m : messages)
        EXPECT_EQ(docs.value(m.id), plaza::mailreader::parseBody(m.html, m.text, false));
    // A blank HTML part falls back to the text.
    EXPECT_EQ(plaza::mailtest::blocks(plaza::mailreader::parseBody(QStringLiteral("  \n"), QStringLiteral("hi"), false).blocks),
              QStringLiteral("P{hi}"));
}

// Pathological bodies of about 1 MB must cost about what a plain 1 MB body costs.
TEST(MailCorpus, PathologicalBodiesStayLinear) {
    const int size = 1 << 20;
    // Appends whole pieces until the size is reached, so the result may run over by less than one
    // piece; the reserve allows for that.
    auto repeat = [size](const QString& piece) {
        QString s;
        s.reserve(size + piece.size());
        while (s.size() < size) s += piece;
        return s;
    };
    const QString plain = repeat(QStringLiteral("<p>Plain words in an ordinary paragraph of a long message.</p>\n"));
    const QList<QPair<const char*, QString>> cases{
        {"unclosed tags", repeat(QStringLiteral("<div><span><b><table><tr><td><ul><li>x "))},
        {"unclosed style elements", repeat(QStringLiteral("<style>a{b:c} x "))},
        {"one unclosed style", QStringLiteral("<style>") + repeat(QStringLiteral("<p>a</p><b>b</b> "))},
        {"one unclosed comment", QStringLiteral("<!--") + repeat(QStringLiteral("<p>a</p> -- > "))},
        {"unclosed comments", repeat(QStringLiteral("<!-- a -> "))},
        {"stray end tags", repeat(QStringLiteral("</p></div></x:y></td> "))},
        {"deep inline nesting", repeat(QStringLiteral("<span><font><i>y"))},
        {"open quotes in tags", repeat(QStringLiteral("<a title='x>y "))},
        {"unclosed scripts", repeat(QStringLiteral("<script>x<script>y "))},
        {"references", repeat(QStringLiteral("&amp&#x41&bogus;&#99999999999;&"))},
        {"nested tables", repeat(QStringLiteral("<table><tr><td>"))},
        {"quote marks", QStringLiteral("x\n") + QString(size, u'>')},
    };
    // The flag chooses the plain text reader instead of the HTML one. The result is at least 1 ms,
    // so a run too short to measure does not count as zero.
    auto timeOf = [](const QString& html, bool text) {
        plaza::mailtest::CpuClock t;
        t.start();
        if (text) (void)PlazaMailHTML::parsePlainText(html, PlazaMailHTML::entireCharacterLimit);
        else (void)PlazaMailHTML::parse(html, PlazaMailHTML::entireCharacterLimit, PlazaMailHTML::entireBlockLimit);
        return std::max<qint64>(t.elapsed(), 1);
    };
    // The floor of 20 ms keeps a fast machine from making the limit too tight: a plain body read
    // in 4 ms still allows the others just under 500 ms. Work that grows with the square of the
    // length would go far past 25 times the base at a million characters.
    const qint64 base = std::max<qint64>(timeOf(plain, false), 20);
    for (const auto& [name, body] : cases) {
        // The case is picked by its name, so renaming it in the table without changing this line
        // would send its text through the HTML reader.
        const qint64 ms = timeOf(body, QString::fromLatin1(name) == u"quote marks");
        EXPECT_LT(ms, base * 25) << name << ": " << ms << " ms against " << base << " ms for a plain body";
    }
}

}  // namespace
