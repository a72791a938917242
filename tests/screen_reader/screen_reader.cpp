/*
 * Runs the reader as a child process and trades lines with it: one compact JSON command out, one
 * JSON reply back. start() comes first and waits for the reader's opening line; after it, reads
 * and actions all pass through ask() and nextLine(). The program being read is this same one, so
 * each wait runs the Qt event loop instead of blocking. waitForTree() and perform() repeat their
 * command until it succeeds or their time is up, and a failed exchange leaves its reason in
 * m_error.
 */
#include "screen_reader.h"

#include "core/build_paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

// Builds the element and, by recursion, everything under it. A key that is absent or of another
// type gives an empty string or list, not a failure.
PlazaReadElement elementFrom(const QJsonObject& o) {
    PlazaReadElement e;
    e.role = o.value("role").toString();
    e.name = o.value("name").toString();
    e.description = o.value("description").toString();
    for (const QJsonValue& s : o.value("states").toArray()) e.states << s.toString();
    for (const QJsonValue& a : o.value("actions").toArray()) e.actions << a.toString();
    const QJsonArray b = o.value("bounds").toArray();
    // Taken as x, y, width, height; with any other count the rectangle stays null.
    if (b.size() == 4) e.bounds = QRect(b[0].toInt(), b[1].toInt(), b[2].toInt(), b[3].toInt());
    for (const QJsonValue& c : o.value("children").toArray()) e.children << elementFrom(c.toObject());
    return e;
}

// Adds an element before its children, which gives the reading order. The pointers lead into the
// tree itself, so they hold only while that tree lives and its children are not changed.
void collect(const PlazaReadElement& e, QList<const PlazaReadElement*>& out) {
    out << &e;
    for (const PlazaReadElement& c : e.children) collect(c, out);
}

}  // namespace

QList<const PlazaReadElement*> PlazaReadElement::all() const {
    QList<const PlazaReadElement*> out;
    collect(*this, out);
    return out;
}

// This element is tested too, ahead of those under it; null when none matches.
const PlazaReadElement* PlazaReadElement::find(const std::function<bool(const PlazaReadElement&)>& match) const {
    for (const PlazaReadElement* e : all())
        if (match(*e)) return e;
    return nullptr;
}

const PlazaReadElement* PlazaReadElement::named(const QString& name, const QString& role) const {
    // The name must match whole and in the same case. An empty role accepts every role, so "Back"
    // with no role finds a label or a button, whichever is read first.
    return find([&](const PlazaReadElement& e) { return e.name == name && (role.isEmpty() || e.role == role); });
}

QStringList PlazaReadElement::names() const {
    QStringList out;
    for (const PlazaReadElement* e : all())
        if (!e->name.isEmpty()) out << e->name;
    return out;
}

QString PlazaReadElement::dump(int depth) const {
    // Two spaces for each level: a button two levels down gives `    push button: "Back"`, then
    // its description in brackets and its states in parentheses where it has them.
    QString line = QString(depth * 2, u' ') + role + QStringLiteral(": \"") + name + u'"';
    if (!description.isEmpty()) line += QStringLiteral(" [") + description + u']';
    QStringList shown;
    // Other states, such as "sensitive", are left out of the listing.
    for (const QString& s : {QStringLiteral("focused"), QStringLiteral("selected"), QStringLiteral("checked")})
        if (has(s)) shown << s;
    if (!shown.isEmpty()) line += QStringLiteral(" (") + shown.join(u' ') + u')';
    line += u'\n';
    for (const PlazaReadElement& c : children) line += c.dump(depth + 1);
    return line;
}

PlazaScreenReader::PlazaScreenReader() {
    // The reader's complaints (a Python traceback) go into the test's output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

PlazaScreenReader::~PlazaScreenReader() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.closeWriteChannel();  // the reader ends at the end of its commands
    // Up to five seconds to end by itself, then it is killed and waited for again, so that the
    // process is reaped before m_process goes.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool PlazaScreenReader::start() {
    const QString script = plazaTestSourceDir() + QStringLiteral("/screen_reader/screen_reader.py");
    // The system's Python (which the build checked has pyatspi), never a virtual environment's.
    m_process.start(QStringLiteral("/usr/bin/python3"), {script, QString::number(QCoreApplication::applicationPid())});
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("the reader did not start: ") + m_process.errorString();
        return false;
    }
    // Finding this program takes its event loop: its accessibility bridge registers it then.
    const std::optional<QByteArray> ready = nextLine(40000);
    if (!ready) return false;
    const QJsonObject o = QJsonDocument::fromJson(*ready).object();
    if (!o.value("ready").toBool()) {
        // Without an error text in the reply, the raw line becomes the error, so output that is
        // not JSON still shows up in the failure message.
        m_error = o.value("error").toString(QString::fromUtf8(*ready));
        return false;
    }
    return true;
}

