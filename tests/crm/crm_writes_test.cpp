// The CRM record's writes as every screen states them: one key per client and write, and a read
// of the record that tells whether a change whose answer was lost is in.
#include "crm/crm_writes.h"

#include "api/errors.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

using namespace PlazaCRMWrites;

PlazaRIR360Profile record(const QString& id) {
    PlazaRIR360Profile p;
    p.client.id = id;
    p.client.name = QStringLiteral("Acme");
    p.client.status = QStringLiteral("Active");
    p.client.value = 5000;
    p.client.custom = QMap<QString, QString>{{QStringLiteral("Fleet size"), QStringLiteral("12")}};
    PlazaRIR360Profile::Details details;
    details.name = QStringLiteral("Acme");
    details.version = 3;
    details.fields = {PlazaRIR360Profile::Field{QStringLiteral("f/1"), QStringLiteral("Locations"), QStringLiteral("numbers"),
                                                QStringLiteral("3")}};
    p.details = details;
    return p;
}

// A client's keys never fall under another client's, whatever its id holds.
TEST(CRMWrites, EveryKeyOfAClientIsUnderItsOwnPrefix) {
    const QString a = QStringLiteral("c/1?x%"), b = QStringLiteral("c");
    for (const PlazaWrite& w : {stage(a, "Won"), note(a, "Hi", QStringList()), event(a, "call", "", "", QStringList()),
                                upload(a, "brief.txt", 5, QStringList()), createTask(a, "Call", "", "", QStringList()),
                                sendDraft(a, "m/1", QString("e1")), archive(a)}) {
        EXPECT_TRUE(w.key.startsWith(clientPrefix(a))) << w.key.toStdString();
        EXPECT_FALSE(w.key.startsWith(clientPrefix(b))) << w.key.toStdString();
    }
    // One write for one set of fields; another set of fields is another write.
    EXPECT_EQ(update(a, QJsonObject{{"temperature", "hot"}}).key, update(a, QJsonObject{{"temperature", "cold"}}).key);
    EXPECT_NE(update(a, QJsonObject{{"temperature", "hot"}}).key, update(a, QJsonObject{{"next_action_at", "2025-01-01"}}).key);
    // A write no read can tell: the list was not read before it went out.
    EXPECT_EQ(note(a, "Hi", std::nullopt).shows, PlazaWrite::Shows::nothing);
}

// A held change and the record as read again: the values as the service stores them (a deal
// value typed "5,000" is the number 5000, custom fields as one object, the details' fields by
// id); another value means it did not happen.
TEST(CRMWrites, TheRecordReadAgainTellsAChangeByItsStoredValues) {
    struct Case {
        const char* name;
        PlazaWrite write;
        bool happened;
    };
    const QString id = QStringLiteral("c1");
    const Case cases[] = {
        {"stage", stage(id, "Active"), true},
        {"another stage", stage(id, "Won"), false},
        {"deal value typed with a comma", update(id, QJsonObject{{"value", "5,000"}}), true},
        {"another deal value", update(id, QJsonObject{{"value", "4000"}}), false},
        {"custom fields", update(id, QJsonObject{{"custom", QJsonObject{{"Fleet size", "12"}}}}), true},
        {"a custom field more", update(id, QJsonObject{{"custom", QJsonObject{{"Fleet size", "12"}, {"Term", "1"}}}}), false},
        {"a details field", details(id, std::nullopt, {{QStringLiteral("f/1"), QStringLiteral(" 3 ")}}), true},
        {"a details name", details(id, QStringLiteral("Acme Inc"), {}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlazaWriteHolds holds;
        holds.setTimeoutGrace(std::chrono::milliseconds(0));  // the read below comes after the service finished
        PlazaWriteFlight flight(holds, c.write);
        ASSERT_TRUE(flight);
        flight.land(std::make_exception_ptr(PlazaAPIError::server(QStringLiteral("Bad gateway"), 502)));
        ASSERT_TRUE(holds.isHeld(c.write.key));
        const auto readings = readProfile(holds, record(id), holds.readStarted());
        ASSERT_EQ(readings.size(), 1);
        EXPECT_EQ(readings.first().happened, c.happened);
        EXPECT_FALSE(holds.isHeld(c.write.key));
    }
}

}  // namespace
