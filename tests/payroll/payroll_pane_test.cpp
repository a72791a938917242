// The Payroll tab over the owner's desk model against the sandbox: its texts, the pay settings
// and adjustment forms and what they send, approval, and the pane driven by keyboard.
#include "books/owner_desk_model.h"
#include "design/buttons.h"
#include "design/dialogs.h"
#include "payroll/payroll_actions.h"
#include "payroll/payroll_pane.h"

#include "support/screenshot/screenshot.h"
#include "support/test_api.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

namespace {

class PayrollTest : public ::testing::Test {
protected:
    PlazaTestClient client;
    int signedOut = 0;
    std::unique_ptr<NativeOwnerModel> desk;
    PlazaPayrollActions* actions = nullptr;

    void SetUp() override {
        client.signInSandbox(QStringLiteral("u-1"));
        desk = std::make_unique<NativeOwnerModel>(client.api, [this] { ++signedOut; }, QStringLiteral("Payroll"));
        desk->start();
        ASSERT_TRUE(waitUntil([this] { return desk->payroll.has_value() && !desk->busy(); }));
        actions = &PlazaPayrollActions::of(*desk);
    }
    PlazaPayrollPerson person(const QString& id) {
        for (const auto& p : desk->payroll->people)
            if (p.id == id) return p;
        return {};
    }
    QList<PlazaHttpRequest> writes() {
        QList<PlazaHttpRequest> out;
        for (const auto& r : client.server.requests())
            if (r.method != "GET") out << r;
        return out;
    }
};

}  // namespace

TEST(PayrollTexts, ScheduleLinesAndFileNames) {
    PlazaPayrollSettings s;
    s.anchor = QStringLiteral("2026-01-05");
    for (const auto& [frequency, shown] : {std::pair{"biweekly", "every two weeks"}, {"weekly", "weekly"}, {"monthly", "weekly"}}) {
        s.frequency = frequency;
        EXPECT_EQ(PlazaPayrollActions::scheduleLine(s), QStringLiteral("Schedule: ") + shown + QString::fromUtf8(" · begins 2026-01-05"));
    }
    PlazaPayrollLine hourly;
    hourly.pay_type = QStringLiteral("hourly");
    hourly.rate_cents = 3500;
    hourly.seconds = 900;
    EXPECT_EQ(PlazaPayrollActions::lineDetail(hourly), QString::fromUtf8("$35.00/hour · 0.25 hours"));
    hourly.pay_type = QStringLiteral("salary");
    EXPECT_EQ(PlazaPayrollActions::lineDetail(hourly), "Annual salary $35.00");
}

TEST_F(PayrollTest, TheRatePrefillIsLocaleFreeAndTheFormsCheckWhatTheySend) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    actions->editPerson(person("u-2"));
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(desk->personRate, "35.00");
    EXPECT_EQ(desk->personStartDate, "2024-03-01");
    const struct {
        const char* rate;
        const char* start;
        bool ok;
    } cases[] = {{" 25.5 ", "", true},     {"0", "", true},          {"25.555", "", false}, {"-5", "", false},
                 {"85,000", "", false},    {"12abc", "", false},     {"", "", false},       {"25", "2026-02-30", false},
                 {"25", "2026-2-1", false}, {"25", "2026-02-28", true}};
    for (const auto& c : cases) {
        desk->personRate = c.rate;
        desk->personStartDate = c.start;
        EXPECT_EQ(actions->canSavePerson(), c.ok) << c.rate << " " << c.start;
    }
    desk->adjustmentPersonID = QStringLiteral("u-2");
    for (const auto& [amount, ok] : {std::pair{"12.5", true}, {"0", false}, {"0.001", false}, {"1,250", false}})  {
        desk->adjustmentAmount = amount;
        EXPECT_EQ(actions->canAddAdjustment(), ok) << amount;
    }
}

