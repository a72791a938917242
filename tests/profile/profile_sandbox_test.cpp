// The customer profile against the sandbox: a file added is not sent again while it is on the
// record, and may be added again once a read shows it removed; a field saved whose answer was
// lost lets go of what was typed once the read finds it saved.
#include "profile/profile_model.h"

#include "crm/crm_writes.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

const QString kClient = QStringLiteral("c-1001");
const QByteArray kUpload = "/api/items/c-1001/files";

int uploads(PlazaTestClient& c) {
    int n = 0;
    for (const PlazaHttpRequest& r : c.server.requests()) n += r.method == "POST" && r.path == kUpload ? 1 : 0;
    return n;
}

std::optional<QString> listed(const PlazaCustomerProfileModel& model, const QString& name) {
    if (!model.profile() || !model.profile()->files) return std::nullopt;
    for (const auto& f : *model.profile()->files)
        if (f.name == name) return f.id;
    return std::nullopt;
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

        if (lost) client.server.loseReplies("POST", kUpload, PlazaLostReply::drop, 1);
        runTask(model.addFile(QStringLiteral("brief.txt"), bytes));
        ASSERT_EQ(uploads(client), 1);
        ASSERT_TRUE(listed(model, "brief.txt"));
        EXPECT_TRUE(model.unclearNotice().isEmpty());
        runTask(model.addFile(QStringLiteral("brief.txt"), bytes));
        EXPECT_EQ(uploads(client), 1);
        EXPECT_EQ(model.error(), PlazaCRMWrites::alreadyAttached("brief.txt"));

        // Removed elsewhere: once the record read again no longer lists it, it may go again.
        client.removeSandboxRecordFile(kClient, *listed(model, "brief.txt"));
        runTask(model.load());
        ASSERT_FALSE(listed(model, "brief.txt"));
        runTask(model.addFile(QStringLiteral("brief.txt"), bytes));
        EXPECT_EQ(uploads(client), 2);
        EXPECT_TRUE(listed(model, "brief.txt"));
        runTask(model.addFile(QStringLiteral("brief.txt"), bytes));
        EXPECT_EQ(uploads(client), 2);
    }
}

// A record field saved, its answer lost after the service stored it, while a note of the same
// client is held from before: the read after it finds the field saved (and then shows that the
// note did not happen). What was typed for the field is let go of, as the read found it saved.
TEST(ProfileSandbox, AFieldTheReadFoundSavedLetsGoOfWhatWasTyped) {
    PlazaTestClient client;
    client.signInSandbox(QStringLiteral("u-1"));
    client.api.holds().setTimeoutGrace(std::chrono::milliseconds(0));
    PlazaCustomerProfileModel::Inputs in;
    in.client = PlazaSupportClient{kClient, QStringLiteral("Northwind Dental"), true, kClient};
    in.siblings = {in.client};
    in.signedOut = [] {};
    PlazaCustomerProfileModel model(client.api, std::move(in));
    runTask(model.load());
    const QByteArray record = "/api/rir360/clients/c-1001";
    client.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Busy.")), "POST", record + "/notes");
    for (int i = 0; i < 2; ++i) client.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Busy.")), "GET", record);
    model.startActivity(PlazaCustomerProfileModel::Activity::note);
    model.setActivityBody(QStringLiteral("Spring plan agreed."));
    runTask(model.saveActivity());
    ASSERT_TRUE(model.refused(PlazaCustomerProfileModel::Write::note));

    client.server.loseReplies("PATCH", record + "/details", PlazaLostReply::drop, 1);
    model.setFieldDraft(QStringLiteral("f-locations"), QStringLiteral("3"));
    runTask(model.saveDetails(std::nullopt, {{QStringLiteral("f-locations"), QStringLiteral("3")}}));
    EXPECT_FALSE(model.refused(PlazaCustomerProfileModel::Write::record));
    EXPECT_FALSE(model.refused(PlazaCustomerProfileModel::Write::note)) << "the read showed the note did not happen";
    EXPECT_FALSE(model.fieldDrafts().contains(QStringLiteral("f-locations"))) << "the field was saved";
}

}  // namespace
