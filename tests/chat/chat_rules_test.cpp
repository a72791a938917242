// The chat page's pure rules: timestamps, row grouping, list order, names and signatures.
#include "records/text_rules.h"
#include "records/service_time.h"
#include "chat/chat_media.h"
#include "chat/chat_outgoing.h"
#include "chat/chat_rules.h"
#include "chat/chat_time.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QImage>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Builds an expected instant in UTC, so comparisons against it do not depend on the machine's time
// zone.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// The time stays raw text, so a case can pass one that cannot be read, such as "soon". A deleted
// message reuses its creation time as the deletion time, and an unset `deleted_at` means the
// message still stands.
PlazaMessage msg(const QString& id, const QString& user, const QString& at, qint64 seq, bool deleted = false) {
    PlazaMessage m;
    m.id = id;
    m.user_id = user;
    m.created_at = at;
    m.seq = seq;
    if (deleted) m.deleted_at = at;
    return m;
}

}  // namespace

// Each row pairs a text with the instant it must yield. An offset is subtracted to reach UTC:
// 10:20:30+02:00 is 08:20:30, and 10:20:30-0130 is 11:50:30.
TEST(ChatTime, ReadsEachServerFormAndHonoursOffsets) {
    struct Case {
        const char* text;
        // Empty means the text must be refused outright, as for a date without a time, a day that
        // does not exist, or extra characters after the zone.
        std::optional<QDateTime> want;
    } cases[] = {
        {"2024-05-01T10:20:30.123Z", utc(2024, 5, 1, 10, 20, 30, 123)},
        {"2024-05-01T10:20:30Z", utc(2024, 5, 1, 10, 20, 30)},
        {"2024-05-01T10:20:30+02:00", utc(2024, 5, 1, 8, 20, 30)},
        {"2024-05-01T10:20:30-0130", utc(2024, 5, 1, 11, 50, 30)},
        // Zone-less times are UTC, never local time.
        {"2024-05-01 10:20:30", utc(2024, 5, 1, 10, 20, 30)},
        {"2024-05-01T10:20:30", utc(2024, 5, 1, 10, 20, 30)},
        {"2024-05-01 10:20:30.5+02", utc(2024, 5, 1, 8, 20, 30, 500)},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"2024-05-01", std::nullopt},
        {"2024-02-30T10:00:00Z", std::nullopt},
        {"2024-05-01T25:00:00Z", std::nullopt},
        {"2024-05-01T10:20:30Zjunk", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = plazaReadServiceTime(QString::fromLatin1(c.text), MessagesTime::forms);
        // Checked apart from the value, so a text wrongly accepted or wrongly refused fails here,
        // and the comparison below runs only when both sides hold a time.
        EXPECT_EQ(got.has_value(), c.want.has_value()) << c.text;
        if (got && c.want) {
            // Milliseconds since the epoch compare the instant itself, including fractions: ".5"
            // must arrive as 500 ms.
            EXPECT_EQ(got->toMSecsSinceEpoch(), c.want->toMSecsSinceEpoch()) << c.text;
        }
    }
}

// The second argument plays the part of now. Labels go by calendar date, not elapsed time: noon on
// 31 December is "Yesterday" at 09:00 the next morning, although only 21 hours have passed.
TEST(ChatTime, DayLabelsAroundNewYear) {
    const QDateTime lastDay = QDateTime(QDate(2024, 12, 31), QTime(12, 0));
    EXPECT_EQ(MessagesTime::dayLabel(lastDay, QDateTime(QDate(2025, 1, 1), QTime(9, 0))), QStringLiteral("Yesterday"));
    EXPECT_TRUE(MessagesTime::dayLabel(lastDay, QDateTime(QDate(2025, 1, 2), QTime(9, 0))).contains(QStringLiteral("2024")));
    EXPECT_EQ(MessagesTime::dayLabel(lastDay, lastDay.addSecs(3600)), QStringLiteral("Today"));
}

