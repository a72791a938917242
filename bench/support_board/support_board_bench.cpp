// The support board with 10,000 tasks, the sandbox's generated board (plaza-sandbox --generate):
//   (1) floor: decoding the board reply alone (strict records);
//       whole: decoding it, the Work tab's rows and groups (list by status) and the first
//       painted page at 1280 × 820 into the window's frame buffer;
//   (2) floor: a plain case-insensitive QString::contains pass over the tasks' search texts plus
//       a std::stable_sort of the matches by due day;
//       whole: one search keystroke: the working state written, rows, groups, chips and count
//       recomputed, and the task list and its count painted again.
// Prints the medians (the two of (1) timed in turn, round by round), the ratios against the goals
// (1.5 and 2) and whether a keystroke stays under 16 ms. Run with QT_QPA_PLATFORM=offscreen (set here when unset).
#include "../bench_timing.h"
#include "api/plaza_api.h"
#include "api/session_store.h"
#include "core/generate.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"
#include "support_board/support_board_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

constexpr int kTasks = 10000;
constexpr int kRuns = 15;
const QString kToday = QStringLiteral("2026-12-16");

QByteArray boardReply() {
    QJsonArray clients;
    for (int i = 1; i <= 50; ++i)
        clients.append(QJsonObject{{"key", QStringLiteral("c-%1").arg(1000 + i)},
                                   {"name", QStringLiteral("Client %1 Services").arg(i)},
                                   {"writable", i % 7 != 0}});
    const QJsonArray tasks = PlazaSandboxGenerate::supportTasks(kTasks, clients, kToday);
    const QJsonObject board{{"today", kToday},
                            {"tasks", tasks},
                            {"posts", QJsonArray{}},
                            {"clients", clients},
                            {"pulse", QJsonObject{{"late", 10}, {"due_today", 3}, {"review", 4}}},
                            {"statuses", QJsonArray{"To do", "In progress", "Needs review", "Done"}},
                            {"priorities", QJsonArray{"Urgent", "High", "Normal", "Low"}},
                            {"users", QJsonArray{QJsonObject{{"id", "u-1"}, {"name", "Maren Halvorn"}}}},
                            {"me", QJsonObject{{"id", "u-1"}, {"name", "Maren Halvorn"}, {"can_approve", true}, {"admin", true}}}};
    return QJsonDocument(board).toJson(QJsonDocument::Compact);
}

