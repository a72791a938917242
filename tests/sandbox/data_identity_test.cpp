// The sandbox is one small agency: every client id in any data file is a client of
// clients.json and goes by that client's name wherever the reference carries one, and every
// staff id is a user of users.json under that user's name. The walk reads every file, so a
// file added later is held to the same rule.
#include "core/build_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

const QString kData = plazaSandboxDataDir() + QLatin1Char('/');

QJsonValue parse(const QString& name) {
    QFile f(kData + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << name.toStdString();
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

bool isClientID(const QString& s) {
    static const QRegularExpression id(QRegularExpression::anchoredPattern(QStringLiteral("c-?[0-9]{1,6}")));
    return id.match(s).hasMatch();
}
bool isStaffID(const QString& s) {
    static const QRegularExpression id(QRegularExpression::anchoredPattern(QStringLiteral("u-?[0-9]{1,4}|u-[a-z]+")));
    return id.match(s).hasMatch();
}

struct Walk {
    QHash<QString, QString> clients;  // id -> name
    QHash<QString, QString> staff;    // id -> name
    QSet<QString> staffNames;
    QStringList problems;
    int clientRefs = 0;
    int staffRefs = 0;
    QString file;

    void problem(const QString& where, const QString& what) { problems << file + " " + where + ": " + what; }

    // Any text that looks like an id must name someone known, wherever it stands.
    void idText(const QString& where, const QString& text) {
        if (isClientID(text)) {
            ++clientRefs;
            if (!clients.contains(text)) problem(where, "unknown client " + text);
        } else if (isStaffID(text)) {
            ++staffRefs;
            if (!staff.contains(text)) problem(where, "unknown staff " + text);
        }
    }
    void sameName(const QString& where, const QJsonObject& o, const QString& key, const QString& name) {
        if (o.value(key).isString() && o.value(key).toString() != name)
            problem(where, key + " is " + o.value(key).toString() + ", not " + name);
    }

    void object(const QString& where, const QJsonObject& o) {
        // The client an object refers to: the names it gives that client must be the client's.
        for (const char* key : {"client_id", "client_key", "item_id", "key", "id"}) {
            const QString id = o.value(QLatin1String(key)).toString();
            if (!isClientID(id) || !clients.contains(id)) continue;
            sameName(where, o, "client_name", clients[id]);
            sameName(where, o, "client", clients[id]);
            // "name" is the client's own only in the client's record (not in a contact's).
            if (QLatin1String(key) != QLatin1String("client_id") && QLatin1String(key) != QLatin1String("client_key"))
                sameName(where, o, "name", clients[id]);
        }
        // Staff: the record of a person (id), an owner, an author.
        const QString personID = o.value(QLatin1String("id")).toString();
        if (isStaffID(personID) && staff.contains(personID)) sameName(where, o, "name", staff[personID]);
        const QString ownerID = o.value(QLatin1String("owner_id")).toString();
        if (staff.contains(ownerID)) {
            sameName(where, o, "owner", staff[ownerID]);
            sameName(where, o, "owner_name", staff[ownerID]);
        }
        const QString userID = o.value(QLatin1String("user_id")).toString();
        if (staff.contains(userID)) {
            sameName(where, o, "user_name", staff[userID]);
            sameName(where, o, "author", staff[userID]);
        }
        // Staff named without an id (the CRM's task assignees) are users too.
        const QJsonValue assignee = o.value(QLatin1String("assignee"));
        if (assignee.isString() && !assignee.toString().isEmpty() && !staffNames.contains(assignee.toString()))
            problem(where, "assignee " + assignee.toString() + " is not a user");
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString at = where + "." + it.key();
            idText(at + " (key)", it.key());
            if (it->isDouble() && (it.key() == "client_id" || it.key() == "item_id" || it.key() == "user_id"))
                problem(at, "an id as a number");
            walk(at, *it);
        }
    }
    void walk(const QString& where, const QJsonValue& v) {
        if (v.isString()) idText(where, v.toString());
        else if (v.isArray())
            for (const QJsonValue& e : v.toArray()) walk(where + "[]", e);
        else if (v.isObject())
            object(where, v.toObject());
    }
};

}  // namespace

TEST(SandboxData, EveryClientAndStaffReferenceIsOneOfTheAgency) {
    Walk w;
    for (const QJsonValue& c : parse("clients.json").toArray()) {
        const QString id = c.toObject().value("id").toString();
        EXPECT_FALSE(w.clients.contains(id)) << "two clients " << id.toStdString();
        w.clients.insert(id, c.toObject().value("name").toString());
    }
    for (const QJsonValue& u : parse("users.json").toArray()) {
        w.staff.insert(u.toObject().value("id").toString(), u.toObject().value("name").toString());
        w.staffNames.insert(u.toObject().value("name").toString());
    }
    ASSERT_GT(w.clients.size(), 20);
    ASSERT_GT(w.staff.size(), 5);
    // One name, one client.
    QHash<QString, QString> byName;
    for (auto it = w.clients.begin(); it != w.clients.end(); ++it) {
        EXPECT_FALSE(byName.contains(it.value())) << it.value().toStdString() << " is two clients";
        byName.insert(it.value(), it.key());
    }
    const QStringList files = QDir(kData).entryList({"*.json"}, QDir::Files);
    ASSERT_GT(files.size(), 15);
    for (const QString& file : files) {
        if (file == "users.json") continue;
        w.file = file;
        w.walk(QString(), parse(file));
    }
    EXPECT_GT(w.clientRefs, 200) << "the walk finds the references";
    EXPECT_GT(w.staffRefs, 100);
    EXPECT_TRUE(w.problems.isEmpty()) << w.problems.size() << " problems:\n" << w.problems.mid(0, 40).join('\n').toStdString();
}

// The staff lists of the team, payroll, the support board and the calls page are the users,
// under the same names and addresses.
TEST(SandboxData, StaffListsNameTheUsers) {
    QHash<QString, QJsonObject> users;
    for (const QJsonValue& u : parse("users.json").toArray()) users.insert(u.toObject().value("id").toString(), u.toObject());
    struct Place {
        const char* file;
        QStringList path;
    } places[] = {{"payroll.json", {"people"}},
                  {"support.json", {"board", "users"}},
                  {"calls.json", {"employees"}},
                  {"workplan.json", {"people"}}};
    for (const Place& p : places) {
        QJsonValue list = parse(p.file);
        for (const QString& step : p.path) list = list.toObject().value(step);
        ASSERT_FALSE(list.toArray().isEmpty()) << p.file;
        for (const QJsonValue& m : list.toArray()) {
            const QJsonObject o = m.toObject();
            const QString id = o.value("id").toString();
            ASSERT_TRUE(users.contains(id)) << p.file << " " << id.toStdString();
            EXPECT_EQ(o.value("name").toString(), users[id].value("name").toString()) << p.file;
            if (o.contains("email")) {
                EXPECT_EQ(o.value("email").toString(), users[id].value("email").toString()) << p.file;
            }
        }
    }
}
