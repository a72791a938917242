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
    // Hostile shapes: one huge style attribute, one tag with 100,000 attributes. Their
    // throughput is set against the corpus's (gumbo itself checks attributes pairwise, so it
    // is no floor here); a quadratic step shows as a ratio far below 1.
    QString style;
    while (style.size() < 640000) style += QStringLiteral("text-decoration:x ");
    QString attributes;
    for (int i = 0; i < 100000; ++i) attributes += QStringLiteral(" a%1=\"v\"").arg(i);
    const QList<QPair<QString, QString>> shapes{
        {QStringLiteral("640 KB style"), QStringLiteral("<p><span style=\"") + style + QStringLiteral("underline\">t</span></p>")},
        {QStringLiteral("100,000 attributes"), QStringLiteral("<p><span") + attributes + QStringLiteral(">t</span></p>")},
    };
    QStringList shapeLines;
    for (const auto& [name, html] : shapes) {
        const double shapeMB = html.toUtf8().size() / 1e6;
        QElapsedTimer t;
        t.start();
        sink = sink + qsizetype(PlazaMailHTML::parse(html, PlazaMailHTML::entireCharacterLimit,
                                                     PlazaMailHTML::entireBlockLimit).blocks.size());
        const double seconds = t.nsecsElapsed() / 1e9;
        shapeLines << QStringLiteral("%1: %2 ms, %3 MB/s, ratio to the corpus (goal >= 0.1): %4\n")
                          .arg(name)
                          .arg(seconds * 1000, 0, 'f', 1)
                          .arg(shapeMB / seconds, 0, 'f', 1)
                          .arg((shapeMB / seconds) / (mb / ours), 0, 'f', 2);
    }
    QTextStream(stdout) << QStringLiteral("corpus: %1 HTML bodies, %2 MB\n").arg(bodies.size()).arg(mb, 0, 'f', 2)
                        << QStringLiteral("whole conversion: %1 MB/s\n").arg(mb / ours, 0, 'f', 1)
                        << QStringLiteral("gumbo parse alone: %1 MB/s\n").arg(mb / gumbo, 0, 'f', 1)
                        << QStringLiteral("ratio (ours / gumbo, goal >= 1): %1\n").arg(gumbo / ours, 0, 'f', 2)
                        << shapeLines.join(QString());
    return 0;
}
