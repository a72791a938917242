// Every write the API library can send is named in the table (every_write_<area>.cpp), and
// every held one keeps to the rules for a lost answer when driven through its model against
// the sandbox:
//   (a) the answer lost after the route ran, in each lost form, then a second press: one record;
//       the read after it says the write was done (or, for a write no read can tell about, the
//       hold stands until the user lifts it);
//   (b) a 502 before the route ran: no record, the screen does not say it was done, what the
//       user typed stays;
//   (c) (b) with an older matching record already there: still no second record and no "done";
//   (d) a second press while the first is on its way, and one after a clear success: one record;
//   (e) a second sender of the same write (a second screen on the same client, whose own busy
//       flag is not set) while the first is on its way and while it is held: refused;
//   (f) the screen closed while the write is on its way, then opened again: held, refused;
//   (g) a read that started before the failure and lands after it settles nothing;
//   (h) after a time-out, a dropped connection and a gateway's 502 before the route: a read
//       within the grace never says it did not happen, one after it may;
//   (i) once a read said it did not happen (or, where no read can tell, the user lifted the
//       hold), the next press goes, once, with what the user typed still there.
#include "every_write.h"

#include "api/write_holds.h"
#include "core/build_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

QList<PlazaWriteRow>& plazaWriteRows() {
    static QList<PlazaWriteRow> rows;
    return rows;
}

QList<PlazaWriteSender>& plazaWriteSenders() {
    static QList<PlazaWriteSender> senders;
    return senders;
}

bool plazaWriteWait(const std::function<bool()>& done, int ms) { return waitUntil(done, ms); }

int plazaRequestsTo(const PlazaLoopbackServer& server, const QByteArray& method, const QByteArray& path,
                    const QByteArray& body) {
    int n = 0;
    for (const PlazaHttpRequest& r : server.requests())
        n += r.method == method && r.path.startsWith(path) && (body.isEmpty() || r.body.contains(body)) ? 1 : 0;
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

// Every source file of the client: its path under src/ and its text.
const QList<std::pair<QString, QString>>& clientSources() {
    static const QList<std::pair<QString, QString>> files = [] {
        QList<std::pair<QString, QString>> out;
        const QDir src(plazaTestSourceDir() + QStringLiteral("/../src"));
        QDirIterator it(src.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) out.append({src.relativeFilePath(path), QString::fromUtf8(f.readAll())});
        }
        std::sort(out.begin(), out.end());
        return out;
    }();
    return files;
}

bool inAPI(const QString& file) { return file.startsWith(QLatin1String("api/")); }

