// The shell's own writes in the table of every write: the sign-in card's code exchange, the
// sign-out and the seeding of the account's accent with this computer's. (The section column's rename and remove of an agent
// conversation are the agent's operations, in the agent's rows.) And the check that the shell,
// the chat, the agent and the huddle engine send no write of their own: each goes through an
// operation of the API library, so the table names it.
#include "every_write.h"

#include "core/build_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

// A namespace of its own: the table's files are compiled in one batch.
namespace every_write_shell {
namespace {

const PlazaWriteRows rows{
    PlazaWriteRow::harmless("NativeAuth::signIn",
                            "the service exchanges a sign-in code once, right or wrong: a second exchange of it is refused"),
    PlazaWriteRow::harmless("PlazaAPI::logout",
                            "it ends the session: a second sign-out finds none, and the session ends on this computer "
                            "whatever the service answered"),
    PlazaWriteRow::harmless("setAccent",
                            "it sets the account's accent to the colour sent; the shell's seed asks only-if-unset, so "
                            "the service keeps an accent already set"),
};

// The source with comments blanked (string literals kept: verbs are string literals).
QString withoutComments(const QString& s) {
    QString out = s;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i] == u'"') {
            for (++i; i < out.size() && out[i] != u'"'; ++i)
                if (out[i] == u'\\') ++i;
        } else if (out.mid(i, 2) == QLatin1String("//")) {
            while (i < out.size() && out[i] != u'\n') out[i++] = u' ';
        } else if (out.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = out.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != u'\n') out[i] = u' ';
            --i;
        }
    }
    return out;
}

// The second top-level argument of the call whose "(" is at `open`, or none.
std::optional<QString> secondArgument(const QString& s, qsizetype open) {
    int depth = 0;
    qsizetype start = -1;
    for (qsizetype i = open; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (ch == u'"') {
            for (++i; i < s.size() && s[i] != u'"'; ++i)
                if (s[i] == u'\\') ++i;
            continue;
        }
        if (ch == u'(' || ch == u'{' || ch == u'[') ++depth;
        else if (ch == u')' || ch == u'}' || ch == u']') {
            if (--depth == 0) return start < 0 ? std::nullopt : std::optional<QString>(s.mid(start, i - start).trimmed());
        } else if (ch == u',' && depth == 1) {
            if (start >= 0) return s.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    return std::nullopt;
}

// Where `source` sends a request of the client with a verb that is not plainly GET, as lines.
QList<int> writesIn(const QString& source) {
    QList<int> lines;
    const QString s = withoutComments(source);
    static const QRegularExpression call(QStringLiteral(R"re((\brequest\s*<[^;]*?>|\b(api|m_api|apiGuard|a)\s*(\.|->)\s*send(Checked)?)\s*\()re"));
    static const QRegularExpression get(QStringLiteral(R"re(^(QByteArrayLiteral\(|QByteArray\()?"GET"\)?$|^plaza::verb::get$|^verb::get$)re"));
    for (auto it = call.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        const std::optional<QString> verb = secondArgument(s, m.capturedEnd() - 1);
        if (!verb || get.match(*verb).hasMatch()) continue;
        lines.append(int(s.left(m.capturedStart()).count(u'\n')) + 1);
    }
    return lines;
}

TEST(EveryWrite, TheReaderOfScreensFindsAWriteBuiltOutsideTheAPILibrary) {
    const QString source = QStringLiteral(R"re(
QCoro::Task<void> seed(PlazaAPI& api) {
    const QByteArray method("POST");
    co_await api.request<Saved>(QStringLiteral("/api/appearance"), method, body);
}
QCoro::Task<void> signal(PlazaAPI& api) { co_await m_api.request<PlazaOK>(path, plaza::verb::post, body); }
QCoro::Task<void> reads(PlazaAPI& api) { co_await api.request<PlazaRooms>(QStringLiteral("/api/rooms")); }
QCoro::Task<void> readsNamed(PlazaAPI& api) { co_await api.request<X>(p, QByteArray("GET"), std::nullopt, false, c); }
// co_await api.request<PlazaOK>(p, "POST");
)re");
    EXPECT_EQ(writesIn(source), (QList<int>{4, 6}));
}

// The chat, the agent, the huddle engine and the shell build no request of their own that could
// write: every write they send is an operation of the API library, named in the table.
TEST(EveryWrite, ChatAgentHuddleAndShellSendEveryWriteThroughTheAPILibrary) {
    const QDir src(plazaTestSourceDir() + QStringLiteral("/../src"));
    int files = 0;
    for (const QString& area : {QStringLiteral("chat"), QStringLiteral("agent"), QStringLiteral("huddle"), QStringLiteral("app")}) {
        QDirIterator it(src.filePath(area), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            ++files;
            for (int line : writesIn(QString::fromUtf8(f.readAll())))
                ADD_FAILURE() << src.relativeFilePath(path).toStdString() << ":" << line
                              << ": a write built outside the API library (make it an operation there)";
        }
    }
    EXPECT_GT(files, 20) << "the sources were not found";
}

}  // namespace
}  // namespace every_write_shell
