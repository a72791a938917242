// The client record's task sheet against the sandbox when the answer to a create is lost after
// the service made the task (a dropped connection, a 502, a 503 with the service's message):
// the sheet never offers to send it again, and the task made is reported made.
#include "clients/client_record_model.h"
#include "clients/client_sheets.h"
#include "clients/form_sheet.h"

#include "design/buttons.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include <QJsonArray>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

using namespace PlazaClientRecord;

const QByteArray kTasks = "/api/rir360/clients/c-1001/tasks";

int tasksAt(PlazaTestClient& c) {
    return int(c.sandbox->data.value("crm").toObject().value("records").toObject().value("c-1001").toObject().value("tasks").toArray().size());
}
int creates(PlazaTestClient& c) {
    int n = 0;
    for (const PlazaHttpRequest& r : c.server.requests()) n += r.method == "POST" && r.path == kTasks ? 1 : 0;
    return n;
}

// With the read after the failure answered, the sheet closes on the task it made; with that read
// failing too, Save waits with the notice in place of the raw failure, a second press sends
// nothing, and the next read of the record closes the sheet.
TEST(ClientTaskSheet, AnUnclearCreateIsNeverSentTwice) {
    const struct {
        PlazaLostReply how;
        const char* name;
    } forms[] = {{PlazaLostReply::drop, "dropped"}, {PlazaLostReply::badGateway, "502"},
                 {PlazaLostReply::failedWithMessage, "503 with a message"}};
    for (const auto& form : forms) {
        for (const bool readFails : {false, true}) {
            SCOPED_TRACE(std::string(form.name) + (readFails ? ", the read after it failing" : ""));
            PlazaTestClient client;
            client.signInSandbox(QStringLiteral("u-1"));
            PlazaClientRecordModel::Inputs in;
            in.clientID = QStringLiteral("c-1001");
            in.onChanged = []() -> QCoro::Task<void> { co_return; };
            in.signedOut = [] {};
            PlazaClientRecordModel model(client.api, in);
            runTask(model.load());
            ClientSheet s;
            s.kind = ClientSheet::Kind::task;
            std::unique_ptr<PlazaFormSheet> sheet(plazaBuildClientSheet(s, model, nullptr));
            for (auto* field : sheet->findChildren<QLineEdit*>())
                if (field->accessibleName() == QLatin1String("Task")) field->setText(QStringLiteral("Order new signage"));
            const int before = tasksAt(client);
            client.server.loseReplies("POST", kTasks, form.how, 1);
            if (readFails)
                for (int i = 0; i < 2; ++i)
                    client.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Busy.")), "GET", "/api/rir360/clients/c-1001");
            runTask(sheet->run());
            EXPECT_EQ(tasksAt(client), before + 1);
            if (!readFails) {
                EXPECT_EQ(sheet->result(), QDialog::Accepted) << sheet->error().toStdString();
                EXPECT_FALSE(model.uncertainTask());
            } else {
                EXPECT_TRUE(model.uncertainTask());
                EXPECT_TRUE(sheet->error().startsWith(QStringLiteral("The task may have been created"))) << sheet->error().toStdString();
                EXPECT_FALSE(sheet->saveButton()->isEnabled());
            }
            runTask(sheet->run());  // Save pressed again
            EXPECT_EQ(creates(client), 1);
            EXPECT_EQ(tasksAt(client), before + 1);
            if (readFails) {
                runTask(model.load());
                EXPECT_FALSE(model.uncertainTask());
                EXPECT_EQ(sheet->result(), QDialog::Accepted);
                EXPECT_EQ(creates(client), 1);
            }
        }
    }
}

}  // namespace