// The client's write functions: every function anywhere in src/ that sends a write itself, and
// the API library's functions that call one.
std::set<QString> apiWriteFunctions() {
    std::map<QString, std::pair<QString, QString>> all;  // API library: name -> body, file
    std::set<QString> writes;
    // The request routine itself passes its caller's verb on.
    const QSet<QString> routine{QStringLiteral("PlazaAPI::send"), QStringLiteral("PlazaAPI::sendChecked"),
                                QStringLiteral("PlazaAPI::downloadFile")};
    for (const auto& [file, source] : clientSources()) {
        for (const Function& fn : functionsOf(source)) {
            if (routine.contains(fn.name)) continue;
            if (inAPI(file)) {
                auto& slot = all[fn.name];
                slot.first += fn.body;
                slot.second = source;
            }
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

// Where each write function is called from outside the API library: function -> the functions
// (as defined: "PlazaChatModel::sendGif") whose bodies call it.
std::map<QString, std::set<QString>> callersOutsideAPI(const std::set<QString>& functions) {
    std::map<QString, QRegularExpression> calls;
    for (const QString& w : functions) {
        const QString bare = w.section(QLatin1String("::"), -1);
        calls.emplace(w, QRegularExpression(QStringLiteral(R"re((?<![\w])%1\s*\()re").arg(QRegularExpression::escape(bare))));
    }
    // An operation of the API library takes the client first ("send(m_api, …)"); a member of the
    // client is called on it ("m_api.logout()"). Any other call of the name is another function.
    static const QRegularExpression client(QStringLiteral(R"re(api\b)re"), QRegularExpression::CaseInsensitiveOption);
    const auto callsOperation = [](const QString& body, const QString& op, const QRegularExpression& call) {
        const bool member = op.contains(QLatin1String("::"));
        for (auto it = call.globalMatch(body); it.hasNext();) {
            const auto m = it.next();
            if (member) {
                const QString before = body.left(m.capturedStart()).right(24);
                if (QRegularExpression(QStringLiteral(R"re(api\s*(\.|->)\s*$)re"), QRegularExpression::CaseInsensitiveOption)
                        .match(before)
                        .hasMatch())
                    return true;
                continue;
            }
            const QStringList args = topLevelArguments(body, m.capturedEnd() - 1);
            if (!args.isEmpty() && client.match(args.first()).hasMatch()) return true;
        }
        return false;
    };
    std::map<QString, std::set<QString>> out;
    for (const auto& [file, source] : clientSources()) {
        if (inAPI(file)) continue;
        for (const Function& fn : functionsOf(source))
            for (const auto& [w, call] : calls)
                if (fn.name != w && callsOperation(fn.body, w, call)) out[w].insert(fn.name);
    }
    return out;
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
    // A write built outside the API library is sent around its rules for the session and the
    // table: every write goes out from the API library.
    for (const auto& [file, source] : clientSources()) {
        if (inAPI(file)) continue;
        for (const Function& fn : functionsOf(source))
            EXPECT_FALSE(sendsAWrite(fn.body, source)) << file.toStdString() << " builds a write itself in " << fn.name.toStdString();
    }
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

// Every place outside the API library that sends a held write is named by a held row of that
// write: its drive goes through that place, or through the same code as that place.
TEST(EveryWrite, EverySenderOfAHeldWriteIsNamedByARowThatDrivesIt) {
    std::set<QString> held;
    std::set<QString> heldCases;
    for (const PlazaWriteRow& row : plazaWriteRows()) {
        if (row.kind != PlazaWriteRow::Kind::held) continue;
        held.insert(row.function);
        heldCases.insert(row.function + u'/' + row.name);
    }
    std::map<QString, std::set<QString>> named;  // function -> senders named
    for (const PlazaWriteSender& s : plazaWriteSenders()) {
        SCOPED_TRACE((s.function + u' ' + s.sender).toStdString());
        EXPECT_TRUE(named[s.function].insert(s.sender).second) << "named twice";
        EXPECT_NE(s.rows.isEmpty(), s.harmless.isEmpty()) << "a sender names the rows that drive it, or why it needs none";
        for (const QString& r : s.rows)
            EXPECT_TRUE(heldCases.count(s.function + u'/' + r)) << "no held row " << r.toStdString() << " of this write";
    }
    const auto callers = callersOutsideAPI(held);
    for (const QString& f : held) {
        SCOPED_TRACE(f.toStdString());
        const auto found = callers.find(f);
        const std::set<QString> none;
        const std::set<QString>& senders = found == callers.end() ? none : found->second;
        for (const QString& c : senders)
            EXPECT_TRUE(named[f].count(c)) << "no held row names the sender " << c.toStdString();
        for (const QString& n : named[f])
            EXPECT_TRUE(senders.count(n)) << "a row names " << n.toStdString() << ", which does not send it (renamed or gone?)";
    }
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
    QByteArray method, path, body;     // the write's request, kept when the drive closes
    QByteArray readMethod, readPath;  // the screen's reads
    explicit Bench(const PlazaWriteRow& row) {
        // The client's own grace, as it ships (the test client has none).
        holds().setTimeoutGrace(std::chrono::seconds(60));
        drive = row.drive(client);
        note();
        // The write's requests as they arrive (a drive may clear the server's own log).
        QObject::connect(&client.server, &PlazaHttpServer::requestReceived, [this] {
            const PlazaHttpRequest last = server().requests().constLast();
            if (isWrite(last.method, last.target, last.body)) sent.append(last.body);
        });
    }
    QList<QByteArray> sent;  // the bodies of the write's requests, in order
    // Loads the screen and fills in what the user types; notes the write's request (its path may
    // name a record the screen chose as it loaded).
    void prepare() {
        drive->prepare();
        note();
    }
    void note() {
        method = drive->method();
        path = drive->path();
        body = drive->bodyMarks();
        readMethod = drive->readMethod();
        readPath = drive->readPath();
    }
    bool quiet() {
        return plazaWriteWait([this] { return drive->quiet(); });
    }
    PlazaLoopbackServer& server() { return client.server; }
    PlazaWriteHolds& holds() { return client.api.holds(); }
    int writes() const { return int(sent.size()); }
    bool isWrite(const QByteArray& m, const QByteArray& target, const QByteArray& requestBody) const {
        return m == method && target.startsWith(path) && (body.isEmpty() || requestBody.contains(body));
    }
    // The keys held now.
    QStringList held() { return holds().heldUnder(QString()); }
    // Whether every write request after the first carried the idempotency key a hold of `keys`
    // was stated with: the service answers such a repeat with the first write's record, so it
    // may go while the write is held (a mail send of the same composition).
    QStringList requestKeysOf(const QStringList& keys) {
        QStringList requestKeys;
        for (const QString& k : keys)
            if (const auto h = holds().held(k); h && !h->write.requestKey.isEmpty()) requestKeys << h->write.requestKey;
        return requestKeys;
    }
    // A press while the write is held (its route never ran) was refused: nothing more went, no
    // record was made. Or it repeated the write under the held one's own idempotency key, which
    // the service answers with the first write's record: one record at most.
    void expectRefused(const QStringList& requestKeys, int recordsBefore, const char* what) {
        if (writes() > 1 && repeatsCarryTheHeldKey(requestKeys)) {
            EXPECT_LE(drive->records(), recordsBefore + 1) << "a repeat under the held write's own key made a second record";
        } else {
            EXPECT_EQ(writes(), 1) << what;
            EXPECT_EQ(drive->records(), recordsBefore);
        }
    }
    bool repeatsCarryTheHeldKey(const QStringList& requestKeys) {
        if (requestKeys.isEmpty()) return false;
        for (qsizetype i = 1; i < sent.size(); ++i)
            if (std::none_of(requestKeys.begin(), requestKeys.end(),
                             [&](const QString& k) { return sent.at(i).contains(k.toUtf8()); }))
                return false;
        return true;
    }
    // Whether the write has landed: nothing on its way and the write request received `n` times.
    bool landed(int n = 1) {
        return plazaWriteWait([this, n] { return writes() >= n && holds().flightCount() == 0; });
    }
};

// The keys in `after` that are not in `before`.
QStringList added(const QStringList& before, const QStringList& after) {
    QStringList out;
    for (const QString& k : after)
        if (!before.contains(k)) out.append(k);
    return out;
}

// A drive made of a row for a bench's client: a second screen that can send the same write.
std::unique_ptr<PlazaWriteDrive> secondScreen(const PlazaWriteRow& r, Bench& b) {
    auto d = r.drive(b.client);
    d->prepare();
    return d;
}

// The lasting way to send the write again once the hold has gone: a read that says it did not
// happen, or the user's "I checked" where no read can tell.
void readOrLift(Bench& b) {
    if (b.drive->readTellsMissed()) {
        b.drive->reload();
    } else {
        b.drive->lift();
    }
}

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
        b.prepare();
        ASSERT_TRUE(b.quiet());
        const int before = b.drive->records();
        b.server().loseReplies(b.method, b.path, form, 1, b.body);
        b.drive->press();
        ASSERT_TRUE(b.quiet());
        EXPECT_EQ(b.writes(), 1);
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
        b.prepare();
        ASSERT_TRUE(b.quiet());
        const int before = b.drive->records();
        b.server().pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), b.method, b.path, b.body);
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
        b.prepare();
        ASSERT_TRUE(b.quiet());
        const int before = b.drive->records();
        b.server().delayReplies(b.drive->method(), b.drive->path(), 300, 1, b.body);
        b.drive->press();
        b.drive->press();
        ASSERT_TRUE(b.quiet());
        EXPECT_EQ(b.drive->records(), before + 1);
        b.drive->press();
        ASSERT_TRUE(b.quiet());
        EXPECT_EQ(b.drive->records(), before + 1) << "pressed again after it went through";
        EXPECT_EQ(b.writes(), 1);
    }
}

