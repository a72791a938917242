// The portal pane as the support board gets it from its builder, against the sandbox: the
// split layout, the list and the cards of a selected portal, the writable controls, a work
// entry added through the sheet and its confirmation by keyboard, link schemes, and the
// detail's pictures in light and dark.
#include "portals/portals_model.h"
#include "portals/portals_pane.h"
#include "portals/portals_view.h"

#include "design/buttons.h"
#include "design/dialogs.h"
#include "design/widgets.h"
#include "platform/fake_seams.h"
#include "platform/platform.h"
#include "support/screen_harness.h"
#include "support/screenshot/screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class RecordingOpener : public PlazaUrlOpener {
public:
    bool open(const QUrl& url) override {
        opened.append(url);
        return handles;
    }
    QList<QUrl> opened;
    bool handles = true;
};

template <class W = QAbstractButton> W* named(QWidget* root, const QString& name) {
    for (W* w : root->findChildren<W*>(name))
        if (w->isVisibleTo(root)) return w;
    return nullptr;
}

QAbstractButton* withText(QWidget* root, const QString& text) {
    for (auto* b : root->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(root) && (b->text() == text || b->accessibleName() == text)) return b;
    return nullptr;
}

PlazaDialog* openDialog() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<PlazaDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

class PortalsView : public ::testing::Test {
protected:
    PlazaScreenHarness h;
    RecordingOpener opener;
    FakeClipboard clipboard;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<NativeSupportPortalsPane> owner;
    PlazaPortalsView* pane = nullptr;

    void SetUp() override {
        h.client.signInSandbox(QStringLiteral("u-1"));
        h.services.urlOpener = &opener;
        h.services.clipboard = &clipboard;
        host = std::make_unique<QWidget>();
        host->resize(1280, 900);
        PlazaPortalsPane* built = plazaPortalsPaneBuilder()(h.request(PlazaRoute{}), host.get());
        owner.reset(dynamic_cast<NativeSupportPortalsPane*>(built));
        ASSERT_TRUE(owner);
        pane = owner->view();
        ASSERT_EQ(built->widget(), pane);
        built->setBoardAccess({QStringLiteral("c-1001"), QStringLiteral("c-1002")}, false);
        pane->resize(1280, 900);
        host->show();
        pane->show();
        ASSERT_TRUE(waitUntil([&] { return s().profile.has_value(); }));
    }
    void TearDown() override {
        // As the board does: the widget, then the pane.
        delete pane;
        owner.reset();
    }
    PlazaPortalsModel& model() const { return owner->model(); }
    const PlazaPortalsState& s() const { return owner->model().state(); }
};

}  // namespace

TEST_F(PortalsView, SplitListAndCardsOfTheFirstPortal) {
    QSplitter* split = pane->splitter();
    EXPECT_EQ(split->widget(0)->minimumWidth(), 290);
    EXPECT_EQ(split->widget(0)->maximumWidth(), 420);
    EXPECT_GE(split->widget(1)->minimumWidth(), 460);
    EXPECT_EQ(pane->accountList()->model()->rowCount(), s().portals->accounts.size());
    for (const char* name : {"check-sources", "lead-key", "quill-key", "revoke-quill", "log-work", "save-note", "build-report", "invite",
                             "save-settings"})
        EXPECT_TRUE(named(pane, QString::fromUtf8(name))) << name;
    // Search by domain, then clear: the selection stays.
    QLineEdit* search = pane->searchField();
    QTest::keyClicks(search, QStringLiteral("CEDAR-ROOF"));
    EXPECT_EQ(model().accounts().size(), 1);
    EXPECT_EQ(s().selectedID, QStringLiteral("pa1"));
    search->selectAll();
    QTest::keyClick(search, Qt::Key_Backspace);
    EXPECT_EQ(model().accounts().size(), s().portals->accounts.size());
}

TEST_F(PortalsView, ReadOnlyPortalShowsNoWriteControls) {
    model().setSelectedID(QStringLiteral("pa5"));
    ASSERT_TRUE(waitUntil([&] { return s().profile && s().profile->id == "pa5"; }));
    for (const char* name : {"check-sources", "lead-key", "log-work", "save-note", "build-report", "invite", "save-settings"})
        EXPECT_FALSE(named(pane, QString::fromUtf8(name))) << name;
    // Becoming an administrator does not open a portal whose record is not writable.
    owner->setBoardAccess({QStringLiteral("c-1001")}, true);
    EXPECT_FALSE(named(pane, QStringLiteral("save-settings")));
}