// Every case holds two messages and checks both rows: the first must look the same throughout, the
// second shows the rule under test.
TEST(ChatRowLayout, GroupsByAuthorTimeDayAndNewMark) {
    // Local times keep the day rule independent of the machine's zone.
    auto at = [](int day, int h, int m, int s) {
        // Takes a local wall time and writes it as UTC text, as a message carries it. The pair
        // 23:59:30 and 00:00:30 therefore straddles local midnight in whatever zone the test runs.
        return QDateTime(QDate(2026, 3, day), QTime(h, m, s)).toUTC().toString(Qt::ISODate);
    };
    // The limit for one group lies between 299 s (10:04:59 after 10:00:00) and 300 s. An
    // unreadable time does not split a group by itself; a change of author still does.
    struct Case {
        const char* name;
        QList<PlazaMessage> messages;
        // The `seq` of the first new message, or empty when nothing is new. With 2, the second row
        // carries the mark and starts a group although it follows 5 s later.
        std::optional<qint64> newFrom;
        // The flags stand in the order day divider, new mark, header.
        ChatRowLayout second;
    } cases[] = {
        {"299 s later, same author", {msg("a", "u1", at(2, 10, 0, 0), 1), msg("b", "u1", at(2, 10, 4, 59), 2)}, {}, {false, false, false}},
        {"300 s later starts a group", {msg("a", "u1", at(2, 10, 0, 0), 1), msg("b", "u1", at(2, 10, 5, 0), 2)}, {}, {false, false, true}},
        {"after a deleted message", {msg("a", "u1", at(2, 10, 0, 0), 1, true), msg("b", "u1", at(2, 10, 1, 0), 2)}, {}, {false, false, true}},
        {"across midnight", {msg("a", "u1", at(2, 23, 59, 30), 1), msg("b", "u1", at(3, 0, 0, 30), 2)}, {}, {true, false, true}},
        {"the first new message", {msg("a", "u1", at(2, 10, 0, 0), 1), msg("b", "u1", at(2, 10, 0, 5), 2)}, 2, {false, true, true}},
        {"earlier than its predecessor", {msg("a", "u1", at(2, 10, 5, 0), 1), msg("b", "u1", at(2, 10, 0, 0), 2)}, {}, {false, false, false}},
        {"unreadable time, same author", {msg("a", "u1", at(2, 10, 0, 0), 1), msg("b", "u1", "soon", 2)}, {}, {false, false, false}},
        {"unreadable time, other author", {msg("a", "u1", at(2, 10, 0, 0), 1), msg("b", "u2", "soon", 2)}, {}, {false, false, true}},
    };
    for (const Case& c : cases) {
        QList<std::optional<QDateTime>> times;
        // Runs parallel to the messages, one entry each, with an empty entry for a time that
        // cannot be read, so the indexes stay aligned.
        for (const PlazaMessage& m : c.messages) times.append(plazaReadServiceTime(m.created_at, MessagesTime::forms));
        // Row 0 has no predecessor, so it shows its day and header in every case, even when it is
        // deleted. It never shows the new mark here, since the only mark used points at `seq` 2.
        EXPECT_EQ(ChatRowLayout::compute(c.messages, times, 0, c.newFrom), (ChatRowLayout{true, false, true})) << c.name;
        const ChatRowLayout got = ChatRowLayout::compute(c.messages, times, 1, c.newFrom);
        // The flags are compared one by one so that a failure names the one that is wrong.
        EXPECT_EQ(got.showsDay, c.second.showsDay) << c.name;
        EXPECT_EQ(got.showsNew, c.second.showsNew) << c.name;
        EXPECT_EQ(got.showsHeader, c.second.showsHeader) << c.name;
    }
}

