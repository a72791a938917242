// The work plan with the sandbox's generated data (plaza-sandbox --generate):
//   Call listening, 5,000 calls with coach notes, and Follow up, 2,000 entries:
//     floor: decoding the reply alone (strict records);
//     whole: decoding it, applying it to the page and painting the tab (a page at 1100 × 700
//            already shown, drawn into a frame buffer of the window's size).
//   A coach note's reload on Call listening: the same page with one more note on the selected
//   call, applied in place (no model reset; selection and scroll kept) and the tab painted,
//   against decoding that reply alone.
// Each whole and its floor are timed in turn, round by round, so a slower spell of the machine
// falls on both alike. Prints the medians and their ratios against the goal of 1.5.
// Run with QT_QPA_PLATFORM=offscreen (set here when unset).
#include "../bench_timing.h"
#include "api/plaza_api.h"
#include "api/session_store.h"
#include "core/generate.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"
#include "work_plan/plan_list.h"
#include "work_plan/work_plan_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QScrollBar>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr int kCalls = 5000;
constexpr int kEntries = 2000;
constexpr int kRuns = 11;

QByteArray callsReply(int extraNoteOn = -1) {
    QJsonArray calls = PlazaSandboxGenerate::calls(kCalls);
    for (qsizetype i = 0; i < calls.size(); ++i) {
        QJsonObject c = calls[i].toObject();
        c.remove("user_id");
        c.insert("mine", false);
        if (i == extraNoteOn) {
            QJsonArray notes = c.value("coach_notes").toArray();
            notes.append(QJsonObject{{"id", "new-note"}, {"author", "Maren Halvorn"}, {"body", "Good pace."},
                                     {"at", "2026-12-02T10:00:00Z"}});
            c.insert("coach_notes", notes);
        }
        calls[i] = c;
    }
    return QJsonDocument(QJsonObject{{"calls", calls}, {"team", true}, {"can_coach", true}, {"people", QJsonArray()}})
        .toJson(QJsonDocument::Compact);
}

QByteArray planReply() {
    QJsonObject buckets{{"overdue", QJsonArray()}, {"today", QJsonArray()}, {"week", QJsonArray()}, {"upcoming", QJsonArray()}};
    const QDate today(2026, 12, 17);
    for (const QJsonValue& v : PlazaSandboxGenerate::planEntries(kEntries)) {
        QJsonObject e = v.toObject();
        const int days = e.take("due_days").toInt();
        const QString time = e.take("due_time").toString();
        const QDate day = today.addDays(days);
        e.insert("due", time.isEmpty() ? day.toString(Qt::ISODate) : day.toString(Qt::ISODate) + "T" + time + ":00Z");
        const char* bucket = days < 0 ? "overdue" : days == 0 ? "today" : days <= 6 ? "week" : "upcoming";
        QJsonArray list = buckets.value(QLatin1String(bucket)).toArray();
        list.append(e);
        buckets.insert(QLatin1String(bucket), list);
    }
    buckets.insert("person", QJsonObject{{"id", "u-1"}, {"name", "Maren Halvorn"}});
    buckets.insert("date", today.toString(Qt::ISODate));
    return QJsonDocument(buckets).toJson(QJsonDocument::Compact);
}

// The medians of a floor and its whole, timed in turn; what a run left for the event loop (a
// page let go) is done, untimed, before the next.
std::pair<double, double> sideBySideMs(const std::function<void()>& floor, const std::function<void()>& whole) {
    const QList<double> medians = plazaBenchInterleavedMediansMs({floor, whole}, kRuns, true);
    return {medians.at(0), medians.at(1)};
}

// Each run's page goes, untimed, before the next run, as the floor's decoded replies do: pages
// kept to the end made every run allocate from fresh memory while the floor reused what it freed.
void letGo(std::vector<std::unique_ptr<NativeWorkPlanView>>& pages, std::size_t i) {
    QTimer::singleShot(0, qApp, [&pages, i] { pages[i].reset(); });
}