TEST_F(PayrollTest, FixARateAddAndRemoveABonusThenApprove) {
    const QString draft = desk->payroll->period.start;
    ASSERT_FALSE(actions->canApprove());  // a line needs a rate
    actions->editPerson(person("u-4"));
    desk->personRate = QStringLiteral("40");
    client.server.clearRequests();
    runTask(actions->savePerson(QStringLiteral("u-4")));
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes()[0].method, "PATCH");
    EXPECT_EQ(QJsonDocument::fromJson(writes()[0].body).object().value("rate_cents").toInteger(), 4000);
    EXPECT_FALSE(desk->editingPerson);
    EXPECT_TRUE(actions->canApprove());

    actions->prepareAdjustment();
    EXPECT_EQ(desk->adjustmentPersonID, desk->payroll->people.first().id);  // the first person, included or not
    desk->adjustmentPersonID = QStringLiteral("u-4");
    desk->adjustmentKind = QStringLiteral("Commission");
    desk->adjustmentAmount = QStringLiteral("12.5");
    client.server.clearRequests();
    runTask(actions->addAdjustment());
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(writes()[0].body).object(),
              (QJsonObject{{"user_id", "u-4"}, {"kind", "Commission"}, {"amount_cents", 1250}, {"note", ""}}));
    EXPECT_FALSE(desk->showingAdjustment);
    EXPECT_EQ(desk->payroll->period.totals.bonus_cents, 25000 + 1250);

    // A failure keeps the sheet open with the error for it to show.
    actions->prepareAdjustment();
    desk->adjustmentPersonID = QStringLiteral("nobody");
    desk->adjustmentAmount = QStringLiteral("5");
    runTask(actions->addAdjustment());
    EXPECT_TRUE(desk->showingAdjustment);
    EXPECT_FALSE(desk->error.isEmpty());
    actions->closeAdjustment();

    actions->askAction(QStringLiteral("approve"));
    EXPECT_EQ(actions->actionTitle(), "Approve this payroll?");
    runTask(actions->performPayrollAction(QStringLiteral("approve")));
    EXPECT_EQ(desk->payroll->period.status, "Approved");
    EXPECT_EQ(desk->payroll->period.start, draft);
    EXPECT_EQ(actions->exportFileName(), QStringLiteral("payroll-") + draft + QStringLiteral("-to-") + desk->payroll->period.end + ".csv");
    EXPECT_EQ(signedOut, 0);
}

TEST_F(PayrollTest, AReloadOfTheSamePeriodKeepsTypedNotes) {
    actions->setNotes(QStringLiteral("Check Leo's hours"));
    EXPECT_TRUE(actions->canSaveNotes());
    runTask(desk->load());
    EXPECT_EQ(desk->payrollNotes, "Check Leo's hours");
    client.server.clearRequests();
    runTask(actions->savePayrollNotes());
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(writes()[0].body).object().value("notes").toString(), "Check Leo's hours");
    EXPECT_FALSE(actions->canSaveNotes());
}

TEST_F(PayrollTest, ThePaneDrawsThePeriod) {
    QWidget host;
    host.resize(1100, 1400);
    QWidget* pane = nativePayrollPane(nullptr)(*desk, &host);
    pane->resize(1100, 1400);
    host.show();
    QApplication::processEvents();
    QApplication::processEvents();
    bool approve = false;
    for (auto* b : pane->findChildren<PlazaButton*>())
        if (b->text() == QLatin1String("Approve this pay period")) approve = true;
    EXPECT_TRUE(approve);
    if (!qEnvironmentVariableIsEmpty("PLAZA_BOOKS_SHOTS"))
        plaza::test::inLightAndDark([&](const QString& scheme) {
            QApplication::processEvents();
            plaza::test::grab(pane).save(qEnvironmentVariable("PLAZA_BOOKS_SHOTS") + QStringLiteral("/payroll-") + scheme + ".png");
        });
}
