// The bookkeeping pages over 20,000 journal entries and 20,000 payments (the sandbox's
// generator):
//   floor: decoding the overview and payments replies alone (strict records);
//   pages: decoding them, shaping the pages' lists and painting the first Transactions page,
//          and the same for the Invoices page (a page already on screen, 1280 × 820);
//   keystroke: one more character in the Transactions search, the list narrowed and painted.
// The floor and the two pages are timed in turn, round by round. Prints the medians and their
// ratios against the goals (pages 1.5, keystroke 0.25).
// Then the owner's Books tab (the desk the pages open) over the generated books of 5,000
// (plaza-sandbox --generate 5000: 2,500 bills and 2,500 invoices with 15,000 stored lines, 5,000
// payments and receipts, 3,333 unmatched bank rows), the same way:
//   floor: decoding the overview, the year-to-date report and the register's first page alone;
//   tab:   decoding them, handing them to a desk that shows its loading state, and painting the
//          first screen of the Books tab (1280 × 820). Goal 1.5.
// It also prints how tall the page stands and where its actions sit.
// Run with QT_QPA_PLATFORM=offscreen (set here when unset).
#include "../bench_timing.h"
#include "api/plaza_api.h"
#include "api/session_store.h"
#include "books/books_list.h"
#include "books/home/books_home_view.h"
#include "books/owner_desk_view.h"
#include "core/build_paths.h"
#include "core/generate.h"
#include "platform/background_pool.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"
#include "routes/books_data.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QImage>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 20000;
constexpr int kRuns = 15;