QList<double> timesOf(const std::function<void(int)>& run) {
    run(-1);  // warm-up (fonts, icon cache, allocator)
    QList<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        run(i);
        times.append(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times;
}
double median(const QList<double>& times) { return times[times.size() / 2]; }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("quill-plaza-bench"));
    FakeKeyring keyring;
    NativeSessionStore store(keyring);
    FakeBadge badge;
    PlazaAPI api(store, badge);
    QTemporaryDir dir;
    QSettings settings(dir.filePath("prefs.ini"), QSettings::IniFormat);

    const QByteArray reply = boardReply();
    std::size_t sink = 0;

    // (1) The first painted Work tab, timed in turn with decoding alone round by round, so a
    // slower spell of the machine falls on both alike.
    QImage frameBuffer(1280, 820, QImage::Format_ARGB32_Premultiplied);
    const QList<double> firstTab = plazaBenchInterleavedMediansMs(
        {[&] {
             const auto board = PlazaAPI::decodeReply<PlazaSupportBoard>(reply);
             sink += board.tasks.size();
         },
         [&] {
             auto board = PlazaAPI::decodeReply<PlazaSupportBoard>(reply);
             NativeSupportView view(api, {}, NativeSupportView::Services{}, PlazaSupportViewMemory(&settings));
             view.resize(1280, 820);
             view.model().showBoard(std::move(board));
             view.render(&frameBuffer);
             sink += frameBuffer.pixel(10, 10) + view.model().groups().size();
         }},
        kRuns);
    const double decode = firstTab.at(0);
    const double first = firstTab.at(1);

    // Where the first page's time goes (one run).
    QString phases;
    {
        QElapsedTimer t;
        t.start();
        auto b = PlazaAPI::decodeReply<PlazaSupportBoard>(reply);
        const double d = t.nsecsElapsed() / 1e6;
        const PlazaSupportTaskIndex index(b.tasks);
        const double i = t.nsecsElapsed() / 1e6;
        const auto rows = index.visible(PlazaSupportViewState::base(), kToday, "u-1");
        const double v = t.nsecsElapsed() / 1e6;
        const auto groups = index.groups(rows, "status", b, kToday, "u-1");
        const double g = t.nsecsElapsed() / 1e6;
        NativeSupportView page(api, {}, NativeSupportView::Services{}, PlazaSupportViewMemory(&settings));
        page.resize(1280, 820);
        const double c = t.nsecsElapsed() / 1e6;
        page.model().showBoard(std::move(b));
        const double s2 = t.nsecsElapsed() / 1e6;
        page.taskList()->doItemsLayout();  // what the first paint would lay out first
        const double l = t.nsecsElapsed() / 1e6;
        page.render(&frameBuffer);
        const double r = t.nsecsElapsed() / 1e6;
        sink += groups.size();
        phases = QStringLiteral("decode %1, index %2, rows %3, groups %4, page %5, board into page %6, list layout %7, "
                                "paint %8 ms")
                     .arg(d, 0, 'f', 1).arg(i - d, 0, 'f', 1).arg(v - i, 0, 'f', 1).arg(g - v, 0, 'f', 1)
                     .arg(c - g, 0, 'f', 1).arg(s2 - c, 0, 'f', 1).arg(l - s2, 0, 'f', 1).arg(r - l, 0, 'f', 1);
    }

    // (2) One search keystroke on a shown page.
    auto board = PlazaAPI::decodeReply<PlazaSupportBoard>(reply);
    QList<QString> haystacks;
    for (const auto& t : board.tasks) haystacks.append(t.title + u' ' + t.description + u' ' + t.client);
    const QStringList queries{QStringLiteral("report"), QStringLiteral("repor"), QStringLiteral("client 1"),
                              QStringLiteral("client 12")};
    const double plain = median(timesOf([&](int run) {
        const QString& q = queries.at((run + 4) % queries.size());
        QList<int> rows;
        for (int i = 0; i < int(haystacks.size()); ++i)
            if (haystacks.at(i).contains(q, Qt::CaseInsensitive)) rows.append(i);
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            const QString& x = board.tasks.at(a).due_date.isEmpty() ? QStringLiteral("9999") : board.tasks.at(a).due_date;
            const QString& y = board.tasks.at(b).due_date.isEmpty() ? QStringLiteral("9999") : board.tasks.at(b).due_date;
            return x < y;
        });
        sink += rows.size();
    }));
    NativeSupportView view(api, {}, NativeSupportView::Services{}, PlazaSupportViewMemory(&settings));
    view.resize(1280, 820);
    view.show();
    view.model().showBoard(board);
    QCoreApplication::processEvents();
    QListView* list = view.taskList();
    QImage listBuffer(list->size(), QImage::Format_ARGB32_Premultiplied);
    const QList<double> keystrokes = timesOf([&](int run) {
        PlazaSupportViewState s = view.model().viewState();
        s.query = queries.at((run + 4) % queries.size());
        view.model().setViewState(s);  // rows, groups, chips, count
        list->render(&listBuffer);     // the list as it is painted again
        sink += listBuffer.pixel(5, 5) + view.model().visibleCount();
    });
    const double keystroke = median(keystrokes);

    QTextStream out(stdout);
    out << "Support board, " << kTasks << " tasks (" << reply.size() / 1024 << " KB reply), median of " << kRuns << " runs\n";
    out << "  (1) decode alone:                          " << QString::number(decode, 'f', 2) << " ms\n";
    out << "      decode + rows + first painted Work tab: " << QString::number(first, 'f', 2) << " ms\n";
    out << "      ratio: " << QString::number(first / decode, 'f', 2) << " (goal <= 1.50)\n";
    out << "      phases of one run: " << phases << "\n";
    out << "  (2) plain contains pass + stable sort:     " << QString::number(plain, 'f', 2) << " ms\n";
    out << "      one search keystroke (rows, groups, chips, count, list repaint): " << QString::number(keystroke, 'f', 2)
        << " ms (slowest " << QString::number(keystrokes.last(), 'f', 2) << " ms)\n";
    out << "      ratio: " << QString::number(keystroke / plain, 'f', 2) << " (goal <= 2.00), "
        << (keystroke < 16 ? "under" : "over") << " 16 ms\n";
    return sink == 0 ? 1 : 0;
}