// (e) Another screen sends the same write for the same record while the first is on its way, and
// while its answer is lost: the holds refuse it, whatever that screen's own busy flag says.
TEST_P(HeldWrite, ASecondSenderIsRefusedWhileTheWriteIsOnItsWayOrHeld) {
    const PlazaWriteRow& r = row(GetParam());
    SCOPED_TRACE((r.function + QStringLiteral(" through ") + r.who + QStringLiteral(": ") + r.name).toStdString());
    {
        SCOPED_TRACE("while on its way");
        Bench b(r);
        b.prepare();
        ASSERT_TRUE(b.quiet());
        auto other = secondScreen(r, b);
        ASSERT_TRUE(plazaWriteWait([&] { return other->quiet(); }));
        const int before = b.drive->records();
        b.server().parkReplies(b.method, b.path, b.body);
        b.drive->press();
        ASSERT_TRUE(plazaWriteWait([&] { return b.writes() == 1; }));
        other->press();
        ASSERT_TRUE(plazaWriteWait([&] { return other->quiet() || b.writes() > 1; }));
        EXPECT_EQ(b.writes(), 1) << "a second screen sent the write while it was on its way";
        b.server().stopParking();
        b.server().releaseParked();
        ASSERT_TRUE(b.quiet());
        ASSERT_TRUE(plazaWriteWait([&] { return other->quiet(); }));
        EXPECT_EQ(b.drive->records(), before + 1);
    }
    {
        SCOPED_TRACE("while held");
        Bench b(r);
        b.prepare();
        ASSERT_TRUE(b.quiet());
        auto other = secondScreen(r, b);
        ASSERT_TRUE(plazaWriteWait([&] { return other->quiet(); }));
        const int before = b.drive->records();
        const QStringList heldBefore = b.held();
        // A gateway's 502: held for the grace whatever a read shows meanwhile.
        b.server().pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), b.method, b.path, b.body);
        b.drive->press();
        ASSERT_TRUE(b.landed());
        ASSERT_TRUE(b.quiet());
        const QStringList heldNow = added(heldBefore, b.held());
        ASSERT_FALSE(heldNow.isEmpty()) << "the unclear write is not held";
        const QStringList requestKeys = b.requestKeysOf(heldNow);
        other->press();
        ASSERT_TRUE(plazaWriteWait([&] { return other->quiet(); }));
        b.expectRefused(requestKeys, before, "a second screen sent the write while it was held");
    }
}

