#include "registry.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

QList<QPair<const char*, PlazaRouteInstaller>>& PlazaSandboxRegistry::all() {
    static QList<QPair<const char*, PlazaRouteInstaller>> list;
    return list;
}

// Route sets are installed in the order of their names, not in the order the program happened to
// run their registrations (that follows how the objects were linked): where two sets answer one
// path, the first installed answers, and that must not change with the build.
void PlazaSandboxRegistry::installAll(PlazaHttpServer& server, PlazaSandboxState& state) {
    QList<QPair<const char*, PlazaRouteInstaller>> sets = all();
    std::stable_sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) < 0; });
    for (const auto& entry : sets) entry.second(server, state);
}

bool PlazaSandboxRegistry::loadData(PlazaSandboxState& state, const QString& dirPath) {
    state.dataDir = dirPath;
    const QDir dir(dirPath);
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly)) return false;
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
        if (err.error != QJsonParseError::NoError) return false;
        state.data.insert(name.chopped(5), doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
    }
    return true;
}

QString PlazaSandboxState::userFor(const PlazaHttpRequest& req) const {
    return sessions.value(req.cookie("plaza_session"));
}

std::optional<PlazaHttpResponse> PlazaSandboxState::checkAuth(const PlazaHttpRequest& req) const {
    const QByteArray cookie = req.cookie("plaza_session");
    if (cookie.isEmpty() || !sessions.contains(cookie))
        return PlazaHttpResponse::error(401, QStringLiteral("Sign in to continue."));
    // A switched-off account is signed out wherever it still has a session.
    const QString user = sessions.value(cookie);
    for (const QJsonValue& u : data.value(QStringLiteral("users")).toArray())
        if (u.toObject().value(QStringLiteral("id")).toString() == user && !u.toObject().value(QStringLiteral("active")).toBool(true))
            return PlazaHttpResponse::error(401, QStringLiteral("This account is switched off."));
    if (req.method != "GET" && req.method != "HEAD" && req.header("x-csrf-token") != csrf.value(cookie))
        return PlazaHttpResponse::error(403, QStringLiteral("This request could not be verified."));
    return std::nullopt;
}

QByteArray PlazaSandboxState::newFaultToken() {
    QByteArray raw(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(raw.data()), reinterpret_cast<quint32*>(raw.data()) + 8);
    return raw.toHex();
}

bool PlazaSandboxState::writeFaultToken(const QString& dir) const {
    QSaveFile f(QDir(dir).filePath(QStringLiteral("fault-token")));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    f.write(faultToken + '\n');
    return f.commit();
}
