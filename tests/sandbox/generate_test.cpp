/*
 * Checks that generated rows are repeatable and well formed, and that the clients file loads with
 * distinct ids. The generators are pure functions of their arguments as far as these tests go:
 * equal arguments must give equal arrays.
 */
#include "core/generate.h"
#include "core/registry.h"
#include "core/build_paths.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(SandboxGenerate, SameSeedSameRowsAndWellFormed) {
    const QJsonArray a = PlazaSandboxGenerate::crmRows(500, 7);
    EXPECT_EQ(a, PlazaSandboxGenerate::crmRows(500, 7));
    // Without this, a generator that ignored its seed would pass.
    EXPECT_NE(a, PlazaSandboxGenerate::crmRows(500, 8));
    ASSERT_EQ(a.size(), 500);
    QSet<QString> ids;
    for (const QJsonValue& v : a) {
        const QJsonObject row = v.toObject();
        for (const char* key : {"id", "name", "stage", "stage_label"}) EXPECT_TRUE(row.value(key).isString()) << key;
        EXPECT_TRUE(row.value("value").isDouble());
        ids.insert(row.value("id").toString());
    }
    // The set drops duplicates, so 500 entries mean 500 different ids.
    EXPECT_EQ(ids.size(), 500);
    EXPECT_EQ(a.first().toObject().value("id").toString(), QStringLiteral("g-1"));

    const QJsonArray m = PlazaSandboxGenerate::messages(300, QStringLiteral("general"), 3);
    EXPECT_EQ(m, PlazaSandboxGenerate::messages(300, QStringLiteral("general"), 3));
    ASSERT_EQ(m.size(), 300);
    for (int i = 0; i < m.size(); ++i) {
        const QJsonObject msg = m.at(i).toObject();
        // Numbering starts at 1: index 0 carries seq 1.
        EXPECT_EQ(msg.value("seq").toInt(), i + 1);
        EXPECT_TRUE(msg.value("attachments").isArray());
    }
    // Compared as text, which follows time only while the dates share one layout with the largest
    // unit first.
    EXPECT_LT(m.first().toObject().value("created_at").toString(), m.last().toObject().value("created_at").toString());
    EXPECT_TRUE(PlazaSandboxGenerate::crmRows(0).isEmpty());
}

TEST(SandboxData, ClientsFileLoadsWithUniqueIds) {
    PlazaSandboxState state;
    // Stops here on failure, as the checks below need the loaded data.
    ASSERT_TRUE(PlazaSandboxRegistry::loadData(state, plazaSandboxDataDir()));
    const QJsonArray clients = state.file(QStringLiteral("clients")).toArray();
    EXPECT_GE(clients.size(), 45);
    QSet<QString> ids;
    for (const QJsonValue& v : clients) {
        const QJsonObject c = v.toObject();
        ids.insert(c.value("id").toString());
        EXPECT_FALSE(c.value("name").toString().isEmpty());
        EXPECT_TRUE(c.value("phone").isString());
        EXPECT_TRUE(c.value("website").toString().startsWith("https://"));
    }
    EXPECT_EQ(ids.size(), clients.size());
}
