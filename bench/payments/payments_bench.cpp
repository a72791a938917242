// The payment desk over a large ledger: 20,000 payments and 2,000 refund requests from the
// sandbox's generator. The floor is decoding the two replies alone (parse and records). Printed:
//   - the History tab: from the two replies to the first painted tab (decode, store, lay out,
//     paint), goal at most 1.5 × the floor, with the medians of its phases;
//   - one search keystroke in History (filter the ledger and paint again), goal at most 0.25 ×;
//   - a month change in the money home over that ledger (lines, totals, paint), goal at most
//     0.25 ×.
// Each figure is the median of several runs in a shown window of 1180 × 820; the floor and the
// History tab are timed in turn, round by round.
#include "api/plaza_api.h"
#include "api/session_store.h"
#include "payments/money_home_view.h"
#include "payments/payments_view.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"
#include "routes/payments_generate.h"
#include "core/build_paths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

constexpr int kPayments = 20000;
constexpr int kRuns = 15;

QJsonArray clients() {
    QFile f(plazaSandboxDataDir() + QStringLiteral("/clients.json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).array();
}

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

double timeMs(const std::function<void()>& run) {
    QElapsedTimer t;
    t.start();
    run();
    return double(t.nsecsElapsed()) / 1e6;
}

struct Replies {
    QList<PlazaPayment> payments;
    PlazaRefundRequests refunds;
};

Replies decode(const QByteArray& paymentsBody, const QByteArray& refundsBody) {
    Replies r;
    r.payments = plaza::decode::Decoder<QList<PlazaPayment>>::read(QJsonValue(QJsonDocument::fromJson(paymentsBody).array()));
    r.refunds = plaza::decode::decodeRecord<PlazaRefundRequests>(QJsonDocument::fromJson(refundsBody).object());
    return r;
}

void paint(QWidget* w) {
    QCoreApplication::processEvents();
    w->repaint();
    QCoreApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QJsonArray payments = sandbox_payments::generatedPayments(kPayments, clients());
    const QByteArray paymentsBody = QJsonDocument(payments).toJson(QJsonDocument::Compact);
    const QByteArray refundsBody =
        QJsonDocument(QJsonObject{{"can_decide", false}, {"requests", sandbox_payments::generatedRefundRequests(payments)}})
            .toJson(QJsonDocument::Compact);

    FakeKeyring keyring;
    NativeSessionStore store(keyring);
    FakeBadge badge;
    PlazaAPI api(store, badge);

    QList<double> floor, history, keystroke, month;
    QList<double> historyDecode, historyBuild, historyPaint;  // the tab's phases

    NativePaymentsView view(api, [] {});
    view.setLoadOnShow(false);
    view.resize(1180, 820);
    view.desk().setTab(PlazaPaymentsDesk::historyTab);
    view.desk().loading = false;
    view.show();
    paint(&view);
    // The floor and the tab are timed in turn, round by round, so that both meet the same load.
    for (int i = 0; i < kRuns; ++i) {
        {
            // Decoding alone: the records are freed after the clock stops, as the tab keeps its own.
            Replies r;
            floor << timeMs([&] { r = decode(paymentsBody, refundsBody); });
        }
        view.desk().ledger.reset();
        view.desk().refunds.reset();
        view.desk().notify();
        paint(&view);
        double decoded = 0, built = 0, painted = 0;
        history << timeMs([&] {
            Replies r;
            decoded = timeMs([&] { r = decode(paymentsBody, refundsBody); });
            built = timeMs([&] {
                view.desk().ledger = std::move(r.payments);
                view.desk().refunds = std::move(r.refunds);
                view.desk().notify();
            });
            painted = timeMs([&] { paint(&view); });
        });
        historyDecode << decoded;
        historyBuild << built;
        historyPaint << painted;
    }
    const QStringList queries{"r", "re", "ref", "ref 2", "ref 20", "ref 200", "ref 2001", "cedar", "c"};
    for (int i = 0; i < kRuns; ++i) {
        const QString q = queries.at(i % queries.size());
        keystroke << timeMs([&] {
            view.desk().set(&PlazaPaymentsDesk::historyQuery, q);
            paint(&view);
        });
    }
    view.hide();

    NativeMoneyHome home(api, [] {}, [] { return nullptr; });
    home.setLoadOnShow(false);
    home.resize(1180, 820);
    home.model().ledger = decode(paymentsBody, refundsBody).payments;
    home.model().schedules = PlazaSchedules{QStringLiteral("2026-12-16"), {}};
    home.model().month = QStringLiteral("2026-12");
    home.show();
    home.model().selectMonth(QStringLiteral("2026-11"));
    paint(&home);
    const QStringList months = home.model().months();
    for (int i = 0; i < kRuns; ++i) {
        const QString m = months.at((i + 2) % months.size());
        month << timeMs([&] {
            home.model().selectMonth(m);
            paint(&home);
        });
    }

    QTextStream out(stdout);
    const double f = median(floor);
    out << "Payments over " << kPayments << " payments and " << kPayments / 10 << " refund requests (median of " << kRuns
        << " runs)\n";
    out << QStringLiteral("  floor, decoding the two replies:        %1 ms\n").arg(f, 0, 'f', 2);
    const auto line = [&](const char* what, double ms, double goal) {
        out << QStringLiteral("  %1 %2 ms  ratio %3 (goal at most %4)\n")
                   .arg(QString::fromLatin1(what).leftJustified(38), QString::number(ms, 'f', 2), QString::number(ms / f, 'f', 3),
                        QString::number(goal));
    };
    line("History tab, replies to first paint:", median(history), 1.5);
    out << QStringLiteral("    of which decoding %1 ms, the tab built %2 ms, laid out and painted %3 ms\n")
               .arg(median(historyDecode), 0, 'f', 2)
               .arg(median(historyBuild), 0, 'f', 2)
               .arg(median(historyPaint), 0, 'f', 2);
    line("History search keystroke:", median(keystroke), 0.25);
    line("Money home month change:", median(month), 0.25);
    return 0;
}