QByteArray overviewReply() {
    const QJsonObject o{{"company", "Halvorn Digital LLC"}, {"source_linked", true}, {"accounts", QJsonArray{}},
                        {"entries", PlazaSandboxGenerate::booksEntries(kRows)}, {"entry_count", kRows}, {"bills", QJsonArray{}},
                        {"customer_invoices", QJsonArray{}}, {"bank_rows", QJsonArray{}}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray paymentsReply() { return QJsonDocument(PlazaSandboxGenerate::payments(kRows)).toJson(QJsonDocument::Compact); }

constexpr int kBooks = 5000;

// The sandbox's books as plaza-sandbox --generate 5000 serves them.
QJsonObject generatedBooks() {
    QFile f(plazaSandboxDataDir() + QStringLiteral("/books.json"));
    f.open(QIODevice::ReadOnly);
    return PlazaSandboxBooks::generated(QJsonDocument::fromJson(f.readAll()).object(), kBooks);
}

// Where a button of the page sits, from the page's top (-1: not found).
int pageY(QScrollArea* page, const QString& text) {
    for (QPushButton* b : page->widget()->findChildren<QPushButton*>())
        if (b->text() == text) return b->mapTo(page->widget(), QPoint(0, 0)).y();
    return -1;
}

// What the last run left for the event loop (the replaced lists) is done between runs.
double medianMs(const std::function<void()>& run) { return plazaBenchMedianMs(run, kRuns, true); }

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

    const QByteArray overview = overviewReply();
    const QByteArray payments = paymentsReply();
    std::size_t sink = 0;

    // The decoded lists are freed untimed between runs, as the pages' replaced lists are.
    auto decodeAlone = [&] {
        auto o = std::make_shared<PlazaBooksOverview>(PlazaAPI::decodeReply<PlazaBooksOverview>(overview));
        auto p = std::make_shared<QList<PlazaPayment>>(PlazaAPI::decodeReply<QList<PlazaPayment>>(payments));
        sink += o->entries.size() + p->size();
        QTimer::singleShot(0, &app, [o = std::move(o), p = std::move(p)] {});
    };

    QImage frame(1280, 820, QImage::Format_ARGB32_Premultiplied);
    auto pageOn = [&](const QString& section) {
        auto page = std::make_shared<NativeBooksHome>(api, std::function<void()>{});
        page->setSection(section);
        page->resize(1280, 820);
        page->render(&frame);  // the page on screen before the replies arrive
        return page;
    };
    const auto transactionsPage = pageOn(QStringLiteral("Transactions"));
    const auto invoicesPage = pageOn(QStringLiteral("Invoices"));
    auto pageRun = [&](NativeBooksHome& page) {
        return [&] {
            auto o = PlazaAPI::decodeReply<PlazaBooksOverview>(overview);
            auto p = PlazaAPI::decodeReply<QList<PlazaPayment>>(payments);
            page.model().show(std::move(o), std::move(p));
            page.render(&frame);
            sink += frame.pixel(10, 10);
        };
    };
    // The floor and the pages in turn, so the machine's slower spells fall on each alike.
    const QList<double> medians =
        plazaBenchInterleavedMediansMs({decodeAlone, pageRun(*transactionsPage), pageRun(*invoicesPage)}, kRuns, true);
    const double decode = medians[0], transactions = medians[1], invoices = medians[2];

    NativeBooksHome page(api, {});
    page.setSection(QStringLiteral("Transactions"));
    page.resize(1280, 820);
    page.model().show(PlazaAPI::decodeReply<PlazaBooksOverview>(overview), PlazaAPI::decodeReply<QList<PlazaPayment>>(payments));
    page.render(&frame);
    auto* search = page.findChild<QLineEdit*>(QStringLiteral("booksSearchField"));
    int typed = 0;
    const double keystroke = medianMs([&] {
        // Alternate between "re" and "r": every run narrows or widens the whole list.
        if (typed++ % 2 == 0) QTest::keyClick(search, Qt::Key_E);
        else QTest::keyClick(search, Qt::Key_Backspace);
        page.render(&frame);
        sink += page.model().filteredTransactions().size();
    });

    // Where one Transactions run's time goes.
    QString phases;
    {
        NativeBooksHome probe(api, {});
        probe.setSection(QStringLiteral("Transactions"));
        probe.resize(1280, 820);
        probe.render(&frame);
        QElapsedTimer t;
        t.start();
        auto o = PlazaAPI::decodeReply<PlazaBooksOverview>(overview);
        auto p = PlazaAPI::decodeReply<QList<PlazaPayment>>(payments);
        const double d = t.nsecsElapsed() / 1e6;
        probe.model().show(std::move(o), std::move(p));
        const double s = t.nsecsElapsed() / 1e6;
        probe.render(&frame);
        const double r = t.nsecsElapsed() / 1e6;
        phases = QStringLiteral("decode %1, shape and build the page %2, paint %3 ms").arg(d, 0, 'f', 1).arg(s - d, 0, 'f', 1).arg(r - s, 0, 'f', 1);
    }

    // ---- The owner's Books tab over the generated books ------------------------------------
    PlazaSession owner;
    owner.id = QStringLiteral("u-1");
    owner.name = QStringLiteral("Maren Halvorn");
    owner.apps = {QStringLiteral("Books"), QStringLiteral("Payroll")};
    owner.owner = true;
    owner.books_owner = true;
    api.setSession(owner);
    const QJsonObject books = generatedBooks();
    const QByteArray booksOverview = QJsonDocument(PlazaSandboxBooks::overview(books)).toJson(QJsonDocument::Compact);
    const QByteArray booksRegister = QJsonDocument(PlazaSandboxBooks::registerPage(books, 0, 100)).toJson(QJsonDocument::Compact);
    const QByteArray booksReport = QJsonDocument(QJsonObject{{"start", "2026-01-01"}, {"end", "2026-12-16"}, {"revenue", 91250000},
                                                             {"expenses", 78100000}, {"net_income", 13150000}})
                                       .toJson(QJsonDocument::Compact);
    auto decodeBooks = [&] {
        auto o = std::make_shared<PlazaBooksOverview>(PlazaAPI::decodeReply<PlazaBooksOverview>(booksOverview));
        auto r = std::make_shared<PlazaBooksReport>(PlazaAPI::decodeReply<PlazaBooksReport>(booksReport));
        auto g = std::make_shared<PlazaBooksRegister>(PlazaAPI::decodeReply<PlazaBooksRegister>(booksRegister));
        sink += o->bills.size() + g->entries.size() + size_t(r->revenue);
        QTimer::singleShot(0, &app, [o = std::move(o), r = std::move(r), g = std::move(g)] {});
    };
    // Desks on screen in their loading state before the replies arrive: one for each run.
    std::vector<std::unique_ptr<NativeOwnerView>> desks;
    const auto newDesk = [&] {
        auto desk = std::make_unique<NativeOwnerView>(new NativeOwnerModel(api, {}, std::nullopt), NativeOwnerPayrollPane{}, nullptr);
        desk->resize(1280, 820);
        desk->render(&frame);
        return desk;
    };
    const auto showBooks = [&](NativeOwnerView& desk) {
        NativeOwnerModel& m = *desk.model();
        m.applyOverview(PlazaAPI::decodeReply<PlazaBooksOverview>(booksOverview));
        m.report = PlazaAPI::decodeReply<PlazaBooksReport>(booksReport);
        m.appendRegisterPage(PlazaAPI::decodeReply<PlazaBooksRegister>(booksRegister));
        desk.render(&frame);
        sink += frame.pixel(10, 10);
    };
    for (int i = 0; i <= kRuns; ++i) desks.push_back(newDesk());
    std::size_t nextDesk = 0;
    // Each run's desk goes untimed before the next run, as the floor's decoded replies do.
    const QList<double> booksMedians = plazaBenchInterleavedMediansMs(
        {decodeBooks,
         [&] {
             const std::size_t i = nextDesk++;
             showBooks(*desks[i]);
             QTimer::singleShot(0, &app, [&desks, i] { desks[i].reset(); });
         }},
        kRuns, true);
    QCoreApplication::processEvents();
    desks.clear();
    // Where the page stands once on screen and laid out.
    desks.push_back(newDesk());
    showBooks(*desks.front());
    QScrollArea* booksPage = desks.front()->findChild<QScrollArea*>();
    for (QScrollArea* area : desks.front()->findChildren<QScrollArea*>())
        if (area->accessibleName() == QLatin1String("Books")) booksPage = area;
    desks.front()->show();
    QCoreApplication::processEvents();
    if (booksPage && booksPage->widget()) booksPage->widget()->layout()->activate();
    const int pageHeight = booksPage && booksPage->widget() ? booksPage->widget()->height() : -1;
    const int previewY = booksPage ? pageY(booksPage, QStringLiteral("Preview reconciliation")) : -1;
    const int entryY = booksPage ? pageY(booksPage, QStringLiteral("New journal entry")) : -1;
    desks.clear();

    QTextStream out(stdout);
    out << "Bookkeeping pages, " << kRows << " journal entries and " << kRows << " payments (" << (overview.size() + payments.size()) / 1024
        << " KB of replies), median of " << kRuns << " runs\n";
    out << "  decode alone:                         " << QString::number(decode, 'f', 2) << " ms\n";
    out << "  decode + shape + Transactions page:   " << QString::number(transactions, 'f', 2) << " ms  ratio "
        << QString::number(transactions / decode, 'f', 2) << " (goal <= 1.50)\n";
    out << "  decode + shape + Invoices page:       " << QString::number(invoices, 'f', 2) << " ms  ratio "
        << QString::number(invoices / decode, 'f', 2) << " (goal <= 1.50)\n";
    out << "  one keystroke in the search:          " << QString::number(keystroke, 'f', 2) << " ms  ratio "
        << QString::number(keystroke / decode, 'f', 2) << " (goal <= 0.25)\n";
    out << "  phases of one Transactions run: " << phases << "\n";
    out << "Owner's Books tab, generated books of " << kBooks << " (" << (booksOverview.size() + booksRegister.size()) / 1024
        << " KB of replies), median of " << kRuns << " runs\n";
    out << "  decode alone:                         " << QString::number(booksMedians[0], 'f', 2) << " ms\n";
    out << "  decode + desk + first Books screen:   " << QString::number(booksMedians[1], 'f', 2) << " ms  ratio "
        << QString::number(booksMedians[1] / booksMedians[0], 'f', 2) << " (goal <= 1.50)\n";
    out << "  the page " << pageHeight << " px tall; \"Preview reconciliation\" at y = " << previewY
        << ", \"New journal entry\" at y = " << entryY << "\n";
    return sink == 0 ? 1 : 0;
}
