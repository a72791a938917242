// The sandbox is one small agency: every client reference of every data file names a client
// of clients.json (with that client's name where the reference carries one), and every
// staff reference names someone of users.json.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QJsonValue parse(const QString& name) {
    QFile f(QStringLiteral(PLAZA_TEST_SOURCE_DIR "/../sandbox/data/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
}

struct Walk {
    QHash<QString, QString> clients;  // id -> name
    QHash<QString, QString> staff;    // id -> name
    QStringList problems;
    int clientRefs = 0;
    int staffRefs = 0;

    // `itself`: the object is the client's own record (its "name" is the client's name);
    // otherwise it refers to the client (a contact's "name" is the contact's).
    void clientRef(const QString& file, const QString& id, const QJsonObject& at, bool itself) {
        ++clientRefs;
        if (!clients.contains(id)) {
            problems << file + ": unknown client " + id;
            return;
        }
        for (const char* key : {"name", "client_name", "client"})
            if (QLatin1String(key) != QLatin1String("name") || itself)
                if (at.value(key).isString() && at.value(key).toString() != clients[id])
                problems << file + ": " + id + " is called " + at.value(key).toString() + ", not " + clients[id];
    }
    void staffRef(const QString& file, const QString& id) {
        ++staffRefs;
        if (!staff.contains(id)) problems << file + ": unknown staff " + id;
    }
    void walk(const QString& file, const QJsonValue& v) {
        static const QRegularExpression clientId(QRegularExpression::anchoredPattern(QStringLiteral("c-?[0-9]+")));
        static const QRegularExpression staffId(QRegularExpression::anchoredPattern(QStringLiteral("u-[0-9]+|u[0-9]+|u-[a-z]+")));
        if (v.isArray()) {
            for (const QJsonValue& e : v.toArray()) walk(file, e);
            return;
        }
        if (!v.isObject()) return;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString key = it.key();
            const QString text = it->isString() ? it->toString() : it->isDouble() ? QString::number(it->toDouble()) : QString();
            const bool isClientKey = key == "client_id" || key == "client_key" || key == "item_id" ||
                                     (key == "key" && clientId.match(text).hasMatch()) ||
                                     (key == "id" && file == "sales.json" && clientId.match(text).hasMatch());
            if (isClientKey && it->isDouble()) problems << file + ": client id " + text + " is a number";
            if (isClientKey && clientId.match(text).hasMatch())
                clientRef(file, text, o, key == "id" || key == "item_id" || key == "key");
            const bool isStaffKey = key == "owner_id" || key == "user_id" || key == "assignee_id" ||
                                    (key == "id" && staffId.match(text).hasMatch());
            if (isStaffKey && it->isString() && staffId.match(text).hasMatch()) staffRef(file, text);
            if ((key == "assignees" || key == "members") && it->isArray())
                for (const QJsonValue& e : it->toArray())
                    if (e.isString() && staffId.match(e.toString()).hasMatch()) staffRef(file, e.toString());
            if (key == "owner_id" && staff.contains(text) && o.value("owner").isString() && o.value("owner").toString() != staff[text])
                problems << file + ": owner " + text + " is called " + o.value("owner").toString();
            walk(file, *it);
        }
    }
};

}  // namespace

TEST(SandboxData, EveryClientAndStaffReferenceIsOneOfTheAgency) {
    Walk w;
    for (const QJsonValue& c : parse("clients.json").toArray())
        w.clients.insert(c.toObject().value("id").toString(), c.toObject().value("name").toString());
    for (const QJsonValue& u : parse("users.json").toArray())
        w.staff.insert(u.toObject().value("id").toString(), u.toObject().value("name").toString());
    ASSERT_GT(w.clients.size(), 20);
    ASSERT_GT(w.staff.size(), 5);
    const QStringList files = QDir(QStringLiteral(PLAZA_TEST_SOURCE_DIR "/../sandbox/data")).entryList({"*.json"}, QDir::Files);
    ASSERT_GT(files.size(), 15);
    for (const QString& file : files)
        if (file != "users.json") w.walk(file, parse(file));
    EXPECT_GT(w.clientRefs, 100) << "the walk finds the references";
    EXPECT_GT(w.staffRefs, 50);
    EXPECT_TRUE(w.problems.isEmpty()) << w.problems.join('\n').toStdString();
}

// Staff of the team list and of payroll are the users, under the same names.
TEST(SandboxData, TeamAndPayrollNameTheUsers) {
    QHash<QString, QJsonObject> users;
    for (const QJsonValue& u : parse("users.json").toArray()) users.insert(u.toObject().value("id").toString(), u.toObject());
    struct Place {
        const char* file;
        const char* list;
    } places[] = {{"team.json", "members"}, {"payroll.json", "people"}};
    for (const Place& p : places)
        for (const QJsonValue& m : parse(p.file).toObject().value(p.list).toArray()) {
            const QJsonObject o = m.toObject();
            const QString id = o.value("id").toString();
            ASSERT_TRUE(users.contains(id)) << p.file << " " << id.toStdString();
            EXPECT_EQ(o.value("name").toString(), users[id].value("name").toString()) << p.file;
            if (o.contains("email")) EXPECT_EQ(o.value("email").toString(), users[id].value("email").toString()) << p.file;
        }
}
