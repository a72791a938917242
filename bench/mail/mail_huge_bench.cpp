// Huge bodies as a sender can make them: one 20 MB "pre", and 50 MB of "<br>". For each, the
// time to parse it under the first-display budgets, the time to lay out what was kept in the
// reader's text view at 600 points wide, and the peak memory of the two. The floor is the same
// work for the first-display budget's worth of ordinary text (150,000 characters in
// paragraphs): a huge body should cost about what a long ordinary one does (goal: ratio <= 3).
// The peaks include the input itself (the 50 MB body is 100 MB as text, 50 MB more as UTF-8).
#include "mail/reader/mail_html.h"
#include "mail/view/mail_document_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

namespace {

// The peak resident memory since the last reset, in MB (Linux).
double peakMB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

struct Figures {
    double parse = 0;
    double layout = 0;
    double memory = 0;
    bool truncated = false;
};

Figures measure(const QString& html, bool entire = false) {
    resetPeak();
    Figures out;
    QElapsedTimer t;
    t.start();
    const PlazaMailDocument doc =
        entire ? PlazaMailHTML::parse(html, PlazaMailHTML::entireCharacterLimit, PlazaMailHTML::entireBlockLimit)
               : PlazaMailHTML::parse(html, PlazaMailHTML::firstCharacterLimit, PlazaMailHTML::firstBlockLimit);
    out.parse = t.nsecsElapsed() / 1e6;
    out.truncated = doc.truncated;
    t.restart();
    {
        PlazaMailTextView view;
        view.resize(600, 100);
        view.setBlocks(doc.blocks, {});
        out.layout = t.nsecsElapsed() / 1e6;
        out.memory = peakMB();
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString ordinary;
    while (ordinary.size() < PlazaMailHTML::firstCharacterLimit)
        ordinary += QStringLiteral("<p>The quarterly numbers are attached; call me when you have read them.</p>");
    QString pre = QStringLiteral("<pre>");
    const QString preLine = QStringLiteral("0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789\n");
    while (pre.size() < 20'000'000) pre += preLine;
    pre += QStringLiteral("</pre>");
    QString breaks = QStringLiteral("<p>");
    breaks.reserve(50'000'010);
    while (breaks.size() < 50'000'000) breaks += QStringLiteral("<br>");
    breaks += QStringLiteral("</p>");

    const Figures floor = measure(ordinary);
    const double floorCost = floor.parse + floor.layout;
    QTextStream out(stdout);
    out << QStringLiteral("floor (150,000 characters of paragraphs): parse %1 ms, layout %2 ms, peak %3 MB\n")
               .arg(floor.parse, 0, 'f', 1).arg(floor.layout, 0, 'f', 1).arg(floor.memory, 0, 'f', 0);
    for (const auto& [name, html] : {std::pair{QStringLiteral("20 MB pre"), pre}, std::pair{QStringLiteral("50 MB of <br>"), breaks}}) {
        const Figures f = measure(html);
        out << QStringLiteral("%1: parse %2 ms, layout %3 ms, peak %4 MB, cut %5, ratio to the floor (goal <= 3): %6\n")
                   .arg(name)
                   .arg(f.parse, 0, 'f', 1)
                   .arg(f.layout, 0, 'f', 1)
                   .arg(f.memory, 0, 'f', 0)
                   .arg(f.truncated ? QStringLiteral("yes") : QStringLiteral("no"))
                   .arg((f.parse + f.layout) / floorCost, 0, 'f', 1);
        // "Show entire message": the larger budget, for the record (no goal).
        const Figures e = measure(html, true);
        out << QStringLiteral("%1, entire message: parse %2 ms, layout %3 ms, peak %4 MB\n")
                   .arg(name)
                   .arg(e.parse, 0, 'f', 1)
                   .arg(e.layout, 0, 'f', 1)
                   .arg(e.memory, 0, 'f', 0);
        out.flush();
    }
    return 0;
}