TEST(ChatRules, ListOrderSearchAndRanks) {
    // The id doubles as the name, so a search by name can be read off the resulting ids. Leaving
    // `listed` unset keeps the room visible; only an explicit false hides it.
    auto room = [](const QString& id, std::optional<qint64> rank, std::optional<bool> listed = std::nullopt) {
        PlazaRoom r;
        r.id = id;
        r.name = id;
        r.kind = QStringLiteral("channel");
        r.list_rank = rank;
        r.listed = listed;
        return r;
    };
    // Only b and c have a preview, c's a day newer. Sorting by time thus gives c, b, and then the
    // rooms without one.
    QHash<QString, PlazaMessage> previews;
    previews.insert(QStringLiteral("b"), msg("m", "u", "2026-01-02T10:00:00Z", 1));
    previews.insert(QStringLiteral("c"), msg("m", "u", "2026-01-03T10:00:00Z", 1));
    auto ids = [](const QList<PlazaRoom>& rooms) {
        QStringList out;
        for (const PlazaRoom& r : rooms) out << r.id;
        return out.join(QLatin1Char(','));
    };
    // All ranked: the service's order even though c is newer.
    EXPECT_EQ(ids(ChatRules::filteredRooms({room("a", 1), room("b", 2), room("c", 3)}, {}, previews)), QStringLiteral("a,b,c"));
    // One without rank: newest first, rooms without a preview last in service order.
    EXPECT_EQ(ids(ChatRules::filteredRooms({room("a", 1), room("d", 4), room("b", 2), room("c", {})}, {}, previews)),
              QStringLiteral("c,b,a,d"));
    // Unlisted rooms hide unless a search names them, in any letter case.
    EXPECT_EQ(ids(ChatRules::filteredRooms({room("a", 1), room("Hidden", 2, false)}, {}, previews)), QStringLiteral("a"));
    // The search brings the unlisted room back and at the same time drops "a", which does not
    // match.
    EXPECT_EQ(ids(ChatRules::filteredRooms({room("a", 1), room("Hidden", 2, false)}, QStringLiteral("hID"), previews)),
              QStringLiteral("Hidden"));
    // A query matches at the start or in the middle of "quill" in any letter case; one letter
    // more, "quills", no longer does.
    for (const char* keeps : {"q", "QUI", "quill", "ill"}) EXPECT_TRUE(ChatRules::showsAgentRow(QString::fromLatin1(keeps))) << keeps;
    for (const char* hides : {"quills", "bob"}) EXPECT_FALSE(ChatRules::showsAgentRow(QString::fromLatin1(hides))) << hides;
}

TEST(ChatRules, MeetingNames) {
    // Each person gives the first word of their name in lower case, without letters outside plain
    // ASCII: "Zoë" becomes "zo". A name with nothing left, such as "!!!", adds no part and no
    // dash.
    EXPECT_EQ(ChatRules::meetingChannelName(QStringLiteral("Ann Lee"), {QStringLiteral("bob smith"), QString::fromUtf8("Zoë")}),
              QStringLiteral("meet-ann-bob-zo"));
    EXPECT_EQ(ChatRules::meetingChannelName(QString(), {QString::fromUtf8("Élise"), QStringLiteral("!!!")}), QStringLiteral("meet-lise"));
    EXPECT_EQ(ChatRules::meetingChannelName(QString(), {}), QStringLiteral("meet-"));
    // Uncut, this would be 5 + 40 + 1 + 40 = 86 characters; the name stops at 60.
    EXPECT_EQ(ChatRules::meetingChannelName(QString(40, QLatin1Char('a')), {QString(40, QLatin1Char('b'))}).size(), 60);
    // The suffix is the last four digits of the number, with leading zeros kept: 1700000000042
    // gives "0042".
    EXPECT_EQ(ChatRules::meetingFallbackName(QStringLiteral("meet-ann-bob"), 1700000000042), QStringLiteral("meet-ann-bob-0042"));
    // A long base is cut to 52 characters, and the dash with four digits brings it to 57.
    EXPECT_EQ(ChatRules::meetingFallbackName(QString(70, QLatin1Char('x')), 1).size(), 57);
}

