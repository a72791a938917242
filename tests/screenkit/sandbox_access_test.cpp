// The sandbox agency's people as the client's access rules see them: the owner reaches every
// area, and people who work the plan reach the work plan.
#include "screenkit/access.h"
#include "screenkit/shell_tables.h"
#include "core/build_paths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Sandbox users are read from JSON, turned into the access record the client's rules take, and put
// to PlazaShell::canOpen for the screens their role or apps should open. The checks go one way:
// they show what must open, not what must stay closed. A field absent from a user reads as false
// or empty, so a user without "owner" counts as no owner.
PlazaAccess accessOf(const QJsonObject& user) {
    PlazaAccess a;
    QList<QString> apps;
    for (const QJsonValue& v : user.value("apps").toArray()) apps.append(v.toString());
    a.apps = apps;
    a.owner = user.value("owner").toBool();
    a.booksOwner = user.value("books_owner").toBool();
    a.role = user.value("role").toString();
    return a;
}

// A file that can't be opened or parsed gives an empty array, which the test's first assertion
// turns into a failure instead of a loop over nobody.
QJsonArray users() {
    QFile f(plazaSandboxDataDir() + QStringLiteral("/users.json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(f.readAll()).array();
}

}  // namespace

TEST(SandboxAccess, TheOwnerReachesEveryAreaAndPlanPeopleReachTheWorkPlan) {
    const QJsonArray all = users();
    ASSERT_FALSE(all.isEmpty());
    int owners = 0;
    for (const QJsonValue& v : all) {
        const QJsonObject user = v.toObject();
        const PlazaAccess access = accessOf(user);
        const std::string name = user.value("name").toString().toStdString();
        if (access.owner) {
            ++owners;
            for (PlazaScreen screen : PlazaScreens::all())
                EXPECT_TRUE(PlazaShell::canOpen(PlazaDestination(screen), access))
                    << name << " cannot open " << PlazaScreens::rawValue(screen).toStdString();
        }
        const QJsonArray apps = user.value("apps").toArray();
        if (apps.contains(QJsonValue(QStringLiteral("Plan")))) {
            EXPECT_TRUE(PlazaShell::canOpen(PlazaDestination(PlazaScreen::workPlan), access)) << name;
        }
        if (apps.contains(QJsonValue(QStringLiteral("Documents")))) {
            EXPECT_TRUE(PlazaShell::canOpen(PlazaDestination(PlazaScreen::documents), access)) << name;
        }
    }
    // Exactly one owner also proves that the check of all screens above ran.
    EXPECT_EQ(owners, 1);
}
