// The client record against the sandbox: a file attached is not sent again while it is on the
// record, and may be attached again once it is removed, here or elsewhere; a sheet's save whose
// answer was lost is told what the read found of its own write.
#include "clients/client_record_model.h"

#include "crm/crm_writes.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace PlazaClientRecord;

const QString kClient = QStringLiteral("c-1001");
const QByteArray kUpload = "/api/items/c-1001/files";

int uploads(PlazaTestClient& c) {
    int n = 0;
    for (const PlazaHttpRequest& r : c.server.requests()) n += r.method == "POST" && r.path == kUpload ? 1 : 0;
    return n;
}

std::optional<PlazaRIR360Profile::File> listed(const PlazaClientRecordModel& model, const QString& name) {
    if (!model.profile() || !model.profile()->files) return std::nullopt;
    for (const auto& f : *model.profile()->files)
        if (f.name == name) return f;
    return std::nullopt;
}


// Attached (with a clear answer, or one lost and then found by the read after it): pressed again
// while the file is listed, nothing goes and the page says the file is there. Removed from the
// page, or removed elsewhere and the record read again, the same file may be attached again.
TEST(ClientFiles, AFileIsAttachedOnceWhileItIsOnTheRecord) {
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "the answer lost, the read finds the file" : "a clear answer");
        PlazaTestClient client;
        client.signInSandbox(QStringLiteral("u-1"));
        PlazaClientRecordModel::Inputs in;
        in.clientID = kClient;
        in.onChanged = []() -> QCoro::Task<void> { co_return; };
        in.signedOut = [] {};
        PlazaClientRecordModel model(client.api, in);
        runTask(model.load());
        QTemporaryDir dir;
        const QString path = dir.filePath("brief.txt");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("The brief for the spring campaign.");
        }

        if (lost) client.server.loseReplies("POST", kUpload, PlazaLostReply::drop, 1);
        runTask(model.attachFile(path));
        ASSERT_EQ(uploads(client), 1);
        ASSERT_TRUE(listed(model, "brief.txt"));
        EXPECT_TRUE(model.unclearNotice().isEmpty());
        runTask(model.attachFile(path));
        EXPECT_EQ(uploads(client), 1);
        EXPECT_EQ(model.actionError(), PlazaCRMWrites::alreadyAttached("brief.txt"));

        // Removed from the page: it may go again, once.
        ClientConfirm remove;
        remove.kind = ClientConfirm::Kind::deleteFile;
        remove.file = *listed(model, "brief.txt");
        runTask(model.runConfirmed(remove));
        ASSERT_FALSE(listed(model, "brief.txt"));
        runTask(model.attachFile(path));
        EXPECT_EQ(uploads(client), 2);
        EXPECT_TRUE(model.actionError().isEmpty()) << model.actionError().toStdString();
        ASSERT_TRUE(listed(model, "brief.txt"));
        runTask(model.attachFile(path));
        EXPECT_EQ(uploads(client), 2);

        // Removed elsewhere: the page still lists it, so it stays attached; the record read again
        // shows it gone, and it may go again.
        client.removeSandboxRecordFile(kClient, listed(model, "brief.txt")->id);
        runTask(model.attachFile(path));
        EXPECT_EQ(uploads(client), 2);
        runTask(model.load());
        ASSERT_FALSE(listed(model, "brief.txt"));
        runTask(model.attachFile(path));
        EXPECT_EQ(uploads(client), 3);
        EXPECT_TRUE(listed(model, "brief.txt"));
    }
}

// A contact saved from its sheet, its answer lost after the service added it, while a note of
// the same client is held from before: the reads after it find the contact, and then show that
// the note did not happen. The sheet is told of its own write (it was added), not of the note's.
TEST(ClientSheets, ASheetIsToldWhatTheReadFoundOfItsOwnWrite) {
    PlazaTestClient client;
    client.signInSandbox(QStringLiteral("u-1"));
    client.api.holds().setTimeoutGrace(std::chrono::milliseconds(0));
    PlazaClientRecordModel::Inputs in;
    in.clientID = kClient;
    in.onChanged = []() -> QCoro::Task<void> { co_return; };
    in.signedOut = [] {};
    PlazaClientRecordModel model(client.api, in);
    runTask(model.load());
    const QByteArray record = "/api/rir360/clients/c-1001";
    client.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Busy.")), "POST", record + "/notes");
    for (int i = 0; i < 2; ++i) client.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Busy.")), "GET", record);
    EXPECT_ANY_THROW(runTask(model.saveCompose(ComposeKind::note, {}, ComposeForm{{}, "Spring plan agreed.", {}, {}, {}})));
    ASSERT_TRUE(model.refused(PlazaClientRecordModel::Write::note));

    client.server.loseReplies("POST", record + "/contacts", PlazaLostReply::drop, 1);
    try {
        runTask(model.saveContact(std::nullopt, "Omar Haddad", "Office manager", "omar@northwind-dental.example", "", false));
    } catch (const PlazaAPIError& e) {
        ADD_FAILURE() << "the sheet was told: " << e.message().toStdString();
    }
    EXPECT_FALSE(model.refused(PlazaClientRecordModel::Write::contact));
    EXPECT_FALSE(model.refused(PlazaClientRecordModel::Write::note)) << "the read showed the note did not happen";
}

}  // namespace
