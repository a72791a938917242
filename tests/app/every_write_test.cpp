// Every write the API library can send is named in the table (every_write_<area>.cpp), and
// every held one keeps to the rules for a lost answer when driven through its model against
// the sandbox:
//   (a) the answer lost after the route ran, in each lost form, then a second press: one record;
//       the read after it says the write was done (or, for a write no read can tell about, the
//       hold stands until the user lifts it);
//   (b) a 502 before the route ran: no record, the screen does not say it was done, what the
//       user typed stays;
//   (c) (b) with an older matching record already there: still no second record and no "done";
//   (d) a second press while the first is on its way, and one after a clear success: one record.
#include "every_write.h"

#include "core/build_paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <map>
#include <set>

QList<PlazaWriteRow>& plazaWriteRows() {
    static QList<PlazaWriteRow> rows;
    return rows;
}

bool plazaWriteWait(const std::function<bool()>& done, int ms) { return waitUntil(done, ms); }

int plazaRequestsTo(const PlazaLoopbackServer& server, const QByteArray& method, const QByteArray& path) {
    int n = 0;
    for (const PlazaHttpRequest& r : server.requests()) n += r.method == method && r.path.startsWith(path) ? 1 : 0;
    return n;
}

namespace {

// ---- the API library's write functions, read from its sources --------------------------------

// The source with comments and preprocessor lines blanked and string literals kept (verbs are
// string literals).
QString withoutComments(const QString& s) {
    QString out = s;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (i == 0 || out[i - 1] == u'\n') {
            const qsizetype eol = out.indexOf(u'\n', i);
            const qsizetype end = eol < 0 ? out.size() : eol;
            if (QStringView(out).mid(i, end - i).trimmed().startsWith(u'#')) {
                for (; i < end; ++i) out[i] = u' ';
                continue;
            }
        }
        if (out[i] == u'"') {
            for (++i; i < out.size() && out[i] != u'"'; ++i)
                if (out[i] == u'\\') ++i;
        } else if (out[i] == u'\'') {
            for (++i; i < out.size() && out[i] != u'\''; ++i)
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

// The index of the bracket that closes the one at `open`, skipping string literals.
qsizetype closing(const QString& s, qsizetype open) {
    const QChar o = s[open];
    const QChar c = o == u'(' ? u')' : o == u'{' ? u'}' : o == u'<' ? u'>' : u']';
    int depth = 0;
    for (qsizetype i = open; i < s.size(); ++i) {
        if (s[i] == u'"') {
            for (++i; i < s.size() && s[i] != u'"'; ++i)
                if (s[i] == u'\\') ++i;
            continue;
        }
        if (s[i] == o) ++depth;
        else if (s[i] == c && --depth == 0) return i;
    }
    return -1;
}

QStringList topLevelArguments(const QString& s, qsizetype open) {
    QStringList args;
    const qsizetype close = closing(s, open);
    if (close < 0) return args;
    int depth = 0;
    qsizetype start = open + 1;
    for (qsizetype i = open + 1; i < close; ++i) {
        const QChar ch = s[i];
        if (ch == u'"') {
            for (++i; i < close && s[i] != u'"'; ++i)
                if (s[i] == u'\\') ++i;
            continue;
        }
        if (ch == u'(' || ch == u'{' || ch == u'[') ++depth;
        else if (ch == u')' || ch == u'}' || ch == u']') --depth;
        else if (ch == u',' && depth == 0) {
            args << s.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    const QString last = s.mid(start, close - start).trimmed();
    if (!last.isEmpty() || !args.isEmpty()) args << last;
    return args;
}

const QRegularExpression& writeVerb() {
    static const QRegularExpression re(QStringLiteral(R"re("(POST|PUT|PATCH|DELETE)"|verb::(post|put|patch|del)\b)re"));
    return re;
}
const QRegularExpression& readVerb() {
    static const QRegularExpression re(QStringLiteral(R"re(^(QByteArrayLiteral\(|QByteArray\()?"GET"\)?$|verb::get$)re"));
    return re;
}

struct Function {
    QString name;  // as defined ("chargeInvoice", "PlazaAPI::logout")
    QString body;
};

// The functions a file defines at namespace level, with their bodies.
QList<Function> functionsOf(const QString& source) {
    QList<Function> out;
    const QString s = withoutComments(source);
    qsizetype statement = 0;  // where the current declaration began
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (ch == u'"') {
            for (++i; i < s.size() && s[i] != u'"'; ++i)
                if (s[i] == u'\\') ++i;
            continue;
        }
        if (ch == u';' || ch == u'}') {
            statement = i + 1;
            continue;
        }
        if (ch != u'{') continue;
        const QString head = s.mid(statement, i - statement).trimmed();
        static const QRegularExpression ns(QStringLiteral(R"re(^namespace\b[\w:\s]*$|^extern\s+"C"$)re"));
        if (ns.match(head).hasMatch()) {  // a namespace's contents are read as the file's
            statement = i + 1;
            continue;
        }
        const qsizetype end = closing(s, i);
        if (end < 0) break;
        // A function: the declarator's name is the identifier before the head's first "(".
        static const QRegularExpression declarator(QStringLiteral(R"re(([A-Za-z_][\w]*(?:::~?[A-Za-z_]\w*)*)\s*\()re"));
        static const QRegularExpression ending(QStringLiteral(R"re(\)\s*(const|noexcept|override|->\s*[\w:<>,\s]+)?\s*$)re"));
        const auto d = declarator.match(head);
        if (d.hasMatch() && ending.match(head).hasMatch())
            out.append(Function{d.captured(1), s.mid(i, end - i + 1)});
        i = end;
        statement = end + 1;
    }
    return out;
}

// Whether a call's verb argument is a write: a write verb written out, a name defined as one,
// or anything that is not plainly GET.
bool isWriteVerb(const QString& arg, const QString& body, const QString& file) {
    if (readVerb().match(arg).hasMatch()) return false;
    if (writeVerb().match(arg).hasMatch()) return true;
    static const QRegularExpression name(QStringLiteral(R"re(^[A-Za-z_]\w*$)re"));
    if (name.match(arg).hasMatch()) {
        const QRegularExpression def(QStringLiteral(R"re(\b%1\s*(=|\{|\()([^;]*);)re").arg(arg));
        for (const QString* where : {&body, &file}) {
            const auto m = def.match(*where);
            if (!m.hasMatch()) continue;
            if (writeVerb().match(m.captured(2)).hasMatch()) return true;
            if (m.captured(2).contains(QLatin1String("\"GET\"")) || m.captured(2).contains(QLatin1String("verb::get"))) return false;
        }
    }
    return true;  // not plainly a read: counted as a write
}

// Whether a function body sends a write itself.
bool sendsAWrite(const QString& body, const QString& file) {
    if (body.contains(QLatin1String("mailRPC<"))) return true;  // the mail and calendar RPC is a POST
    static const QRegularExpression method(QStringLiteral(R"re(\.method\s*=\s*("(POST|PUT|PATCH|DELETE)"|QByteArray))re"));
    if (method.match(body).hasMatch()) return true;
    static const QRegularExpression call(QStringLiteral(R"re((\brequest\s*<[^;]*?>|\.send|\.sendChecked|\bsendChecked)\s*\()re"));
    for (auto it = call.globalMatch(body); it.hasNext();) {
        const auto m = it.next();
        const qsizetype open = m.capturedEnd() - 1;
        const QStringList args = topLevelArguments(body, open);
        if (args.size() >= 2 && isWriteVerb(args.at(1), body, file)) return true;
    }
    return false;
}

// The API library's write functions: those that send a write, and those that call one.
std::set<QString> apiWriteFunctions() {
    const QDir api(plazaTestSourceDir() + QStringLiteral("/../src/api"));
    std::map<QString, std::pair<QString, QString>> all;  // name -> body, file
    std::set<QString> writes;
    // The request routine itself passes its caller's verb on.
    const QSet<QString> routine{QStringLiteral("PlazaAPI::send"), QStringLiteral("PlazaAPI::sendChecked"),
                                QStringLiteral("PlazaAPI::downloadFile")};
    for (const QString& name : api.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files)) {
        QFile f(api.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString source = QString::fromUtf8(f.readAll());
        for (const Function& fn : functionsOf(source)) {
            if (routine.contains(fn.name)) continue;
            auto& slot = all[fn.name];
            slot.first += fn.body;
            slot.second = source;
            if (sendsAWrite(fn.body, source)) writes.insert(fn.name);
        }
    }
    // Wrappers: a function that calls a write function sends it too.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, where] : all) {
            if (writes.count(name)) continue;
            for (const QString& w : writes) {
                const QString bare = w.section(QLatin1String("::"), -1);
                if (QRegularExpression(QStringLiteral(R"re((?<![\w.])%1\s*\()re").arg(QRegularExpression::escape(bare)))
                        .match(where.first)
                        .hasMatch()) {
                    writes.insert(name);
                    grew = true;
                    break;
                }
            }
        }
    }
    return writes;
}

QString caseName(const PlazaWriteRow& row) {
    QString n = row.function + u'_' + row.name;
    for (QChar& c : n)
        if (!c.isLetterOrNumber()) c = u'_';
    return n;
}

}  // namespace

// The reader of the sources finds what it must: a write spelled each way the library spells one,
// and nothing that only reads.
TEST(EveryWrite, TheSourceReaderFindsEachWayAWriteIsSpelled) {
    const QString source = QStringLiteral(R"re(
namespace {
const QByteArray kPatch = QByteArrayLiteral("PATCH");
QString piece(const QString& s) { return s; }
}  // namespace
QCoro::Task<PlazaOK> literal(PlazaAPI& api) { co_return co_await api.request<PlazaOK>(p, QByteArrayLiteral("POST"), b); }
QCoro::Task<PlazaOK> named(PlazaAPI& api) { co_return co_await api.request<PlazaOK>(p, plaza::verb::del); }
QCoro::Task<PlazaOK> constant(PlazaAPI& api) { co_return co_await api.request<PlazaOK>(p, kPatch, b); }
QCoro::Task<PlazaOK> local(PlazaAPI& api, bool id) {
    const QByteArray verb = id ? QByteArrayLiteral("PATCH") : QByteArrayLiteral("POST");
    co_return co_await api.request<PlazaOK>(p, verb, b);
}
QCoro::Task<PlazaMailQueued> rpc(PlazaAPI& api) { co_return co_await mailRPC<PlazaMailQueued>(api, m, p); }
QCoro::Task<QByteArray> raw(PlazaAPI& api) { co_return co_await api.send(p, plaza::verb::post, b); }
QCoro::Task<PlazaRooms> reads(PlazaAPI& api) { co_return co_await api.request<PlazaRooms>(piece(QStringLiteral("/api/rooms"))); }
QCoro::Task<PlazaRooms> readsNamed(PlazaAPI& api) { co_return co_await api.request<PlazaRooms>(p, plaza::verb::get); }
// QCoro::Task<PlazaOK> commented(PlazaAPI& api) { co_return co_await api.request<PlazaOK>(p, "POST"); }
)re");
    QStringList writes, reads;
    for (const auto& fn : functionsOf(source)) (sendsAWrite(fn.body, source) ? writes : reads) << fn.name;
    EXPECT_EQ(writes, (QStringList{"literal", "named", "constant", "local", "rpc", "raw"}));
    EXPECT_EQ(reads, (QStringList{"piece", "reads", "readsNamed"}));
}

// The table names every write function the API library has, and only those; each held row says
// which model sends it and how to drive it, each harmless row why a repeat does no harm.
TEST(EveryWrite, TheTableNamesEveryWriteTheAPILibraryCanSend) {
    const std::set<QString> writes = apiWriteFunctions();
    ASSERT_GT(writes.size(), 100u) << "the sources were not found or not read";
    std::set<QString> named;
    QSet<QString> cases;
    for (const PlazaWriteRow& row : plazaWriteRows()) {
        SCOPED_TRACE(row.function.toStdString());
        named.insert(row.function);
        EXPECT_TRUE(writes.count(row.function)) << "a row for a function that sends no write (renamed or gone?)";
        EXPECT_FALSE(row.who.isEmpty());
        if (row.kind == PlazaWriteRow::Kind::held) {
            EXPECT_TRUE(bool(row.drive)) << "a held write needs its drive";
            EXPECT_FALSE(cases.contains(caseName(row))) << "two held rows of one name";
            cases.insert(caseName(row));
        }
    }
    for (const QString& w : writes) EXPECT_TRUE(named.count(w)) << "no row names the write " << w.toStdString();
}

// ---- the held rows, driven ----------------------------------------------------------------------

class HeldWrite : public ::testing::TestWithParam<int> {
protected:
    static const PlazaWriteRow& row(int i) { return plazaWriteRows().at(i); }
};

std::vector<int> heldRowIndexes() {
    std::vector<int> out;
    for (int i = 0; i < plazaWriteRows().size(); ++i)
        if (plazaWriteRows().at(i).kind == PlazaWriteRow::Kind::held) out.push_back(i);
    return out;
}

namespace {

struct Bench {
    PlazaTestClient client;
    std::unique_ptr<PlazaWriteDrive> drive;
    explicit Bench(const PlazaWriteRow& row) { drive = row.drive(client); }
    bool quiet() {
        return plazaWriteWait([this] { return drive->quiet(); });
    }
    PlazaLoopbackServer& server() { return client.server; }
};

}  // namespace

TEST_P(HeldWrite, ALostAnswerNeverMakesASecondRecordOrADoneThatDidNotHappen) {
    const PlazaWriteRow& r = row(GetParam());
    SCOPED_TRACE((r.function + QStringLiteral(" through ") + r.who + QStringLiteral(": ") + r.name).toStdString());

    // (a) The answer lost after the route ran, each way; then a read and a second press.
    const std::pair<PlazaLostReply, const char*> forms[] = {{PlazaLostReply::drop, "connection dropped"},
                                                            {PlazaLostReply::badGateway, "502 after the route"},
                                                            {PlazaLostReply::unreadable, "unreadable 200"},
                                                            {PlazaLostReply::failedWithMessage, "503 with a message"}};
    for (const auto& [form, name] : forms) {
        SCOPED_TRACE(name);
        Bench b(r);
        b.drive->prepare();
        ASSERT_TRUE(b.quiet());
        const int before = b.drive->records();
        b.server().loseReplies(b.drive->method(), b.drive->path(), form);
        b.drive->press();
        ASSERT_TRUE(b.quiet());
        EXPECT_EQ(plazaRequestsTo(b.server(), b.drive->method(), b.drive->path()), 1);
        EXPECT_EQ(b.drive->records(), before + 1);
        b.drive->press();  // pressed again before any read: refused
        ASSERT_TRUE(b.quiet());
        b.drive->reload();
        ASSERT_TRUE(b.quiet());
        if (b.drive->readTells()) {
            EXPECT_TRUE(b.drive->saysDone()) << "the read found the write";
        } else {
            EXPECT_FALSE(b.drive->saysDone()) << "no read can tell this write happened";
        }
        b.drive->press();
        ASSERT_TRUE(b.quiet());
        EXPECT_EQ(b.drive->records(), before + 1) << "a second press after the lost answer";
        if (!b.drive->readTells()) {
            // Held until the user has looked: "I checked" lets the write go again.
            b.drive->lift();
            b.drive->press();
            ASSERT_TRUE(b.quiet());
            EXPECT_EQ(b.drive->records(), before + 2) << "the user lifted the hold and pressed again";
        }
    }

    // (b) and (c): a 502 before the route ran, alone and with an older matching record there.
    for (const bool twin : {false, true}) {
        SCOPED_TRACE(twin ? "502 before the route, an older twin there" : "502 before the route");
        Bench b(r);
        if (twin) b.drive->addOlderTwin();
        b.drive->prepare();
        ASSERT_TRUE(b.quiet());
        const int before = b.drive->records();
        b.server().pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), b.drive->method(), b.drive->path());
        b.drive->press();
        ASSERT_TRUE(b.quiet());
        EXPECT_EQ(b.drive->records(), before);
        EXPECT_FALSE(b.drive->saysDone());
        EXPECT_TRUE(b.drive->keptTyping());
        b.drive->reload();
        ASSERT_TRUE(b.quiet());
        EXPECT_EQ(b.drive->records(), before);
        EXPECT_FALSE(b.drive->saysDone()) << "the read found no write of its own";
        EXPECT_TRUE(b.drive->keptTyping());
    }

    // (d) A second press while the first is on its way, and one after its clear success.
    {
        SCOPED_TRACE("pressed twice");
        Bench b(r);
        b.drive->prepare();
        ASSERT_TRUE(b.quiet());
        const int before = b.drive->records();
        b.server().delayReplies(b.drive->method(), b.drive->path(), 300);
        b.drive->press();
        b.drive->press();
        ASSERT_TRUE(b.quiet());
        EXPECT_EQ(b.drive->records(), before + 1);
        b.drive->press();
        ASSERT_TRUE(b.quiet());
        EXPECT_EQ(b.drive->records(), before + 1) << "pressed again after it went through";
        EXPECT_EQ(plazaRequestsTo(b.server(), b.drive->method(), b.drive->path()), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Every, HeldWrite, ::testing::ValuesIn(heldRowIndexes()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return caseName(plazaWriteRows().at(info.param)).toStdString();
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(HeldWrite);