// (f) The screen that sent the write is closed while it is on its way (its answer then lost):
// the hold is set all the same, and the screen opened again refuses the write.
TEST_P(HeldWrite, AScreenClosedWhileTheWriteWasOnItsWayLeavesItHeld) {
    const PlazaWriteRow& r = row(GetParam());
    SCOPED_TRACE((r.function + QStringLiteral(" through ") + r.who + QStringLiteral(": ") + r.name).toStdString());
    for (const bool ran : {false, true}) {
        SCOPED_TRACE(ran ? "the route ran, its answer dropped" : "a gateway's 502 before the route");
        Bench b(r);
        b.prepare();
        ASSERT_TRUE(b.quiet());
        const int before = b.drive->records();
        const QStringList heldBefore = b.held();
        // The writes held from now on (a read the closed screen started after the failure may
        // tell them at once).
        QStringList closedHeld;
        QObject::connect(&b.holds(), &PlazaWriteHolds::changed, [&](const QString& key) {
            if (b.holds().isHeld(key) && !heldBefore.contains(key) && !closedHeld.contains(key)) closedHeld.append(key);
        });
        if (ran) b.server().loseReplies(b.method, b.path, PlazaLostReply::drop, 1, b.body);
        else b.server().pushFault(PlazaHttpResponse::error(502, QStringLiteral("Bad gateway")), b.method, b.path, b.body);
        b.server().parkReplies(b.method, b.path, b.body);
        b.drive->press();
        ASSERT_TRUE(plazaWriteWait([&] { return b.writes() == 1; }));
        b.drive.reset();  // the screen closes with the write on its way
        b.server().stopParking();
        b.server().releaseParked();
        ASSERT_TRUE(b.landed()) << "the write never landed";
        EXPECT_FALSE(closedHeld.isEmpty()) << "the closed screen's write was not held";
        const QStringList requestKeys = b.requestKeysOf(closedHeld);
        b.drive = r.drive(b.client);  // opened again
        b.prepare();
        ASSERT_TRUE(b.quiet());
        if (ran) {
            // Its read finds the write and lets the hold go; no second record.
            b.drive->reload();
            ASSERT_TRUE(b.quiet());
            if (b.drive->readTells()) {
                for (const QString& key : closedHeld)
                    EXPECT_FALSE(b.holds().isHeld(key)) << "the read of the screen opened again did not tell " << key.toStdString();
            }
            EXPECT_EQ(b.drive->records(), before + 1);
        } else {
            // Within the grace nothing tells it did not happen: the write is refused (or repeated
            // under its own idempotency key, which the service answers with the first's record).
            b.drive->press();
            ASSERT_TRUE(b.quiet());
            b.expectRefused(requestKeys, before, "sent again after the screen was opened again");
        }
    }
}

