// Writes the generated mail corpus as fuzz seeds: one file per body, the first byte selecting
// the reader (0 HTML, 1 HTML under a tiny budget, 2 plain text, 3 preview and links).
#include "mailcorpus/mail_corpus.h"

#include <QDir>
#include <QFile>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) return 1;
    auto write = [&](const QString& name, char mode, const QString& body) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(QByteArray(1, mode) + body.toUtf8());
    };
    for (const plaza::mailcorpus::Mail& m : plaza::mailcorpus::generate(3)) {
        if (m.html) {
            write(m.name + QStringLiteral("-html"), 0, *m.html);
            write(m.name + QStringLiteral("-small"), 1, m.html->left(4000));
        }
        write(m.name + QStringLiteral("-text"), 2, m.text);
    }
    // Shapes that once took super-linear time, near the fuzzer's largest input, so that a
    // regression to it runs past the per-input time limit: a long style, a tag with many
    // attributes, many unclosed elements, a long preformatted block.
    QString style;
    while (style.size() < 200000) style += QStringLiteral("text-decoration:x ");
    write(QStringLiteral("hostile-style"), 0, QStringLiteral("<p><span style=\"") + style + QStringLiteral("underline\">t</span></p>"));
    QString attributes;
    for (int i = 0; i < 34000; ++i) attributes += QStringLiteral(" a%1").arg(i);
    write(QStringLiteral("hostile-attributes"), 0, QStringLiteral("<p><span") + attributes + QStringLiteral(">t</span></p>"));
    write(QStringLiteral("hostile-unclosed"), 0, QStringLiteral("<div><b><i>x").repeated(15000));
    write(QStringLiteral("hostile-pre"), 0, QStringLiteral("<pre>") + QStringLiteral("0123456789 text\n").repeated(15000) + QStringLiteral("</pre>"));
    write(QStringLiteral("preview"), 3, QStringLiteral("<style>p{a:b}</style>Hi &amp; &#39;there&#39; body{x:y;z:w}"));
    return 0;
}
