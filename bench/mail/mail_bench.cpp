// Throughput of the whole mail conversion (tag tree, blocks, links, images and trackers, image
// queries, preview) over the generated corpus, against gumbo's HTML parse alone of the same
// bytes (the floor: a conforming HTML5 parser that builds a tree and nothing more). The goal
// is a ratio of at least 1: the client's whole conversion is as fast as gumbo's parse alone.
#include "mail/reader/mail_html.h"
#include "mail/reader/mail_preview.h"
#include "mailcorpus/mail_corpus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <gumbo.h>

namespace {

constexpr int kRuns = 15;

template <class F> double bestSeconds(F&& f) {
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e9);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<QString> bodies;
    QList<QByteArray> bytes;
    qint64 total = 0;
    for (const plaza::mailcorpus::Mail& m : plaza::mailcorpus::generate(20)) {
        if (!m.html) continue;
        bodies.append(*m.html);
        bytes.append(m.html->toUtf8());
        total += bytes.back().size();
    }
    volatile qsizetype sink = 0;
    const double ours = bestSeconds([&] {
        for (const QString& html : bodies) {
            const PlazaMailDocument d =
                PlazaMailHTML::parse(html, PlazaMailHTML::firstCharacterLimit, PlazaMailHTML::firstBlockLimit);
            sink = sink + qsizetype(d.blocks.size()) + d.cidReferences().size() + d.remoteImageURLs().size() +
                   PlazaMailPreview::clean(html.left(300)).size();
        }
    });
    const double gumbo = bestSeconds([&] {
        for (const QByteArray& b : bytes) {
            GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, b.constData(), size_t(b.size()));
            sink = sink + qsizetype(out->root->v.element.children.length);
            gumbo_destroy_output(&kGumboDefaultOptions, out);
        }
    });
    const double mb = total / 1e6;
    QTextStream(stdout) << QStringLiteral("corpus: %1 HTML bodies, %2 MB\n").arg(bodies.size()).arg(mb, 0, 'f', 2)
                        << QStringLiteral("whole conversion: %1 MB/s\n").arg(mb / ours, 0, 'f', 1)
                        << QStringLiteral("gumbo parse alone: %1 MB/s\n").arg(mb / gumbo, 0, 'f', 1)
                        << QStringLiteral("ratio (ours / gumbo, goal >= 1): %1\n").arg(gumbo / ours, 0, 'f', 2);
    return 0;
}