// (g) A read that began before the write failed, and lands after it, tells nothing of it: the
// hold stands. A later read may say that it did not happen, and then the write goes once (i).
TEST_P(HeldWrite, AReadThatBeganBeforeTheFailureSettlesNothing) {
    const PlazaWriteRow& r = row(GetParam());
    SCOPED_TRACE((r.function + QStringLiteral(" through ") + r.who + QStringLiteral(": ") + r.name).toStdString());
    Bench b(r);
    b.prepare();
    ASSERT_TRUE(b.quiet());
    auto reader = secondScreen(r, b);  // a second screen whose read is slow
    ASSERT_TRUE(plazaWriteWait([&] { return reader->quiet(); }));
    const int before = b.drive->records();
    const QStringList heldBefore = b.held();
    // The writes held from now on (the screen's own read after the failure may tell them at
    // once), and every reading that says a write did not happen, with when its read began.
    QStringList heldNow;
    QObject::connect(&b.holds(), &PlazaWriteHolds::changed, [&](const QString& key) {
        if (b.holds().isHeld(key) && !heldBefore.contains(key) && !heldNow.contains(key)) heldNow.append(key);
    });
    QList<PlazaWriteReading> missed;
    QObject::connect(&b.holds(), &PlazaWriteHolds::settled, [&missed](const PlazaWriteReading& reading) {
        if (!reading.happened) missed.append(reading);
    });

    PlazaLoopbackServer& server = b.server();
    server.parkReplies(b.readMethod, b.readPath);
    reader->reload();
    ASSERT_TRUE(plazaWriteWait([&] { return server.parkedCount() > 0; })) << "the read never went";
    server.stopParking();
    // The service's own failure (no grace: it is done with the request) before the route ran.
    server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Temporarily unavailable.")), b.method, b.path, b.body);
    b.drive->press();
    ASSERT_TRUE(b.landed());
    ASSERT_FALSE(heldNow.isEmpty()) << "the unclear write was not held";
    // The early read lands, after the failure.
    server.releaseParked();
    ASSERT_TRUE(plazaWriteWait([&] { return reader->quiet(); }));
    ASSERT_TRUE(b.quiet());
    for (const PlazaWriteReading& m : missed)
        EXPECT_GT(m.readStamp, m.failedAt) << "a read that began before the failure said " << m.key.toStdString()
                                           << " did not happen";
    EXPECT_EQ(b.writes(), 1);
    EXPECT_EQ(b.drive->records(), before);

    // (i) A read after the failure says it did not happen: the next press goes once.
    readOrLift(b);
    ASSERT_TRUE(b.quiet());
    EXPECT_FALSE(b.drive->saysDone());
    EXPECT_TRUE(b.drive->keptTyping()) << "what the user typed is gone";
    b.drive->press();
    ASSERT_TRUE(b.quiet());
    EXPECT_EQ(b.writes(), 2) << "the write did not go again once a read said it had not happened";
    EXPECT_EQ(b.drive->records(), before + 1);
}

