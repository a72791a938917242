// The chat timeline with a room of 5,000 messages (the sandbox's generated room):
//   floor: a plain QListView over a string list model of the same 5,000 bodies;
//   whole: the page's timeline model (times read once per message, row grouping) and its
//          painted delegate in the timeline view.
// Each is measured from handing over the messages to the first painted screen (scrolled to
// the newest message, 1000 × 760), then per frame while scrolling through the room, and the
// memory each adds (resident size grown). Prints medians and the ratios against the goal 1.5.
// Run with QT_QPA_PLATFORM=offscreen (set here when unset). `floor` or `chat` as the only
// argument measures one side in a fresh process (the memory figures come from those runs).
#include "api/plaza_api.h"
#include "chat/chat_timeline.h"
#include "core/generate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextStream>
#include <algorithm>
#include <array>
#include <functional>
#include <sys/resource.h>

namespace {

constexpr int kMessages = 5000;
constexpr int kRuns = 7;
constexpr int kFrames = 60;

long peakKB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QList<PlazaMessage> roomMessages() {
    const QJsonArray list = PlazaSandboxGenerate::messages(kMessages, QStringLiteral("general-bench"));
    const QByteArray bytes = QJsonDocument(QJsonObject{{"messages", list}, {"last_seq", kMessages}, {"has_more", false}})
                                 .toJson(QJsonDocument::Compact);
    return PlazaAPI::decodeReply<PlazaMessagePage>(bytes).messages;
}

struct Result {
    double first = 0;  // ms to the first painted screen
    double frame = 0;  // ms per painted frame while scrolling
};

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Shows a list view, hands it its data, paints the newest screen, then scrolls and paints.
Result measure(const std::function<QListView*(QWidget*)>& build) {
    QList<double> firsts, frames;
    for (int run = 0; run < kRuns; ++run) {
        QWidget host;
        host.resize(1000, 760);
        QElapsedTimer t;
        t.start();
        QListView* view = build(&host);
        view->setGeometry(host.rect());
        view->doItemsLayout();
        view->scrollToBottom();
        host.grab();
        firsts.append(t.nsecsElapsed() / 1e6);
        QScrollBar* bar = view->verticalScrollBar();
        QElapsedTimer f;
        f.start();
        const int start = bar->value();
        for (int i = 0; i < kFrames; ++i) {
            bar->setValue(bar->value() - 180);
            view->viewport()->grab();
        }
        if (start - bar->value() < 180 * (kFrames - 1)) qWarning("the view did not scroll through the room");
        frames.append(f.nsecsElapsed() / 1e6 / kFrames);
    }
    return {median(firsts), median(frames)};
}

Result floorRun(const QList<PlazaMessage>& messages) {
    QStringList texts;
    texts.reserve(messages.size());
    for (const PlazaMessage& m : messages) texts.append(m.body);
    return measure([&](QWidget* host) {
        auto* view = new QListView(host);
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setWordWrap(true);
        view->setModel(new QStringListModel(texts, view));
        return view;
    });
}

Result chatRun(const QList<PlazaMessage>& messages) {
    return measure([&](QWidget* host) {
        auto* view = new ChatTimelineView(host);
        // Every row laid out before the first screen, as the floor does (the page itself lays
        // out in batches between events).
        view->setLayoutMode(QListView::SinglePass);
        auto* model = new ChatTimelineModel(view);
        model->setMessages(messages, std::nullopt);
        view->setModel(model);
        view->setItemDelegate(new ChatMessageDelegate(
            model, ChatMessageDelegate::Context{[] { return QStringLiteral("u-1"); }, [] { return std::nullopt; }, nullptr},
            view));
        return view;
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    const QList<PlazaMessage> messages = roomMessages();
    if (!mode.isEmpty()) {
        const long before = peakKB();
        const Result r = mode == QLatin1String("floor") ? floorRun(messages) : chatRun(messages);
        out << r.first << ' ' << r.frame << ' ' << (peakKB() - before) << Qt::endl;
        return 0;
    }
    auto side = [&](const char* which) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(which)});
        p.waitForFinished(-1);
        const QStringList parts = QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return parts.size() == 3 ? std::array<double, 3>{parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble()}
                                 : std::array<double, 3>{0, 0, 0};
    };
    const auto floor = side("floor");
    const auto chat = side("chat");
    out << "chat timeline, " << kMessages << " messages\n";
    out << "  first screen: floor " << floor[0] << " ms, chat " << chat[0] << " ms, ratio " << chat[0] / floor[0]
        << " (goal <= 1.5)\n";
    out << "  scroll frame: floor " << floor[1] << " ms, chat " << chat[1] << " ms, ratio " << chat[1] / floor[1]
        << " (goal <= 1.5)\n";
    out << "  memory added: floor " << floor[2] << " KB, chat " << chat[2] << " KB, ratio "
        << (floor[2] > 0 ? chat[2] / floor[2] : 0) << " (goal <= 1.5)" << Qt::endl;
    return 0;
}
