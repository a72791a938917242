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
    // Link texts drawn as another site: characters drawn as nothing between and inside links,
    // narrow spaces, letters drawn as a full stop, right-to-left marks over a Latin host, a host
    // among punctuation, a whole name in another script; as HTML and as bare link texts.
    const QStringList forms{
        QStringLiteral("paypal</a>&#x2061;<a href=\"https://evil.example/2\">.com"),
        QStringLiteral("paypal</a>&#xE0020;<a href=\"https://evil.example/2\">.com"),
        QStringLiteral("paypal</a>&#x3164;<a href=\"https://evil.example/2\">.com"),
        QStringLiteral("paypal&#x200A;.com"),
        QStringLiteral("paypal&#xA4F8;com"),
        QStringLiteral("https://bank&#x1427;example/signin"),
        QStringLiteral("&#x61c;com&#x61c;.paypal&#x61c;.support"),
        QStringLiteral("&#x2018;paypal.com&#x2019;"),
        QStringLiteral("paypal.com:login"),
        QStringLiteral("paypal.com's"),
        QStringLiteral("\u0430\u0440\u0440\u04cf\u0435.com"),
        QStringLiteral("&#xA4D1;&#xA4EE;&#xA4EC;&#xA4D1;&#xA4EE;&#xA4E1;&#xA4F8;&#xA4DA;&#xA4F3;&#xA4DF;"),
    };
    QString links = QStringLiteral("<p>");
    for (const QString& f : forms) links += QStringLiteral("<a href=\"https://evil.example/1\">") + f + QStringLiteral("</a> ");
    write(QStringLiteral("link-forms"), 0, links + QStringLiteral("</p>"));
    const QStringList texts{QStringLiteral("paypal\u2063.com"), QStringLiteral("paypal\uA4F8com"),
                            QStringLiteral("\u061Ccom\u061C.paypal\u061C.support"), QStringLiteral("'paypal.com'"),
                            QStringLiteral("\u0430\u0440\u0440\u04cf\u0435.com")};
    for (qsizetype i = 0; i < texts.size(); ++i) write(QStringLiteral("link-text-%1").arg(i), 3, texts[i]);
    write(QStringLiteral("preview"), 3, QStringLiteral("<style>p{a:b}</style>Hi &amp; &#39;there&#39; body{x:y;z:w}"));
    return 0;
}