// (h) After a time-out, a dropped connection or a gateway's 502 the service may still be working
// on the write: a read within the grace never says it did not happen; one after the grace may,
// and then the next press goes once (i).
TEST_P(HeldWrite, AfterADropOrAGatewayErrorOnlyAReadAfterTheGraceSaysItDidNotHappen) {
    const PlazaWriteRow& r = row(GetParam());
    SCOPED_TRACE((r.function + QStringLiteral(" through ") + r.who + QStringLiteral(": ") + r.name).toStdString());
    constexpr int grace = 2000;
    enum class Form { timeout, drop, badGateway };
    for (const auto& [form, name] : {std::pair{Form::timeout, "timed out"}, std::pair{Form::drop, "connection dropped"},
                                     std::pair{Form::badGateway, "502 from a gateway"}}) {
        SCOPED_TRACE(name);
        Bench b(r);
        b.holds().setTimeoutGrace(std::chrono::milliseconds(grace));
        b.prepare();
        ASSERT_TRUE(b.quiet());
        const int before = b.drive->records();
        const QStringList heldBefore = b.held();
        PlazaHttpResponse fault = PlazaHttpResponse::error(502, QStringLiteral("Upstream request timeout"));
        if (form == Form::timeout) {
            fault = PlazaHttpResponse::json(QJsonObject{{"ok", true}});
            fault.delayMs = 30000;  // never heard: the client stops waiting first
            b.client.api.setTransferTimeout(std::chrono::milliseconds(1000));
        } else if (form == Form::drop) {
            fault = PlazaHttpResponse{};
            fault.dropConnection = true;
            fault.body = "{";  // the answer breaks off
        }
        QElapsedTimer clock;
        clock.start();
        qint64 wroteAt = -1, readAt = -1;
        const auto watch = QObject::connect(&b.server(), &PlazaHttpServer::requestReceived, [&] {
            const PlazaHttpRequest last = b.server().requests().constLast();
            if (b.isWrite(last.method, last.target, last.body)) {
                if (wroteAt < 0) wroteAt = clock.elapsed();
            } else if (last.method == b.readMethod && last.path.startsWith(b.readPath) && wroteAt >= 0) {
                readAt = clock.elapsed();  // the last read's start
            }
        });
        b.server().pushFault(fault, b.method, b.path, b.body);
        b.drive->press();
        ASSERT_TRUE(b.landed());
        ASSERT_TRUE(b.quiet());
        b.client.api.setTransferTimeout(std::chrono::seconds(60));
        const qint64 landedBy = clock.elapsed();
        const QStringList heldNow = added(heldBefore, b.held());
        ASSERT_FALSE(heldNow.isEmpty()) << "the unclear write is not held";
        const QStringList requestKeys = b.requestKeysOf(heldNow);
        // A read within the grace: every read it made reached the service within the grace.
        readAt = -1;
        b.drive->reload();
        ASSERT_TRUE(b.quiet());
        QObject::disconnect(watch);
        if (readAt >= 0 && readAt - wroteAt < grace - 200) {
            for (const QString& key : heldNow)
                EXPECT_TRUE(b.holds().isHeld(key)) << "a read within the grace lifted " << key.toStdString();
            b.drive->press();
            ASSERT_TRUE(b.quiet());
            if (b.writes() > 1 && b.repeatsCarryTheHeldKey(requestKeys)) {
                EXPECT_LE(b.drive->records(), before + 1);
                continue;  // the repeat under its own key went: nothing is held any more
            }
            EXPECT_EQ(b.writes(), 1) << "sent again on a read within the grace";
        }
        EXPECT_FALSE(b.drive->saysDone());
        // After the grace.
        ASSERT_TRUE(plazaWriteWait([&] { return clock.elapsed() > landedBy + grace + 100; }, grace + 15000));
        readOrLift(b);
        ASSERT_TRUE(b.quiet());
        EXPECT_FALSE(b.drive->saysDone());
        EXPECT_TRUE(b.drive->keptTyping()) << "what the user typed is gone";
        const int sent = b.writes();
        b.drive->press();
        ASSERT_TRUE(b.quiet());
        EXPECT_EQ(b.writes(), sent + 1) << "the write did not go again after the grace";
        EXPECT_EQ(b.drive->records(), before + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Every, HeldWrite, ::testing::ValuesIn(heldRowIndexes()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return caseName(plazaWriteRows().at(info.param)).toStdString();
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(HeldWrite);
