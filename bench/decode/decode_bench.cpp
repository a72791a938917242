// Times the strict record decoder on large replies against QJsonDocument::fromJson of the same
// bytes alone (the floor: decoding can never be faster than parsing). The goal is a ratio of
// at most 2: building the records costs no more than the parse itself.
#include "records/chat.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {

constexpr int kRecords = 10000;
constexpr int kRuns = 25;

QByteArray roomsReply() {
    QJsonArray rooms;
    for (int i = 0; i < kRecords; ++i) {
        QJsonObject r{{"id", QStringLiteral("room-%1").arg(i)}, {"name", QStringLiteral("project-%1").arg(i)},
                      {"kind", i % 5 ? "channel" : "dm"}, {"unread", i % 17}};
        if (i % 3) r.insert("list_rank", i);
        if (i % 7 == 0) r.insert("listed", false);
        rooms.append(r);
    }
    return QJsonDocument(rooms).toJson(QJsonDocument::Compact);
}

QByteArray messagesReply() {
    QJsonArray messages;
    for (int i = 1; i <= kRecords; ++i) {
        QJsonObject m{{"id", QStringLiteral("m-%1").arg(i)},
                      {"user_id", QStringLiteral("u%1").arg(1 + i % 12)},
                      {"author", QStringLiteral("Teammate %1").arg(1 + i % 12)},
                      {"body", QStringLiteral("Message %1: the launch checklist is in the drive, please review by Friday.").arg(i)},
                      {"created_at", QStringLiteral("2026-12-16T10:%1:00Z").arg(i % 60, 2, 10, QLatin1Char('0'))},
                      {"seq", i},
                      {"reply_count", i % 4},
                      {"attachments", i % 10 ? QJsonArray() : QJsonArray{QJsonObject{{"id", "f1"}, {"name", "a.png"}, {"size", 1200}, {"media_type", "image/png"}}}},
                      {"version", 1}};
        if (i % 6 == 0) m.insert("reactions", QJsonArray{QJsonObject{{"emoji", "+1"}, {"count", 2}, {"mine", true}}});
        if (i % 9 == 0) m.insert("parent_id", QStringLiteral("m-%1").arg(i - 1));
        messages.append(m);
    }
    return QJsonDocument(QJsonObject{{"messages", messages}, {"last_seq", kRecords}, {"has_more", false}})
        .toJson(QJsonDocument::Compact);
}

qint64 timed(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return t.nsecsElapsed() / 1000;
}

volatile qsizetype g_sink = 0;

// Each side runs kRuns times in a row after one warm-up run and the fastest run counts: the
// steady state of a client that reads the same kind of reply again and again. (Alternating the
// two sides measures mostly how the allocator reuses the parse's freed blocks.)
qint64 fastest(const std::function<void()>& work) {
    work();
    qint64 best = std::numeric_limits<qint64>::max();
    for (int run = 0; run < kRuns; ++run) best = std::min(best, timed(work));
    return best;
}

bool report(QTextStream& out, const char* what, const QByteArray& bytes, const std::function<qsizetype()>& decode) {
    const qint64 parse = fastest([&] { g_sink = QJsonDocument::fromJson(bytes).isNull() ? 0 : 1; });
    const qint64 records = fastest([&] { g_sink = decode(); });
    const double ratio = double(records) / double(std::max<qint64>(parse, 1));
    out << what << ": " << kRecords << " records, " << bytes.size() / 1024 << " KiB; parse alone " << parse
        << " us, decode " << records << " us, ratio " << QString::number(ratio, 'f', 2) << " (goal <= 2.00)"
        << (ratio <= 2.0 ? "" : "  ABOVE GOAL") << Qt::endl;
    return ratio <= 2.0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QByteArray rooms = roomsReply();
    const QByteArray messages = messagesReply();
    bool ok = report(out, "PlazaRoom list", rooms,
                     [&] { return plaza::decode::fromBytes<QList<PlazaRoom>>(rooms).size(); });
    ok = report(out, "PlazaMessagePage", messages,
                [&] { return plaza::decode::fromBytes<PlazaMessagePage>(messages).messages.size(); }) && ok;
    return ok ? 0 : 1;
}