TEST(ChatRules, GifCommandAndFileNames) {
    struct Query {
        const char* text;
        // Empty optional means the text is no GIF command; an empty string means the command came
        // without search words. Any white space may follow the command, a line break included, but
        // "/gifcats" is not one.
        std::optional<QString> words;
    } queries[] = {
        {"/gif cats", QStringLiteral("cats")},      {"  /GIF   Happy Dance \n", QStringLiteral("Happy Dance")},
        {"/gif", QString()},                         {"/gif   ", QString()},
        {"/gif\ncats", QStringLiteral("cats")},     {"/gifs", std::nullopt},
        {"/gifcats", std::nullopt},                  {"hello /gif cats", std::nullopt},
        {"", std::nullopt},
    };
    for (const Query& q : queries) EXPECT_EQ(ChatRules::gifQuery(QString::fromUtf8(q.text)), q.words) << q.text;
    struct Name {
        const char* title;
        // Slashes, colons and emoji drop out without a replacement, so "party", emoji, "time"
        // keeps both spaces around the gap. Only the ends are trimmed, accented letters stay, and
        // a title with nothing left becomes "GIF".
        const char* name;
    } names[] = {
        {"Happy Dance!", "Happy Dance.gif"}, {"", "GIF.gif"},       {"!!!", "GIF.gif"},
        {"  spaced  out  ", "spaced  out.gif"}, {"cat/dog: 2", "catdog 2.gif"}, {"Café olé", "Café olé.gif"},
        {"party \xF0\x9F\x8E\x89 time", "party  time.gif"}, {"cat.gif", "cat.gif.gif"},
    };
    for (const Name& n : names) EXPECT_EQ(ChatRules::gifFileName(QString::fromUtf8(n.title)), QString::fromUtf8(n.name)) << n.title;
    // The limit of 60 applies to the title alone; the extension comes on top.
    EXPECT_EQ(ChatRules::gifFileName(QString(100, QLatin1Char('a'))), QString(60, QLatin1Char('a')) + QStringLiteral(".gif"));
}