TEST_F(PortalsView, LogWorkByKeyboardThroughTheSheetAndConfirmation) {
    const qsizetype before = s().detail->work->size();
    named(pane, QStringLiteral("log-work"))->click();
    QDialog* sheet = pane->openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    QWidget* title = sheet->focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(title));
    QTest::keyClicks(title, QStringLiteral("Published the spring offers page"));
    QTest::keyClick(title, Qt::Key_Return);
    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = openDialog()) != nullptr; }));
    EXPECT_EQ(confirm->titleLabel()->text(), QStringLiteral("Add this work to the client portal?"));
    EXPECT_TRUE(confirm->messageLabel()->text().startsWith("Published the spring offers page on 20"));
    withText(confirm, QStringLiteral("Add work log"))->click();
    ASSERT_TRUE(waitUntil([&] { return s().detail->work->size() == before + 1 && !s().busy; }));
    EXPECT_EQ(s().notice, QStringLiteral("Work logged."));
    EXPECT_EQ(s().detail->work->first().title, QStringLiteral("Published the spring offers page"));
}

TEST_F(PortalsView, AccountLinksOpenOnlyAcceptedSchemes) {
    ASSERT_TRUE(withText(pane, QStringLiteral("Open Google Business Profile")));
    EXPECT_FALSE(withText(pane, QStringLiteral("Open facebook_page")));  // http only
    withText(pane, QStringLiteral("1Password entry of Google Business Profile"))->click();
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first().scheme(), QStringLiteral("onepassword"));
    opener.handles = false;
    withText(pane, QStringLiteral("Open Google Business Profile"))->click();
    EXPECT_TRUE(pane->linkProblem().contains("https"));
}

TEST_F(PortalsView, TabReadsTheCardsInOrderAfterARebuild) {
    host->activateWindow();
    QApplication::setActiveWindow(host.get());
    // Acknowledging rebuilds the alerts card after the cards below it were made.
    runTask(model().acknowledge(QStringLiteral("pa1-al1")));
    QApplication::processEvents();
    pane->searchField()->setFocus();
    QStringList order;
    for (int i = 0; i < 200 && order.size() < 200; ++i) {
        QWidget* f = QApplication::focusWidget();
        ASSERT_TRUE(f);
        if (!f->objectName().isEmpty()) order.append(f->objectName());
        QTest::keyClick(f, Qt::Key_Tab);
    }
    const auto at = [&](const QString& name) { return order.indexOf(name); };
    ASSERT_GE(at("log-work"), 0) << order.join(' ').toStdString();
    EXPECT_LT(at("check-sources"), at("lead-key"));
    EXPECT_LT(at("lead-key"), at("ack:pa1-al2"));
    EXPECT_LT(at("ack:pa1-al2"), at("log-work"));
    EXPECT_LT(at("log-work"), at("note-month"));
    EXPECT_LT(at("note-month"), at("report-month"));
}

TEST_F(PortalsView, ReportSheetSharesAndShowsAFailedShareInside) {
    withText(pane, QStringLiteral("Open the 2026-10 report"))->click();
    ASSERT_TRUE(waitUntil([&] { return pane->openSheet() && s().openReport; }));
    QDialog* sheet = pane->openSheet();
    ASSERT_TRUE(withText(sheet, QStringLiteral("Private draft")) == nullptr);  // a pill, not a button
    // A refused share: its message shows in the sheet, which keeps the draft.
    // (Only the share's own request: a reload the page runs meanwhile keeps its answer.)
    h.client.server.pushFault(PlazaHttpResponse::error(409, QStringLiteral("This report is being rebuilt.")), "PATCH",
                              "/api/portal-admin/reports/");
    ASSERT_TRUE(waitUntil([&] { return named(sheet, QStringLiteral("share-report")) != nullptr; }));
    named(sheet, QStringLiteral("share-report"))->click();
    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = openDialog()) != nullptr; }));
    EXPECT_EQ(confirm->titleLabel()->text(), QStringLiteral("Share this report with the client?"));
    ASSERT_NE(withText(confirm, QStringLiteral("Share report")), nullptr) << confirm->titleLabel()->text().toStdString();
    withText(confirm, QStringLiteral("Share report"))->click();
    ASSERT_TRUE(waitUntil([&] { return !s().busy && !s().actionError.isEmpty(); }));
    EXPECT_EQ(pane->openSheet(), sheet);
    EXPECT_TRUE(waitUntil([&] {
        for (auto* label : sheet->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == QStringLiteral("This report is being rebuilt.")) return true;
        return false;
    }));
    // Shared: the same sheet shows the new state and offers to hide it.
    ASSERT_TRUE(waitUntil([&] { return named(sheet, QStringLiteral("share-report")) != nullptr; }));
    named(sheet, QStringLiteral("share-report"))->click();
    ASSERT_TRUE(waitUntil([&] { return (confirm = openDialog()) != nullptr; }));
    ASSERT_NE(withText(confirm, QStringLiteral("Share report")), nullptr) << confirm->titleLabel()->text().toStdString();
    withText(confirm, QStringLiteral("Share report"))->click();
    ASSERT_TRUE(waitUntil([&] { return !s().busy && s().openReport && s().openReport->published; }));
    EXPECT_EQ(pane->openSheet(), sheet);
    EXPECT_EQ(s().notice, QStringLiteral("Report shared with the client."));
    ASSERT_TRUE(waitUntil([&] { return withText(sheet, QStringLiteral("Hide from client")) != nullptr; }));
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !s().openReport; }));
}