// Returns the next whole line, without its line end. Buffered lines are looked for first, so one
// written just before the reader ended is still returned.
std::optional<QByteArray> PlazaScreenReader::nextLine(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // The event loop runs (not a polling wait) while the reader asks: each of its questions is
    // answered at once, not after the next poll.
    while (!m_process.canReadLine()) {
        // Worked out anew on each pass, since part of a line can wake the loop: of 40000 ms, 1500
        // gone leaves 38500.
        const qint64 left = timeoutMs - clock.elapsed();
        if (m_process.state() == QProcess::NotRunning || left <= 0) {
            m_error = m_process.state() == QProcess::NotRunning ? QStringLiteral("the reader ended")
                                                                : QStringLiteral("the reader did not answer in time");
            return std::nullopt;
        }
        // The timer and both connections have this loop as their receiver, so they go with it at
        // the end of the pass.
        QEventLoop loop;
        QTimer::singleShot(int(left), &loop, &QEventLoop::quit);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        QObject::connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
        if (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning) loop.exec();
    }
    return m_process.readLine().trimmed();
}

std::optional<QByteArray> PlazaScreenReader::ask(const QByteArray& command, int timeoutMs) {
    if (m_process.state() != QProcess::Running) {
        m_error = QStringLiteral("the reader is not running");
        return std::nullopt;
    }
    // The newline ends the command; compact JSON has none inside it.
    m_process.write(command + '\n');
    return nextLine(timeoutMs);
}

std::optional<PlazaReadElement> PlazaScreenReader::read(const QString& window) {
    QJsonObject command{{"op", "tree"}};
    if (!window.isEmpty()) command.insert("window", window);
    const std::optional<QByteArray> reply = ask(QJsonDocument(command).toJson(QJsonDocument::Compact), 60000);
    if (!reply) return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(*reply).object();
    if (!o.value("ok").toBool()) {
        m_error = o.value("error").toString(QString::fromUtf8(*reply));
        return std::nullopt;
    }
    // The root is made here and has no name; the windows in the reply become its children.
    PlazaReadElement root;
    root.role = QStringLiteral("application");
    for (const QJsonValue& w : o.value("windows").toArray()) root.children << elementFrom(w.toObject());
    return root;
}

bool PlazaScreenReader::waitForTree(const std::function<bool(const PlazaReadElement&)>& done, PlazaReadElement* last,
                                    const QString& window, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // A walk can meet the program changing under it; the next one reads it whole.
        if (std::optional<PlazaReadElement> tree = read(window)) {
            // Stored before the test, so after a timeout the caller still holds the last tree that
            // was read.
            if (last) *last = *tree;
            if (done(*tree)) return true;
        }
        // Looked at only after a read, so there is at least one, and a slow read can run past
        // timeoutMs. A failed read is tried again like a tree that does not fit yet.
        if (clock.elapsed() > timeoutMs) return false;
        // Whatever the program had still to do before the next read.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

bool PlazaScreenReader::act(const QString& name, const QString& role, const QString& action, int timeoutMs) {
    QJsonObject command{{"op", "act"}, {"name", name}};
    // An empty role or action is left out of the command, not sent as an empty string.
    if (!role.isEmpty()) command.insert("role", role);
    if (!action.isEmpty()) command.insert("action", action);
    return perform(command, timeoutMs);
}

bool PlazaScreenReader::actWithin(const QString& within, const QString& name, const QString& role, const QString& action,
                                  int timeoutMs) {
    QJsonObject command{{"op", "act"}, {"within", within}, {"name", name}};
    if (!role.isEmpty()) command.insert("role", role);
    if (!action.isEmpty()) command.insert("action", action);
    return perform(command, timeoutMs);
}

// Sends the command again for as long as the reader refuses it, and stops at the first "ok", so an
// action reported as done is not repeated. No reply at all ends the attempts at once.
bool PlazaScreenReader::perform(const QJsonObject& command, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Until the element is there to take it (a part built again meanwhile is found anew).
        const std::optional<QByteArray> reply = ask(QJsonDocument(command).toJson(QJsonDocument::Compact), 30000);
        if (!reply) return false;
        const QJsonObject o = QJsonDocument::fromJson(*reply).object();
        if (o.value("ok").toBool()) return true;
        // Kept from each refusal, so that after a timeout error() tells the latest one.
        m_error = o.value("error").toString(QString::fromUtf8(*reply));
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}
