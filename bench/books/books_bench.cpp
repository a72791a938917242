// The owner's Books desk, on the sandbox's generated books (plaza-sandbox --generate):
//   1. Books page: an overview of 3,000 bills and invoices, 9,000 stored lines, 3,000 payments
//      and receipts and 2,000 unmatched bank rows. Floor: decoding the reply alone (strict
//      records). Whole: decoding it, handing it to the desk and painting the first screen of
//      the page (1280 × 820); and the rebuild after a post (the same on a desk already shown).
//      Goal 1.5.
//   2. Register grown to 5,000 entries by "Load more entries": the 50th page appended and
//      painted against the first. Goal 1.5.
//   3. Bank statement reader on a 900,000-byte file of 500 rows and on one of 40,000 short
//      lines (refused at the row count), against a bare split of the same text into lines and
//      fields. Goal 3.
// Prints medians, ratios and peak memory. Run with QT_QPA_PLATFORM=offscreen (set when unset).
#include "../bench_timing.h"
#include "api/plaza_api.h"
#include "api/session_store.h"
#include "books/owner_desk_view.h"
#include "platform/fake_badge.h"
#include "platform/fake_keyring.h"
#include "routes/books_data.h"
#include "core/build_paths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <sys/resource.h>

namespace {

constexpr int kRuns = 9;

double medianMs(const std::function<void()>& run, int runs = kRuns) { return plazaBenchMedianMs(run, runs); }

long peakMB() { return plazaBenchPeakKB() / 1024; }

QJsonObject baseBooks() {
    QFile f(plazaSandboxDataDir() + QStringLiteral("/books.json"));
    f.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(f.readAll()).object();
}

QString ratio(double whole, double floor, double goal) {
    return QString::number(whole / floor, 'f', 2) + QStringLiteral(" (goal <= ") + QString::number(goal, 'f', 2) + u')';
}

// The bare split: the text into lines, each line into its fields at commas.
std::size_t bareSplit(const QString& text) {
    std::size_t n = 0;
    for (const QString& line : text.split(u'\n')) n += line.split(u',').size();
    return n;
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
    QImage frame(1280, 820, QImage::Format_ARGB32_Premultiplied);

    // ---- 1. Books page -------------------------------------------------------------------
    {
        const QJsonObject books = PlazaSandboxBooks::generated(baseBooks(), 3000);
        const QByteArray reply = QJsonDocument(PlazaSandboxBooks::overview(books)).toJson(QJsonDocument::Compact);
        const long before = peakMB();
        const double decode = medianMs([&] {
            const auto o = PlazaAPI::decodeReply<PlazaBooksOverview>(reply);
            sink += o.bills.size();
        });
        const auto show = [&](NativeOwnerView& view) {
            view.model()->applyOverview(PlazaAPI::decodeReply<PlazaBooksOverview>(reply));
            view.render(&frame);
            sink += frame.pixel(10, 10);
        };
        const double whole = medianMs([&] {
            NativeOwnerView view(new NativeOwnerModel(api, {}, std::nullopt), {}, nullptr);
            view.resize(1280, 820);
            show(view);
        });
        NativeOwnerView shown(new NativeOwnerModel(api, {}, std::nullopt), {}, nullptr);
        shown.resize(1280, 820);
        show(shown);
        const double rebuild = medianMs([&] { show(shown); });
        out << "Books page: " << reply.size() / 1024 << " KB overview (3,000 bills and invoices, 9,000 lines, 3,000 "
            << "payments and receipts, 2,000 bank rows), median of " << kRuns << " runs\n";
        out << "  decode alone:                    " << QString::number(decode, 'f', 2) << " ms\n";
        out << "  decode + desk + first screen:    " << QString::number(whole, 'f', 2) << " ms, ratio "
            << ratio(whole, decode, 1.5) << "\n";
        out << "  rebuild after a post:            " << QString::number(rebuild, 'f', 2) << " ms, ratio "
            << ratio(rebuild, decode, 1.5) << "\n";
        out << "  peak memory: " << before << " MB before, " << peakMB() << " MB after\n";
    }

    // ---- 2. Register grown by "Load more entries" ----------------------------------------
    {
        const QJsonObject books = PlazaSandboxBooks::generated(baseBooks(), 5000);
        QList<QByteArray> pages;
        for (int i = 0; i < 50; ++i)
            pages.append(QJsonDocument(PlazaSandboxBooks::registerPage(books, i * 100, 100)).toJson(QJsonDocument::Compact));
        const QByteArray overview = QJsonDocument(PlazaSandboxBooks::overview(baseBooks())).toJson(QJsonDocument::Compact);
        QList<double> first, last;
        for (int run = 0; run < 5; ++run) {
            NativeOwnerView view(new NativeOwnerModel(api, {}, std::nullopt), {}, nullptr);
            view.resize(1280, 820);
            view.model()->applyOverview(PlazaAPI::decodeReply<PlazaBooksOverview>(overview));
            view.render(&frame);
            for (int i = 0; i < 50; ++i) {
                QElapsedTimer t;
                t.start();
                view.model()->appendRegisterPage(PlazaAPI::decodeReply<PlazaBooksRegister>(pages[i]));
                view.render(&frame);
                const double ms = t.nsecsElapsed() / 1e6;
                if (i == 0) first.append(ms);
                if (i == 49) last.append(ms);
            }
            sink += view.model()->register_->entries.size();
        }
        std::sort(first.begin(), first.end());
        std::sort(last.begin(), last.end());
        out << "Register: 50 pages of 100 entries appended and painted, median of 5 runs\n";
        out << "  first page:  " << QString::number(first[2], 'f', 2) << " ms\n";
        out << "  50th page:   " << QString::number(last[2], 'f', 2) << " ms, ratio " << ratio(last[2], first[2], 1.5) << "\n";
        out << "  peak memory: " << peakMB() << " MB\n";
    }

    // ---- 3. Bank statement reader --------------------------------------------------------
    {
        // 500 rows of about 1,800 bytes: a long notes column the reader ignores.
        QString wide = QStringLiteral("Date,Description,Amount,Reference,Notes\n");
        const QString filler(1700, u'n');
        for (int i = 0; i < 500; ++i)
            wide += QStringLiteral("2026-12-%1,\"Card %2, Austin TX\",-%3.%4,ref-%2,\"%5\"\n")
                        .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                        .arg(i)
                        .arg(10 + i)
                        .arg(i % 100, 2, 10, QLatin1Char('0'))
                        .arg(filler);
        wide.chop(2);  // the last notes field grows to the size limit
        wide += QString(900000 - wide.size() - 2, u'n') + QStringLiteral("\"\n");
        QString tall = QStringLiteral("Date,Description,Amount\n");
        for (int i = 0; i < 40000; ++i) tall += QStringLiteral("2026-12-01,x,1\n");
        const auto parse = [&](const QString& text) {
            try {
                sink += PlazaBankCSV::parse(text).size();
            } catch (const PlazaBankCSV::ParseError& e) {
                sink += e.message.size();
            }
        };
        const double wideParse = medianMs([&] { parse(wide); });
        const double wideSplit = medianMs([&] { sink += bareSplit(wide); });
        const double tallParse = medianMs([&] { parse(tall); });
        const double tallSplit = medianMs([&] { sink += bareSplit(tall); });
        out << "Bank statement reader, median of " << kRuns << " runs\n";
        out << "  " << wide.toUtf8().size() << " bytes, 500 rows: reader " << QString::number(wideParse, 'f', 2)
            << " ms, bare split " << QString::number(wideSplit, 'f', 2) << " ms, ratio " << ratio(wideParse, wideSplit, 3)
            << "\n";
        out << "  40,000 short lines (refused): reader " << QString::number(tallParse, 'f', 2) << " ms, bare split "
            << QString::number(tallSplit, 'f', 2) << " ms, ratio " << ratio(tallParse, tallSplit, 3) << "\n";
    }
    return sink == 0 ? 1 : 0;
}