TEST_F(PortalsView, KeyShownOnceAndDroppedWithItsSheet) {
    named(pane, QStringLiteral("lead-key"))->click();
    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = openDialog()) != nullptr; }));
    EXPECT_EQ(confirm->titleLabel()->text(), QStringLiteral("Replace the lead key?"));
    withText(confirm, QStringLiteral("Replace key"))->click();
    ASSERT_TRUE(waitUntil([&] { return s().revealedKey && !s().busy; }));
    QDialog* sheet = pane->openSheet();
    ASSERT_TRUE(sheet);
    const QString key = s().revealedKey->key;
    withText(sheet, QStringLiteral("Copy key"))->click();
    EXPECT_EQ(clipboard.text(), key);
    withText(sheet, QStringLiteral("Done"))->click();
    ASSERT_TRUE(waitUntil([&] { return !s().revealedKey && !pane->openSheet(); }));
}

TEST_F(PortalsView, InviteSheetShowsTheLinkAndPeopleGetFreshLinks) {
    const qsizetype before = s().detail->people.size();
    named(pane, QStringLiteral("invite"))->click();
    QDialog* sheet = pane->openSheet();
    ASSERT_TRUE(sheet);
    QAbstractButton* create = withText(sheet, QStringLiteral("Create invite"));
    ASSERT_TRUE(create);
    EXPECT_FALSE(create->isEnabled());
    auto fields = sheet->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 2);
    QTest::keyClicks(fields[0], QStringLiteral(" Ada Lovelace "));
    QTest::keyClicks(fields[1], QStringLiteral("ada@northwind-dental.example"));
    ASSERT_TRUE(create->isEnabled());
    create->click();
    ASSERT_TRUE(waitUntil([&] { return s().inviteResult && !s().busy; }));
    EXPECT_EQ(pane->openSheet(), sheet);
    ASSERT_TRUE(waitUntil([&] { return withText(sheet, QStringLiteral("Copy link")) != nullptr; }));
    withText(sheet, QStringLiteral("Copy link"))->click();
    EXPECT_EQ(clipboard.text(), s().inviteResult->link);
    EXPECT_EQ(s().detail->people.size(), before + 1);
    EXPECT_EQ(s().detail->people.last().name, QStringLiteral("Ada Lovelace"));
    withText(sheet, QStringLiteral("Done"))->click();
    ASSERT_TRUE(waitUntil([&] { return !pane->openSheet(); }));

    // A fresh sign-in link for a person without a name reads with the e-mail.
    withText(pane, QStringLiteral("New sign-in link for frontdesk@northwind-dental.example"))->click();
    ASSERT_TRUE(waitUntil([&] { return s().personLink.has_value() && !s().busy; }));
    EXPECT_EQ(s().personLink->name, QStringLiteral("frontdesk@northwind-dental.example"));
    ASSERT_TRUE(waitUntil([&] { return withText(pane, QStringLiteral("Copy link")) != nullptr; }));
    withText(pane, QStringLiteral("Done"))->click();
    EXPECT_FALSE(s().personLink);
}

TEST_F(PortalsView, DetailPictures) {
    const QString failures = plaza::test::compareInLightAndDark(QStringLiteral("portals"), QStringLiteral("portal-detail"), [&] {
        QApplication::processEvents();
        return plaza::test::grab(pane);
    });
    EXPECT_TRUE(failures.isEmpty()) << failures.toStdString();
}

TEST_F(PortalsView, ReturnOnADestructiveConfirmationCancels) {
    named(pane, QStringLiteral("revoke-quill"))->click();
    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = openDialog()) != nullptr; }));
    auto* revoke = qobject_cast<PlazaButton*>(withText(confirm, QStringLiteral("Revoke key")));
    auto* cancel = qobject_cast<QPushButton*>(withText(confirm, QStringLiteral("Cancel")));
    ASSERT_TRUE(revoke && cancel);
    EXPECT_EQ(revoke->buttonStyle().variant, PlazaButtonStyle::Variant::destructive);
    EXPECT_TRUE(cancel->isDefault());
    EXPECT_FALSE(revoke->isDefault());
    QTest::keyClick(confirm, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return openDialog() == nullptr; }));
    QTest::qWait(100);
    EXPECT_FALSE(s().busy);
    EXPECT_NE(s().notice, QStringLiteral("Quill key revoked."));
    EXPECT_NE(named(pane, QStringLiteral("revoke-quill")), nullptr);
}
