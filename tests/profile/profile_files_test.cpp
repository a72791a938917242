// The profile's Files tab against the sandbox: a file added is not sent again while it is on the
// record, and may be added again once a read shows it removed.
#include "profile/profile_model.h"

#include "crm/crm_writes.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

// The sandbox client under test. Its id is also written out in kUpload, so the two must change
// together, or uploads() counts a path the model never posts to.
const QString kClient = QStringLiteral("c-1001");
const QByteArray kUpload = "/api/items/c-1001/files";

// Counts what reached the server, not what succeeded: a POST whose answer was dropped still
// counts, which is how the lost round can expect 1.
int uploads(PlazaTestClient& c) {
    int n = 0;
    for (const PlazaHttpRequest& r : c.server.requests()) n += r.method == "POST" && r.path == kUpload ? 1 : 0;
    return n;
}

// Gives the id of the first file with that name in the model's last read. An unread profile, an
// unread file list and an absent name all give nullopt.
std::optional<QString> listed(const PlazaCustomerProfileModel& model, const QString& name) {
    if (!model.profile() || !model.profile()->files) return std::nullopt;
    for (const auto& f : *model.profile()->files)
        if (f.name == name) return f.id;
    return std::nullopt;
}

// Edits the sandbox's data directly, so the model goes on listing the file until its next load.
// QJsonObject values are copies, so each changed level has to be inserted back into its parent,
// from the record out to "crm".
void removeElsewhere(PlazaTestClient& c, const QString& fileID) {
    QJsonObject crm = c.sandbox->data.value("crm").toObject();
    QJsonObject records = crm.value("records").toObject();
    QJsonObject r = records.value(kClient).toObject();
    QJsonArray kept;
    for (const QJsonValue& f : r.value("files_meta").toArray())
        if (f.toObject().value("id").toString() != fileID) kept.append(f);
    r.insert("files_meta", kept);
    records.insert(kClient, r);
    crm.insert("records", records);
    c.sandbox->data.insert("crm", crm);
}

TEST(ProfileFiles, AFileIsAddedOnceWhileItIsOnTheRecord) {
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "the answer lost, the read finds the file" : "a clear answer");
        PlazaTestClient client;
        client.signInSandbox(QStringLiteral("u-1"));
        PlazaCustomerProfileModel::Inputs in;
        in.client = PlazaSupportClient{kClient, QStringLiteral("Northwind Dental"), true, kClient};
        in.siblings = {in.client};
        in.signedOut = [] {};
        PlazaCustomerProfileModel model(client.api, std::move(in));
        runTask(model.load());
        const QByteArray bytes = "The brief for the spring campaign.";

        // Armed for one reply only, so the later upload in this round gets a clear answer.
        if (lost) client.server.loseReplies("POST", kUpload, PlazaLostReply::drop, 1);
        runTask(model.addFile(QStringLiteral("brief.txt"), bytes));
        ASSERT_EQ(uploads(client), 1);
        ASSERT_TRUE(listed(model, "brief.txt"));
        // Holds in the lost round too: the read after the dropped answer lists the file, so
        // nothing is left unclear.
        EXPECT_TRUE(model.unclearNotice().isEmpty());
        // The same name and bytes again are refused before any request, so the count stays at 1
        // and only the error changes.
        runTask(model.addFile(QStringLiteral("brief.txt"), bytes));
        EXPECT_EQ(uploads(client), 1);
        EXPECT_EQ(model.error(), PlazaCRMWrites::alreadyAttached("brief.txt"));

        // Removed elsewhere: once the record read again no longer lists it, it may go again.
        removeElsewhere(client, *listed(model, "brief.txt"));
        runTask(model.load());
        ASSERT_FALSE(listed(model, "brief.txt"));
        runTask(model.addFile(QStringLiteral("brief.txt"), bytes));
        EXPECT_EQ(uploads(client), 2);
        EXPECT_TRUE(listed(model, "brief.txt"));
        runTask(model.addFile(QStringLiteral("brief.txt"), bytes));
        EXPECT_EQ(uploads(client), 2);
    }
}

}  // namespace