TEST(ChatRules, SendSignatureAndSizes) {
    EXPECT_EQ(ChatRules::sendSignature(QStringLiteral("hi"), QStringLiteral("r1"), {}), QStringLiteral("hi|r1|"));
    // The id is random on each run, yet the expected signature is fixed: only the name and the
    // content count. The same file attached twice is listed twice.
    const ChatDraftFile f{QUuid::createUuid(), QStringLiteral("a.txt"), QByteArray("abc")};
    EXPECT_EQ(ChatRules::sendSignature(QString(), QStringLiteral("r1"), {f, f}),
              QStringLiteral("|r1|a.txt:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad|"
                             "a.txt:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // Wide pictures shrink to 280 across in proportion, smaller ones keep their size, and a size
    // with a zero side falls back to 280 by 210.
    EXPECT_EQ(ChatRules::displaySize({560, 280}), QSize(280, 140));
    EXPECT_EQ(ChatRules::displaySize({100, 50}), QSize(100, 50));
    EXPECT_EQ(ChatRules::displaySize({0, 50}), QSize(280, 210));
    // An "e" followed by a combining accent is two code points but one character to the reader.
    EXPECT_EQ(plazaGraphemeCount(QString::fromUtf8("e\xCC\x81")), 1);
}

TEST(ChatOutgoing, PreparesSmallFilesAndShrinksLargePictures) {
    EXPECT_FALSE(ChatOutgoing::prepared(QStringLiteral("empty.txt"), QByteArray(), 100));
    // The limit is inclusive: 100 bytes pass unchanged at a limit of 100, while 101 bytes that are
    // no picture are refused below.
    const auto small = ChatOutgoing::prepared(QStringLiteral("a.pdf"), QByteArray(100, 'x'), 100);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->name, QStringLiteral("a.pdf"));
    EXPECT_FALSE(ChatOutgoing::prepared(QStringLiteral("big.pdf"), QByteArray(101, 'x'), 100));
    // A noisy picture over the limit comes back as a smaller JPEG named after it.
    QImage img(400, 300, QImage::Format_ARGB32);
    // The noise compresses badly, which keeps the PNG large, and every odd column is fully
    // transparent, which a JPEG cannot store.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgba((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256, x % 2 ? 0 : 255));
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    // A quarter of the PNG's own size, so the original can never pass as it is, however well this
    // Qt build compresses it.
    const qint64 limit = png.size() / 4;
    // The extension is replaced, or added when there is none; a name that is only an extension
    // becomes "image".
    for (const auto& [name, want] : {std::pair{"holiday.png", "holiday.jpg"}, {"photo", "photo.jpg"}, {".png", "image.jpg"}}) {
        const auto shrunk = ChatOutgoing::prepared(QString::fromLatin1(name), png, limit);
        ASSERT_TRUE(shrunk) << name;
        EXPECT_EQ(shrunk->name, QString::fromLatin1(want));
        EXPECT_LE(shrunk->data.size(), limit);
        EXPECT_TRUE(shrunk->data.startsWith("\xFF\xD8")) << "a JPEG";
    }
}

TEST(ChatMedia, CopiesGetSafeNamesMatchingTheirBytes) {
    const QByteArray pdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n");
    // Folder parts are dropped from the name, and one that leaves nothing, such as "..", becomes
    // "file" with the extension taken from the bytes.
    EXPECT_EQ(chatMediaName(pdf, QStringLiteral("../../report.pdf")), QStringLiteral("report.pdf"));
    EXPECT_EQ(chatMediaName(pdf, QStringLiteral("..")), QStringLiteral("file.pdf"));
    // A name that claims another kind gets the kind of the bytes.
    EXPECT_EQ(chatMediaName(pdf, QStringLiteral("invoice.desktop")), QStringLiteral("invoice.pdf"));
}

TEST(ChatMedia, CopiesLandInAPrivateFolderWhateverTheIdAndName) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Kept to restore at the end, since the environment is shared by every test in this process.
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", home.path().toUtf8());
    const QByteArray pdf("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n");
    // The folder exists already with loose rights: they are narrowed to the owner.
    const std::optional<QString> first = chatMediaFolder();
    ASSERT_TRUE(first);
    // Opens the folder to other users on purpose, so that the next call has rights to take away.
    QFile::setPermissions(*first, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const std::optional<QString> folder = chatMediaFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(QFileInfo(*folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    // The ids try to climb out, name an absolute path and nest a folder; each copy must still land
    // inside the media folder.
    for (const QString& id : {QStringLiteral("../../escape"), QStringLiteral("/etc/passwd"), QStringLiteral("a/b")}) {
        PlazaAttachment file;
        file.id = id;
        file.name = QStringLiteral("../../report.desktop");
        const std::optional<QString> path = chatMediaCopy(pdf, file);
        ASSERT_TRUE(path) << id.toStdString();
        const QString canonical = QFileInfo(*path).canonicalFilePath();
        // Both paths are canonical, so ".." and symbolic links are resolved before comparing. The
        // added slash keeps a sibling folder whose name merely begins the same from matching.
        EXPECT_TRUE(canonical.startsWith(QFileInfo(*folder).canonicalFilePath() + QLatin1Char('/'))) << canonical.toStdString();
        EXPECT_EQ(QFileInfo(*path).fileName(), QStringLiteral("report.pdf"));
    }
    // A null value means the variable was not set at all, which differs from set but empty, so it
    // is removed again.
    if (cache.isNull()) qunsetenv("XDG_CACHE_HOME");
    else qputenv("XDG_CACHE_HOME", cache);
}
