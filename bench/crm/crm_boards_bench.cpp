// The CRM boards with 10,000 rows, the sandbox's generated list (plaza-sandbox --generate):
//   floor: decoding the list reply alone (strict records);
//   whole: decoding it, sorting the rows into the board's columns and painting the first
//          board screen (a new page at 1280 × 820, its visible cards built and drawn into the
//          window's frame buffer, which a shown window already has when the list arrives).
// Prints both medians, their ratio against the goal of 1.5 and the peak memory; also the whole
// with a new frame buffer allocated on every run (QWidget::grab), for comparison.
// Run with QT_QPA_PLATFORM=offscreen (set here when unset).
#include "api/plaza_api.h"
#include "api/session_store.h"
#include "core/generate.h"
#include "crm_boards/crm_boards_view.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <sys/resource.h>

namespace {

constexpr int kRows = 10000;
constexpr int kRuns = 15;

QByteArray listReply() {
    const QJsonArray rows = PlazaSandboxGenerate::crmRows(kRows);
    return QJsonDocument(QJsonObject{{"clients", rows}, {"total", rows.size()}, {"truncated", false}})
        .toJson(QJsonDocument::Compact);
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

long peakKB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("quill-plaza-bench"));
    FakeKeyring keyring;
    NativeSessionStore store(keyring);
    FakeBadge badge;
    PlazaAPI api(store, badge);

    const QByteArray reply = listReply();
    const long before = peakKB();
    std::size_t sink = 0;

    const double decode = medianMs([&] {
        const auto list = PlazaAPI::decodeReply<PlazaRIR360ClientList>(reply);
        sink += list.clients.size();
    });
    const long afterDecode = peakKB();

    const double sorted = medianMs([&] {
        auto list = PlazaAPI::decodeReply<PlazaRIR360ClientList>(reply);
        PlazaCRMBoardsModel model(api, {}, {});
        model.showList(std::move(list), QString());
        sink += model.columns().size();
    });

    // Where the screen's time goes (one run after the warm-up ones below).
    auto phases = [&] {
        QImage buffer(1280, 820, QImage::Format_ARGB32_Premultiplied);
        buffer.fill(Qt::white);
        QElapsedTimer t;
        t.start();
        auto list = PlazaAPI::decodeReply<PlazaRIR360ClientList>(reply);
        const double d = t.nsecsElapsed() / 1e6;
        auto view = std::make_unique<NativeCRMBoardsView>(api, PlazaCRMBoardsModel::OpenRecord(), std::function<void()>());
        view->resize(1280, 820);
        const double c = t.nsecsElapsed() / 1e6;
        view->model().showList(std::move(list), QString());
        const double s = t.nsecsElapsed() / 1e6;
        view->render(&buffer);
        const double g = t.nsecsElapsed() / 1e6;
        view.reset();
        const double e = t.nsecsElapsed() / 1e6;
        return QStringLiteral("decode %1, page %2, rows into the page %3, first paint %4, page and rows freed %5 ms")
            .arg(d, 0, 'f', 1).arg(c - d, 0, 'f', 1).arg(s - c, 0, 'f', 1).arg(g - s, 0, 'f', 1).arg(e - g, 0, 'f', 1);
    };

    int cards = 0;
    QImage frameBuffer(1280, 820, QImage::Format_ARGB32_Premultiplied);
    const double whole = medianMs([&] {
        auto list = PlazaAPI::decodeReply<PlazaRIR360ClientList>(reply);
        NativeCRMBoardsView view(api, {}, {});
        view.resize(1280, 820);
        view.model().showList(std::move(list), QString());
        view.render(&frameBuffer);  // lays out, builds the visible cards, paints
        sink += frameBuffer.pixel(10, 10);
        cards = 0;
        for (NativeCRMColumn* c : view.columns()) cards += c->list()->builtCards();
    });
    const long afterWhole = peakKB();
    const double wholeGrab = medianMs([&] {
        auto list = PlazaAPI::decodeReply<PlazaRIR360ClientList>(reply);
        NativeCRMBoardsView view(api, {}, {});
        view.resize(1280, 820);
        view.model().showList(std::move(list), QString());
        const QPixmap frame = view.grab();
        sink += frame.width();
    });

    const QString phaseText = phases();
    QTextStream out(stdout);
    out << "CRM boards, " << kRows << " rows (" << reply.size() / 1024 << " KB reply), median of " << kRuns << " runs\n";
    out << "  decode alone:                       " << QString::number(decode, 'f', 2) << " ms\n";
    out << "  decode + sort into columns:         " << QString::number(sorted, 'f', 2) << " ms\n";
    out << "  decode + columns + first screen:    " << QString::number(whole, 'f', 2) << " ms (" << cards
        << " cards built)\n";
    out << "  the same, new frame buffer each run: " << QString::number(wholeGrab, 'f', 2) << " ms (ratio "
        << QString::number(wholeGrab / decode, 'f', 2) << ")\n";
    out << "  phases of one run: " << phaseText << "\n";
    out << "  ratio: " << QString::number(whole / decode, 'f', 2) << " (goal <= 1.50)\n";
    out << "  peak memory: " << before / 1024 << " MB at start, " << afterDecode / 1024 << " MB after decoding, "
        << afterWhole / 1024 << " MB after the boards\n";
    return sink == 0 ? 1 : 0;
}
