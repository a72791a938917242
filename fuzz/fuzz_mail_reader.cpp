// Feeds arbitrary bytes to the whole mail reader: the HTML reader and the plain-text reader
// under small and first-display budgets, the link decisions and the drawn targets of every link
// found (a character drawn as nothing never changes a verdict), the image
// queries, and the preview cleaner. Nothing may crash, leak or take more than linear time, and
// every document must keep the producers' invariants.
#include "mail/reader/mail_html.h"
#include "mail/reader/mail_preview.h"

#include <QRegularExpression>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

// A character drawn as nothing changes nothing about a link text, wherever it stands: the
// verdict on the text with U+2061 after its first character is the verdict on the text.
void checkDeceptive(const QString& text, const QUrl& url) {
    const bool deceptive = PlazaMailHTML::isDeceptive(text, url);
    const QList<uint> cs = text.toUcs4();
    if (cs.isEmpty() || cs.size() > 250) return;
    QString marked = QString::fromUcs4(reinterpret_cast<const char32_t*>(cs.constData()), 1) + QChar(0x2061) +
                     QString::fromUcs4(reinterpret_cast<const char32_t*>(cs.constData()) + 1, cs.size() - 1);
    require(PlazaMailHTML::isDeceptive(marked, url) == deceptive);
}

// The target of every run: none without a link; its own link, or the question that names it.
// Links of different targets side by side are judged alike with a character drawn as nothing
// (U+2063) between them.
void checkTargets(const PlazaMailRuns& runs) {
    const QList<std::optional<QUrl>> targets = PlazaMailHTML::linkTargets(runs);
    require(targets.size() == runs.size());
    PlazaMailRuns apart;
    QList<qsizetype> at;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const PlazaMailRun& r = runs[i];
        if (!r.link) require(!targets[i]);
        else if (targets[i] && *targets[i] != *r.link) {
            const PlazaMailHTML::LinkDecision d = PlazaMailHTML::linkDecision(QUrl(targets[i]->toString(QUrl::FullyEncoded)));
            require(d.kind == PlazaMailHTML::LinkDecision::confirm);
        }
        if (i > 0 && r.link && runs[i - 1].link && *r.link != *runs[i - 1].link)
            apart.append({QString(QChar(0x2063)), {}, std::nullopt});
        at.append(apart.size());
        apart.append(r);
    }
    const QList<std::optional<QUrl>> apartTargets = PlazaMailHTML::linkTargets(apart);
    for (qsizetype i = 0; i < runs.size(); ++i) require(apartTargets[at[i]] == targets[i]);
}

void checkRuns(const PlazaMailRuns& runs) {
    for (const PlazaMailRun& r : runs) {
        require(!r.text.isEmpty());
        require(!r.text.contains(u'\r'));
        if (r.link) {
            const QString scheme = r.link->scheme();
            require(scheme == u"http" || scheme == u"https" || scheme == u"mailto");
            const PlazaMailHTML::LinkDecision d = PlazaMailHTML::linkDecision(*r.link);
            require(d.kind == PlazaMailHTML::LinkDecision::open);
            if (const auto c = PlazaMailHTML::confirmationURL(*r.link)) {
                const PlazaMailHTML::LinkDecision back = PlazaMailHTML::linkDecision(QUrl(c->toString(QUrl::FullyEncoded)));
                require(back.kind == PlazaMailHTML::LinkDecision::confirm);
            }
            checkDeceptive(r.text, *r.link);
        }
    }
    checkTargets(runs);
    (void)PlazaMailHTML::linkSummary(runs);
}

void checkBlocks(const PlazaMailBlocks& blocks, int depth) {
    require(depth < 1000);
    for (const PlazaMailBlock& b : blocks) {
        switch (b.kind) {
        case PlazaMailBlock::paragraph:
        case PlazaMailBlock::heading:
            require(!b.runs.isEmpty());
            checkRuns(b.runs);
            if (b.kind == PlazaMailBlock::heading) require(b.level >= 1 && b.level <= 6);
            break;
        case PlazaMailBlock::list:
            require(!b.items.empty());
            for (const PlazaMailBlocks& item : b.items) {
                require(!item.empty());
                checkBlocks(item, depth + 1);
            }
            break;
        case PlazaMailBlock::quote:
        case PlazaMailBlock::signature:
            require(!b.blocks.empty());
            checkBlocks(b.blocks, depth + 1);
            break;
        case PlazaMailBlock::preformatted: require(!b.text.isEmpty()); break;
        case PlazaMailBlock::table:
            require(!b.tableData.rows.isEmpty());
            require(b.tableData.headerRows >= 0 && b.tableData.headerRows <= b.tableData.rows.size());
            for (const auto& row : b.tableData.rows)
                for (const PlazaMailRuns& cell : row)
                    for (const PlazaMailRun& r : cell) require(!r.text.isEmpty());
            break;
        case PlazaMailBlock::image:
            (void)b.imageData.key();
            if (b.imageData.source.kind == PlazaMailImageSource::embedded)
                require(b.imageData.source.data.size() <= 2250000);
            break;
        case PlazaMailBlock::rule: break;
        }
    }
    (void)PlazaMailHTML::plainText(blocks);
}

void check(const PlazaMailDocument& d) {
    checkBlocks(d.blocks, 0);
    checkBlocks(d.quoted, 0);
    require(d.blockedTrackers >= 0);
    (void)d.cidReferences();
    (void)d.remoteImageURLs();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int mode = data[0] % 4;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    switch (mode) {
    case 0: check(PlazaMailHTML::parse(text, PlazaMailHTML::firstCharacterLimit, PlazaMailHTML::firstBlockLimit)); break;
    case 1: {
        const PlazaMailDocument d = PlazaMailHTML::parse(text, 40, 6);
        check(d);
        break;
    }
    case 2: check(PlazaMailHTML::parsePlainText(text, PlazaMailHTML::firstCharacterLimit)); break;
    default:
        (void)PlazaMailPreview::clean(text.left(2048));
        (void)PlazaMailHTML::safeLink(text.left(2048));
        (void)PlazaMailHTML::linkDecision(QUrl(text.left(2048)));
        // Any text as the visible text of a link elsewhere and of a link to the host it may name.
        checkDeceptive(text.left(300), QUrl(QStringLiteral("https://evil.example/")));
        checkDeceptive(text.left(300), QUrl(QStringLiteral("https://xn--80ak6aa92e.com/")));
        break;
    }
    return 0;
}