void paint(QWidget& view, QImage& frame) {
    QPainter p(&frame);
    view.render(&p);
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
    QTextStream out(stdout);
    std::size_t sink = 0;

    // One page, shown, on the tab; each run applies a fresh reply to a fresh page.
    const auto page = [&](const QString& tab) {
        auto view = std::make_unique<NativeWorkPlanView>(api, PlazaWorkPlanModel::Handoffs{}, [] {},
                                                         QDateTime::currentDateTime(), QStringLiteral("u-1"), nullptr, nullptr);
        view->resize(1100, 700);
        view->show();
        view->model().setTab(tab);
        QCoreApplication::processEvents();
        return view;
    };
    QImage frame(1100, 700, QImage::Format_ARGB32_Premultiplied);

    // Call listening.
    const QByteArray calls = callsReply();
    std::vector<std::unique_ptr<NativeWorkPlanView>> pages;
    for (int i = 0; i <= kRuns; ++i) pages.push_back(page(QStringLiteral("Call listening")));
    int next = 0;
    const auto [callsDecode, callsWhole] = sideBySideMs(
        [&] { sink += PlazaAPI::decodeReply<PlazaCallsPage>(calls).calls.size(); },
        [&] {
            const std::size_t i = next++;
            pages[i]->model().showCalls(PlazaAPI::decodeReply<PlazaCallsPage>(calls));
            paint(*pages[i], frame);
            letGo(pages, i);
        });
    QCoreApplication::processEvents();
    // Where the time goes: applying the decoded page, and painting it.
    {
        auto parts = page(QStringLiteral("Call listening"));
        PlazaCallsPage decoded = PlazaAPI::decodeReply<PlazaCallsPage>(calls);
        QElapsedTimer t;
        t.start();
        parts->model().showCalls(std::move(decoded));
        const double apply = t.nsecsElapsed() / 1e6;
        t.restart();
        paint(*parts, frame);
        out << "  Call listening: applying " << QString::number(apply, 'f', 2) << " ms, painting "
            << QString::number(t.nsecsElapsed() / 1e6, 'f', 2) << " ms\n";
    }
    pages.clear();

    // Follow up.
    const QByteArray plan = planReply();
    for (int i = 0; i <= kRuns; ++i) pages.push_back(page(QStringLiteral("Follow up")));
    next = 0;
    const auto [planDecode, planWhole] = sideBySideMs(
        [&] { sink += PlazaAPI::decodeReply<PlazaWorkPlan>(plan).today.size(); },
        [&] {
            const std::size_t i = next++;
            pages[i]->model().showPlan(PlazaAPI::decodeReply<PlazaWorkPlan>(plan));
            paint(*pages[i], frame);
            letGo(pages, i);
        });
    QCoreApplication::processEvents();
    {
        auto parts = page(QStringLiteral("Follow up"));
        PlazaWorkPlan decoded = PlazaAPI::decodeReply<PlazaWorkPlan>(plan);
        QElapsedTimer t;
        t.start();
        parts->model().showPlan(std::move(decoded));
        const double apply = t.nsecsElapsed() / 1e6;
        t.restart();
        paint(*parts, frame);
        out << "  Follow up: applying " << QString::number(apply, 'f', 2) << " ms, painting "
            << QString::number(t.nsecsElapsed() / 1e6, 'f', 2) << " ms\n";
    }
    pages.clear();

    // A coach note's reload: one page, the call in the middle selected and scrolled to.
    const QByteArray reloaded = callsReply(kCalls / 2);
    auto view = page(QStringLiteral("Call listening"));
    view->model().showCalls(PlazaAPI::decodeReply<PlazaCallsPage>(calls));
    const QString chosen = QStringLiteral("gc-%1").arg(kCalls / 2 + 1);
    view->callList()->selectKey(chosen);
    view->model().setSelectedCall(chosen);
    QCoreApplication::processEvents();
    const int scroll = view->callList()->verticalScrollBar()->value();
    int resets = 0;
    QObject::connect(&view->callList()->rowModel(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    bool flip = false;
    const auto [noteDecode, noteWhole] = sideBySideMs(
        [&] { sink += PlazaAPI::decodeReply<PlazaCallsPage>(reloaded).calls.size(); },
        [&] {
            // Alternate the two pages so every run changes one row.
            flip = !flip;
            view->model().showCalls(PlazaAPI::decodeReply<PlazaCallsPage>(flip ? reloaded : calls));
            paint(*view, frame);
        });
    {
        QElapsedTimer t;
        PlazaCallsPage decoded = PlazaAPI::decodeReply<PlazaCallsPage>(flip ? calls : reloaded);
        t.start();
        view->model().showCalls(std::move(decoded));
        const double apply = t.nsecsElapsed() / 1e6;
        t.restart();
        paint(*view, frame);
        out << "  Coach note reload: applying " << QString::number(apply, 'f', 2) << " ms, painting "
            << QString::number(t.nsecsElapsed() / 1e6, 'f', 2) << " ms\n";
        flip = !flip;
    }
    const bool kept = view->callList()->selectedKey() == chosen && view->callList()->verticalScrollBar()->value() == scroll &&
                      resets == 0;

    const auto line = [&](const char* what, double whole, double floor) {
        out << what << ": " << QString::number(whole, 'f', 2) << " ms against decoding alone "
            << QString::number(floor, 'f', 2) << " ms, ratio " << QString::number(whole / floor, 'f', 2)
            << " (goal 1.5)\n";
    };
    line("Call listening, 5000 calls to the painted tab", callsWhole, callsDecode);
    line("Follow up, 2000 entries to the painted tab", planWhole, planDecode);
    line("Coach note reload applied in place", noteWhole, noteDecode);
    out << "reload kept selection and scroll without a model reset: " << (kept ? "yes" : "NO") << "\n";
    out << "(checksum " << sink << ")\n";
    return kept ? 0 : 1;
}
