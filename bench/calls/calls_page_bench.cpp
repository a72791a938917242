// The calls page with 5,000 CRM rows, the sandbox's generated list (plaza-sandbox --generate):
//   floor: decoding the two list replies the page reads (the won rows and all rows) alone;
//   whole: decoding them, merging them into the work call book and showing it (the call book
//          column of the page at its size in a 1280 × 820 window, built and painted into the
//          window's frame buffer).
// The call book is the part of the page that grows with the CRM rows; the phone pane beside it
// shows the call log, whose size does not depend on them.
// Prints both medians (the page freed after each run, outside its time), their ratio against
// the goal of 1.5 and the phases of one run.
// Run with QT_QPA_PLATFORM=offscreen (set here when unset).
#include "api/plaza_api.h"
#include "api/session_store.h"
#include "calls/call_book.h"
#include "calls/calls_view.h"
#include "core/generate.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 5000;
constexpr int kRuns = 11;
const QSize kBook(290, 750);  // the call book column under the window's header at the launch size

QByteArray listReply(const QJsonArray& rows) {
    return QJsonDocument(QJsonObject{{"clients", rows}, {"total", rows.size()}, {"truncated", false}}).toJson(QJsonDocument::Compact);
}

double medianMs(const std::function<void()>& run) {
    run();  // warm-up (fonts, icon cache, allocator)
    QList<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        times.append(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[kRuns / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("quill-plaza-bench"));
    QSettings().setValue(QStringLiteral("plaza.calls.mode"), QStringLiteral("work"));
    FakeKeyring keyring;
    NativeSessionStore store(keyring);
    FakeBadge badge;
    PlazaAPI api(store, badge);

    const QJsonArray all = PlazaSandboxGenerate::crmRows(kRows);
    QJsonArray won;
    for (const QJsonValue& v : all)
        if (v.toObject().value(QStringLiteral("stage")).toString() == QLatin1String("won")) won.append(v);
    const QByteArray wonReply = listReply(won);
    const QByteArray allReply = listReply(all);
    std::size_t sink = 0;

    auto decode = [&] {
        return PlazaCallBook::merged({PlazaAPI::decodeReply<PlazaRIR360ClientList>(wonReply).clients,
                                      PlazaAPI::decodeReply<PlazaRIR360ClientList>(allReply).clients});
    };
    const double floor = medianMs([&] { sink += decode().size(); });

    QImage frameBuffer(kBook, QImage::Format_ARGB32_Premultiplied);
    auto show = [&](NativeCallBookView& view) {
        view.model().showWork(decode());
        view.render(&frameBuffer);  // lays out, builds what shows, paints
        sink += frameBuffer.pixel(10, 10);
    };
    // Each run's page is freed after its time is taken (leaving the page is not showing it).
    auto timedShow = [&] {
        QElapsedTimer t;
        t.start();
        auto view = std::make_unique<NativeCallBookView>(api, std::function<void()>(), PlazaCallBookModel::OpenRecord(), NativeCallsLinks());
        view->resize(kBook);
        show(*view);
        const double ms = t.nsecsElapsed() / 1e6;
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return ms;
    };
    timedShow();  // warm-up
    QList<double> times;
    for (int i = 0; i < kRuns; ++i) times.append(timedShow());
    std::sort(times.begin(), times.end());
    const double whole = times[kRuns / 2];

    // Where one run's time goes.
    QElapsedTimer t;
    t.start();
    const QList<PlazaRIR360Row> rows = decode();
    const double d = t.nsecsElapsed() / 1e6;
    const QList<PlazaCallBookEntry> book = PlazaCallBook::work(rows, {});
    const double w = t.nsecsElapsed() / 1e6;
    double modelOnly = 0;
    {
        PlazaCallBookModel bare(api, {}, {}, NativeCallsLinks());
        QElapsedTimer m;
        m.start();
        bare.showWork(rows);
        modelOnly = m.nsecsElapsed() / 1e6;
    }
    const double w2 = t.nsecsElapsed() / 1e6;
    auto view = std::make_unique<NativeCallBookView>(api, std::function<void()>(), PlazaCallBookModel::OpenRecord(), NativeCallsLinks());
    view->resize(kBook);
    const double c = t.nsecsElapsed() / 1e6;
    view->model().showWork(rows);
    const double s = t.nsecsElapsed() / 1e6;
    view->render(&frameBuffer);
    const double g = t.nsecsElapsed() / 1e6;
    view.reset();
    const double e = t.nsecsElapsed() / 1e6;
    sink += book.size();

    QTextStream out(stdout);
    out << "Calls page, " << kRows << " CRM rows (" << (wonReply.size() + allReply.size()) / 1024 << " KB in two replies, "
        << won.size() << " won), median of " << kRuns << " runs\n";
    out << "  decode the replies alone:              " << QString::number(floor, 'f', 2) << " ms\n";
    out << "  decode + call book shown and painted:  " << QString::number(whole, 'f', 2) << " ms\n";
    out << "  phases of one run: decode " << QString::number(d, 'f', 1) << ", call book rules " << QString::number(w - d, 'f', 1)
        << " (the model alone takes the rows, phone look-ups started, in " << QString::number(modelOnly, 'f', 1) << ")"
        << ", empty page " << QString::number(c - w2, 'f', 1) << ", rows into the page " << QString::number(s - c, 'f', 1)
        << ", first paint " << QString::number(g - s, 'f', 1) << ", page freed " << QString::number(e - g, 'f', 1) << " ms\n";
    out << "  ratio: " << QString::number(whole / floor, 'f', 2) << " (goal <= 1.50)\n";
    return sink == 0 ? 1 : 0;
}
