// The documents screens over a hub of 5,000 documents, the sandbox's generated hub
// (plaza-sandbox --generate 5000):
//   floor: decoding the hub reply, then a plain QListView over a QSortFilterProxyModel of the
//          same texts (title, client, signer) painted at 1280 × 820; a keystroke sets the
//          proxy's filter and repaints;
//   board: decoding it, grouping it into the home's four stage columns and painting the first
//          board (list views with the painted card delegate); a keystroke regroups and repaints;
//   desk:  decoding it and painting the desk's list pane with its first rows; a keystroke
//          filters and repaints.
// Prints the medians, the ratios against the goal of 1.5, and the memory each view holds
// (heap in use with the view alive, less the heap before it). Run with
// QT_QPA_PLATFORM=offscreen (set here when unset).
#include "../bench_timing.h"
#include "api/plaza_api.h"
#include "api/session_store.h"
#include "core/generate.h"
#include "documents/documents_desk_view.h"
#include "documents/documents_home_view.h"
#include "platform/background_pool.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <malloc.h>

namespace {

constexpr int kDocuments = 5000;
constexpr int kRuns = 15;

QByteArray hubReply() {
    const QJsonObject hub = PlazaSandboxGenerate::documentsHub(
        QJsonObject{{"followups", QJsonArray{}}, {"templates", QJsonArray{}}}, kDocuments);
    return QJsonDocument(hub).toJson(QJsonDocument::Compact);
}

// Each in turn, round after round, so a busy machine slows all of them alike.
QList<double> interleavedMs(const QList<std::function<void()>>& runs) { return plazaBenchInterleavedMediansMs(runs, kRuns); }

// Heap memory in use now, in KB (what the allocator has handed out and not taken back).
long residentKB() { return long(mallinfo2().uordblks / 1024); }

// The floor: a plain list over a filter proxy of the documents' texts.
struct Floor {
    QStandardItemModel source;
    QSortFilterProxyModel proxy;
    QListView view;
    explicit Floor(const PlazaDocumentsHub& hub) {
        for (const PlazaDocumentSummary& s : hub.items)
            source.appendRow(new QStandardItem(s.title + QLatin1Char('\n') + s.client_name + QLatin1Char('\n') + s.signer_name));
        proxy.setSourceModel(&source);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        view.setModel(&proxy);
        view.resize(1280, 820);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    plazaLimitPaintingThreads();  // as the client paints
    QApplication::setOrganizationName(QStringLiteral("quill-plaza-bench"));
    FakeKeyring keyring;
    NativeSessionStore store(keyring);
    FakeBadge badge;
    PlazaAPI api(store, badge);

    const QByteArray reply = hubReply();
    QImage frame(1280, 820, QImage::Format_ARGB32_Premultiplied);
    std::size_t sink = 0;
    auto paint = [&](QWidget& w) {
        w.render(&frame);
        sink += frame.pixel(10, 10);
    };

    // First paint after the reply.
    const QList<double> first = interleavedMs({
        [&] {
            Floor f(PlazaAPI::decodeReply<PlazaDocumentsHub>(reply));
            paint(f.view);
        },
        [&] {
            NativeDocumentsHome home(api, std::nullopt, {});
            home.resize(1280, 820);
            home.model().showHub(PlazaAPI::decodeReply<PlazaDocumentsHub>(reply));
            paint(home);
        },
        [&] {
            NativeDocumentsView desk(api, {}, QStringLiteral("none"), false);
            desk.resize(1280, 820);
            desk.model().showHub(PlazaAPI::decodeReply<PlazaDocumentsHub>(reply));
            paint(desk);
        },
    });
    const double floorFirst = first[0], boardFirst = first[1], deskFirst = first[2];

    // A keystroke in the search field: filter and repaint (alternating texts so each run filters).
    const QStringList keys{QStringLiteral("c"), QStringLiteral("ce"), QStringLiteral("ced"), QStringLiteral("ce")};
    int k = 0;
    long base = residentKB();
    Floor floor(PlazaAPI::decodeReply<PlazaDocumentsHub>(reply));
    paint(floor.view);
    const long floorKB = residentKB() - base;

    base = residentKB();
    auto* home = new NativeDocumentsHome(api, std::nullopt, {});
    home->resize(1280, 820);
    home->model().showHub(PlazaAPI::decodeReply<PlazaDocumentsHub>(reply));
    paint(*home);
    const long boardKB = residentKB() - base;

    base = residentKB();
    auto* desk = new NativeDocumentsView(api, {}, QStringLiteral("none"), false);
    desk->resize(1280, 820);
    desk->model().showHub(PlazaAPI::decodeReply<PlazaDocumentsHub>(reply));
    paint(*desk);
    const long deskKB = residentKB() - base;

    int kf = 0, kb = 0, kd = 0;
    const QList<double> keyTimes = interleavedMs({
        [&] {
            floor.proxy.setFilterFixedString(keys[kf++ % keys.size()]);
            paint(floor.view);
        },
        [&] {
            home->searchField()->setText(keys[kb++ % keys.size()]);
            paint(*home);
        },
        [&] {
            desk->searchField()->setText(keys[kd++ % keys.size()]);
            paint(*desk);
        },
    });
    const double floorKey = keyTimes[0], boardKey = keyTimes[1], deskKey = keyTimes[2];

    // Where a board keystroke goes: the shared grouping alone, and the home's regrouping.
    QList<PlazaDocumentSummary> items;
    for (const PlazaDocumentCard& card : home->model().items()) items.push_back(card.summary());
    PlazaDocumentsHomeModel bare(api, std::nullopt, {});
    const long beforeBare = residentKB();
    bare.showHub(PlazaAPI::decodeReply<PlazaDocumentsHub>(reply));
    const long bareKB = residentKB() - beforeBare;
    int kr = 0;
    const QList<double> parts = interleavedMs({
        [&] { sink += PlazaMoneyHome::board(items, std::nullopt, keys[k++ % keys.size()]).size(); },
        [&] { bare.setSearch(keys[kr++ % keys.size()]); },
    });
    const double grouping = parts[0], regroup = parts[1];

    auto ratio = [](double a, double b) { return QString::number(b > 0 ? a / b : 0, 'f', 2); };
    QTextStream out(stdout);
    out << "Documents, " << kDocuments << " documents (" << reply.size() / 1024 << " KB hub), median of " << kRuns
        << " runs, 1280 × 820\n";
    out << "  first paint after the reply: floor " << QString::number(floorFirst, 'f', 2) << " ms, board "
        << QString::number(boardFirst, 'f', 2) << " ms (ratio " << ratio(boardFirst, floorFirst) << "), desk list "
        << QString::number(deskFirst, 'f', 2) << " ms (ratio " << ratio(deskFirst, floorFirst) << ")\n";
    out << "  keystroke and repaint:       floor " << QString::number(floorKey, 'f', 2) << " ms, board "
        << QString::number(boardKey, 'f', 2) << " ms (ratio " << ratio(boardKey, floorKey) << "), desk list "
        << QString::number(deskKey, 'f', 2) << " ms (ratio " << ratio(deskKey, floorKey) << ")\n";
    out << "  of a board keystroke:        grouping " << QString::number(grouping, 'f', 2) << " ms, the home's regrouping "
        << QString::number(regroup, 'f', 2) << " ms; the home's model alone holds " << bareKB << " KB\n";
    out << "  memory held by the view:     floor " << floorKB << " KB, board " << boardKB << " KB (ratio "
        << ratio(boardKB, floorKB) << "), desk list " << deskKB << " KB (ratio " << ratio(deskKB, floorKB) << ")\n";
    out << "  goal: every ratio <= 1.50\n";
    delete desk;
    delete home;
    return sink == 0 ? 1 : 0;
}
