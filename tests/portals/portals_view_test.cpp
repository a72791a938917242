// The portal pane as the support board gets it from its builder, against the sandbox: the
// split layout, the list and the cards of a selected portal, the writable controls, a work
// entry added through the sheet and its confirmation by keyboard, link schemes, figures and
// the dashboard's charts, the note editor across reloads, confirmations whose record changes,
// a key that comes back for a portal no longer shown, the keyboard after a write, and the
// detail's pictures in light and dark.
#include "portals/portals_model.h"
#include "portals/portals_pane.h"
#include "portals/portals_view.h"

#include "api/portals.h"
#include "design/buttons.h"
#include "design/charts.h"
#include "design/dialogs.h"
#include "design/widgets.h"
#include "platform/fake_seams.h"
#include "platform/platform.h"
#include "support/screen_harness.h"
#include "support/screenshot/screenshot.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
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

// A visible label of the pane that reads exactly `text`.
QLabel* label(QWidget* root, const QString& text) {
    for (auto* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root) && l->text() == text) return l;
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
    // The date field has its label in front, tied to it.
    QLabel* dayLabel = label(sheet, QStringLiteral("Work date"));
    ASSERT_TRUE(dayLabel);
    EXPECT_EQ(dayLabel->buddy(), sheet->findChild<QLineEdit*>(QStringLiteral("work-day")));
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

namespace {
// The first node under `node` (itself included) with the role whose name starts with `name`.
QAccessibleInterface* findAccessible(QAccessibleInterface* node, QAccessible::Role role, const QString& name, int depth = 0) {
    if (!node || depth > 60) return nullptr;
    if (node->role() == role && !name.isEmpty() && node->text(QAccessible::Name).startsWith(name)) return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QAccessibleInterface* found = findAccessible(node->child(i), role, name, depth + 1)) return found;
    return nullptr;
}
}  // namespace

// An add whose answer was lost, read back by a read that failed too: the work card's banner is an
// alert a screen reader reads by its notice, with its "Try again" inside it as a named button,
// reached by Tab; the button's press, as an assistive client makes it, reloads the client, and
// the read that finds the entry takes the banner away.
TEST_F(PortalsView, UnclearWorkBannerIsReadAndReachedByKeyboard) {
    host->activateWindow();
    QApplication::setActiveWindow(host.get());
    h.client.server.loseReplies("POST", "/api/portal-admin/accounts/pa1/work", PlazaLostReply::badGateway);
    h.client.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Try again shortly.")), "GET", "/api/portal-admin/accounts/pa1");
    named(pane, QStringLiteral("log-work"))->click();
    ASSERT_TRUE(pane->openSheet());
    auto* title = qobject_cast<QLineEdit*>(pane->openSheet()->focusWidget());
    ASSERT_TRUE(title);
    QTest::keyClicks(title, QStringLiteral("Moved the booking button"));
    QTest::keyClick(title, Qt::Key_Return);
    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = openDialog()) != nullptr; }));
    withText(confirm, QStringLiteral("Add work log"))->click();
    QWidget* banner = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        banner = pane->findChild<QWidget*>(QStringLiteral("work-unclear"));
        return !s().busy && banner && banner->isVisible();
    }));
    const QString notice = model().heldNotice(PlazaPortalsModel::Held::work);
    ASSERT_FALSE(notice.isEmpty());

    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(host.get());
    QAccessibleInterface* alert = findAccessible(root, QAccessible::AlertMessage, notice);
    ASSERT_TRUE(alert) << "no alert reads " << notice.toStdString();
    EXPECT_EQ(alert->text(QAccessible::Name), notice);
    QAccessibleInterface* again = findAccessible(alert, QAccessible::Button, QStringLiteral("Try again"));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text(QAccessible::Name), QStringLiteral("Try again"));
    EXPECT_FALSE(again->text(QAccessible::Description).isEmpty());
    EXPECT_FALSE(again->state().invisible);
    ASSERT_TRUE(again->actionInterface());
    EXPECT_TRUE(again->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // Tab from the client's header reaches it.
    auto* button = qobject_cast<QWidget*>(again->object());
    ASSERT_TRUE(button);
    QApplication::setActiveWindow(host.get());
    named(pane, QStringLiteral("check-sources"))->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != nullptr; }));
    bool reached = false;
    for (int i = 0; i < 60 && !reached && QApplication::focusWidget(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = QApplication::focusWidget() == button;
    }
    ASSERT_TRUE(reached);

    // Pressed as an assistive client does: the read finds the entry, the banner goes.
    again->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitUntil([&] { return !model().workUncertain() && !pane->findChild<QWidget*>(QStringLiteral("work-unclear")); }));
    EXPECT_EQ(s().notice, QStringLiteral("Work logged."));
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

// The key is shown once: a stray Return or Escape keeps its sheet open, wherever the keyboard is
// in it; the keyboard starts on "Copy key", and only "Done" drops the key.
TEST_F(PortalsView, ReturnAndEscapeKeepTheKeyShownOnce) {
    named(pane, QStringLiteral("quill-key"))->click();
    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = openDialog()) != nullptr; }));
    withText(confirm, QStringLiteral("Replace key"))->click();
    ASSERT_TRUE(waitUntil([&] { return s().revealedKey && !s().busy && pane->openSheet(); }));
    QDialog* sheet = pane->openSheet();
    QApplication::setActiveWindow(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }));
    const QString key = s().revealedKey->key;
    QAbstractButton* copy = withText(sheet, QStringLiteral("Copy key"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(sheet->focusWidget(), copy);
    for (auto* b : sheet->findChildren<QPushButton*>()) EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
    // Return on the sheet itself, on the key's text, then Escape.
    QLabel* shown = label(sheet, key);
    ASSERT_TRUE(shown);
    for (QWidget* target : {static_cast<QWidget*>(sheet), static_cast<QWidget*>(shown)})
        for (const Qt::Key k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(target, k);
            QCoreApplication::processEvents();
            ASSERT_TRUE(s().revealedKey) << "key " << k;
            ASSERT_EQ(pane->openSheet(), sheet);
            EXPECT_TRUE(sheet->isVisible());
        }
    // Return on the focused "Copy key" copies and keeps the sheet.
    QTest::keyClick(copy, Qt::Key_Return);
    EXPECT_EQ(clipboard.text(), key);
    EXPECT_TRUE(s().revealedKey);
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

// An invite whose answer was lost stays in its sheet, held; once a read finds the person, the
// form lets go of the address it sent, as the model does.
TEST_F(PortalsView, InviteSheetLetsGoOfAnInviteAReadFound) {
    named(pane, QStringLiteral("invite"))->click();
    QDialog* sheet = pane->openSheet();
    ASSERT_TRUE(sheet);
    auto fields = sheet->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 2);
    QTest::keyClicks(fields[0], QStringLiteral("Ada"));
    QTest::keyClicks(fields[1], QStringLiteral("ada@northwind-dental.example"));
    h.client.server.loseReplies("POST", "/api/portal-admin/accounts/pa1/invite", PlazaLostReply::badGateway);
    h.client.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("Try again shortly.")), "GET",
                              "/api/portal-admin/accounts/pa1");
    withText(sheet, QStringLiteral("Create invite"))->click();
    ASSERT_TRUE(waitUntil([&] { return model().inviteUncertain() && !s().busy; }));
    EXPECT_EQ(pane->openSheet(), sheet);
    EXPECT_EQ(fields[1]->text(), QStringLiteral("ada@northwind-dental.example"));

    model().retryAfterUnclearInvite();
    ASSERT_TRUE(waitUntil([&] { return !model().inviteUncertain(); }));
    EXPECT_TRUE(s().inviteEmail.isEmpty());
    EXPECT_TRUE(fields[0]->text().isEmpty());
    EXPECT_TRUE(fields[1]->text().isEmpty()) << "the form still offers the address the read found";
    EXPECT_FALSE(withText(sheet, QStringLiteral("Create invite"))->isEnabled());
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
    EXPECT_FALSE(revoke->isDefault());
    EXPECT_NE(QApplication::focusWidget(), revoke);
    h.client.server.clearRequests();
    QTest::keyClick(confirm, Qt::Key_Return);
    // Whatever Return did is queued by now; Cancel closes what is left of the dialog.
    if (openDialog()) withText(openDialog(), QStringLiteral("Cancel"))->click();
    ASSERT_TRUE(waitUntil([&] { return openDialog() == nullptr && !pane->openConfirmation(); }));
    QApplication::processEvents();
    EXPECT_FALSE(s().busy);
    EXPECT_EQ(h.client.server.requestCount(), 0);
    EXPECT_NE(named(pane, QStringLiteral("revoke-quill")), nullptr);
}

// Round figures read as people write them, never "2E+04"; the dashboard's line charts are
// small sparklines without day labels or a legend.
TEST_F(PortalsView, DashboardFiguresAndSparklines) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QJsonObject dashboard{
        {"range", 7},
        {"sample", false},
        {"generated_at", "2026-12-16T06:00:00Z"},
        {"ga4", QJsonObject{{"status", "connected"},
                            {"kpis", QJsonObject{{"sessions", QJsonObject{{"value", 20000}, {"change", 12.5}}},
                                                 {"users", QJsonObject{{"value", 1000000}}}}},
                            {"series", QJsonArray{QJsonObject{{"date", "2026-12-01"}, {"value", 18000}, {"previous", 0}},
                                                  QJsonObject{{"date", "2026-12-02"}, {"value", 20000}, {"previous", 0}}}}}},
        {"gsc", QJsonObject{{"status", "connected"}}},
        {"leads", QJsonObject{{"status", "connected"}}},
        {"ads", QJsonObject{{"status", "connected"}, {"kpis", QJsonObject{{"spend", QJsonObject{{"value", 30000}}}}}}},
        {"website", QJsonObject{{"status", "up"}, {"up", true}}}};
    h.client.server.pushFault(PlazaHttpResponse::json(dashboard), "GET", "/api/portal-admin/accounts/pa1/dashboard");
    model().setDashboardDays(7);
    ASSERT_TRUE(waitUntil([&] { return s().dashboard && s().dashboard->range == 7 && label(pane, "20,000"); }));
    for (const char* figure : {"20,000", "1,000,000", "30,000", "+12.5%"}) EXPECT_TRUE(label(pane, QString::fromUtf8(figure))) << figure;
    for (auto* l : pane->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(pane)) continue;
        EXPECT_FALSE(l->text().contains("E+")) << l->text().toStdString();
    }
    auto* chart = named<PlazaChart>(pane, QStringLiteral("chart:sessions"));
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->height(), 80);
    EXPECT_FALSE(chart->chartSpec().showCategoryAxis);
    EXPECT_FALSE(chart->chartSpec().showLegend);
    EXPECT_EQ(chart->accessibleName(), QStringLiteral("Website sessions over 2 days"));
    QLocale::setDefault(previous);
}

TEST_F(PortalsView, WorkLogCountsInOneFormAndTheHeaderLinksOnlyItsOwnDomain) {
    model().setSelectedID(QStringLiteral("pa2"));
    ASSERT_TRUE(waitUntil([&] { return s().profile && s().profile->id == "pa2"; }));
    EXPECT_TRUE(label(pane, QStringLiteral("1 entries")));
    ASSERT_TRUE(named(pane, QStringLiteral("header-domain")));
    named(pane, QStringLiteral("header-domain"))->click();
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first(), QUrl(QStringLiteral("https://cedar-roofing.example")));

    // A stored domain that would open another host gets no link.
    runTask(updatePortalAccount(h.client.api, QStringLiteral("pa2"), QJsonObject{{"domain", "cedar-roofing.example@other.example"}}));
    runTask(model().loadPortals());
    ASSERT_TRUE(waitUntil([&] { return model().selectedAccount()->domain.contains('@'); }));
    EXPECT_FALSE(named(pane, QStringLiteral("header-domain")));
    EXPECT_TRUE(label(pane, QStringLiteral("cedar-roofing.example@other.example")));
    EXPECT_EQ(opener.opened.size(), 1);
}

// The note editor is updated in place: a reload while the user types moves neither the caret
// nor the text ("abc", a reload, "XYZ" reads "…abcXYZ").
TEST_F(PortalsView, NoteEditorKeepsCaretAndTextAcrossAReload) {
    host->activateWindow();
    QApplication::setActiveWindow(host.get());
    auto* editor = pane->findChild<QPlainTextEdit*>(QStringLiteral("note-body"));
    ASSERT_TRUE(editor);
    auto* month = pane->findChild<QLineEdit*>(QStringLiteral("note-month"));
    ASSERT_TRUE(month);
    month->selectAll();
    QTest::keyClicks(month, QStringLiteral("2026-12"));
    const QString stored = editor->toPlainText();
    ASSERT_FALSE(stored.isEmpty());
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("abc"));
    runTask(model().loadDetail(QStringLiteral("pa1")));
    EXPECT_EQ(pane->findChild<QPlainTextEdit*>(QStringLiteral("note-body")), editor);
    QTest::keyClicks(editor, QStringLiteral("XYZ"));
    EXPECT_EQ(editor->toPlainText(), stored + QStringLiteral("abcXYZ"));
    EXPECT_EQ(s().noteBody, stored + QStringLiteral("abcXYZ"));
    EXPECT_EQ(QApplication::focusWidget(), editor);
    // Pressing a note row still loads that note into the editor.
    model().editNote(s().detail->notes->at(1));
    EXPECT_TRUE(editor->toPlainText().startsWith("November"));
}

// A confirmation acts on the record it names: when a reload shows that record changed, it
// closes and nothing is sent.
TEST_F(PortalsView, ConfirmationClosesWhenItsEntryGoesAway) {
    const auto entry = s().detail->work->first();
    named(pane, QStringLiteral("delete-work:") + entry.id)->click();
    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = openDialog()) != nullptr; }));
    EXPECT_EQ(confirm->titleLabel()->text(), QStringLiteral("Delete this work entry?"));
    // Someone else deletes it; the portal reloads while the question is open.
    runTask(deletePortalWork(h.client.api, entry.id, QStringLiteral("pa1")));
    h.client.server.clearRequests();
    runTask(model().loadDetail(QStringLiteral("pa1")));
    ASSERT_TRUE(waitUntil([&] { return openDialog() == nullptr && !s().deletingWork; }));
    EXPECT_EQ(s().actionError, QStringLiteral("The portal changed while the confirmation was open, so nothing was sent. Check it and "
                                              "try again."));
    for (const auto& r : h.client.server.requests()) EXPECT_NE(r.method, QByteArray("DELETE"));
}

// A key issued for one portal whose answer comes after another was chosen opens its one-time
// sheet over its own portal only, once that is shown again.
TEST_F(PortalsView, KeyForAPortalLeftMeanwhileWaitsForIt) {
    h.client.server.delayReplies("POST", "/api/portal-admin/accounts/pa1/lead-key", 400);
    named(pane, QStringLiteral("lead-key"))->click();
    PlazaDialog* confirm = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (confirm = openDialog()) != nullptr; }));
    withText(confirm, QStringLiteral("Replace key"))->click();
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& r : h.client.server.requests())
            if (r.target == "/api/portal-admin/accounts/pa1/lead-key") return true;
        return false;
    }));
    model().setSelectedID(QStringLiteral("pa2"));
    ASSERT_TRUE(waitUntil([&] { return !s().busy && s().revealedKey.has_value(); }));
    EXPECT_FALSE(pane->openSheet());
    EXPECT_TRUE(s().notice.contains("Northwind Dental"));
    model().setSelectedID(QStringLiteral("pa1"));
    ASSERT_TRUE(waitUntil([&] { return pane->openSheet() != nullptr; }));
    EXPECT_TRUE(label(pane->openSheet(), s().revealedKey->key));
}

// After a write the keyboard stays in the card the user worked in, also when the pressed
// button goes away with the write.
TEST_F(PortalsView, KeyboardStaysInTheCardAfterAWrite) {
    host->activateWindow();
    QApplication::setActiveWindow(host.get());
    QAbstractButton* ack = named(pane, QStringLiteral("ack:pa1-al1"));
    ASSERT_TRUE(ack);
    ack->setFocus();
    QTest::keyClick(ack, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !s().busy && !named(pane, QStringLiteral("ack:pa1-al1")); }));
    ASSERT_TRUE(waitUntil([&] {
        QWidget* f = QApplication::focusWidget();
        return f && f->objectName().startsWith(QLatin1String("ack:"));
    }));
}

// An error in the narrow list column wraps instead of being cut.
TEST_F(PortalsView, ListErrorWrapsInItsColumn) {
    h.client.server.pushFault(PlazaHttpResponse::raw(200, "application/json", "{\"accounts\": tru"), "GET", "/api/portal-admin/accounts");
    runTask(model().loadPortals());
    ASSERT_FALSE(s().listError.isEmpty());
    QLabel* message = label(pane, s().listError);
    ASSERT_TRUE(message);
    QApplication::processEvents();
    EXPECT_TRUE(message->wordWrap());
    EXPECT_LE(message->width(), pane->splitter()->widget(0)->width());
    EXPECT_GE(message->height(), 2 * message->fontMetrics().lineSpacing());
    // A longer reason, as a failing service words it, is shown whole in the same column.
    h.client.server.pushFault(PlazaHttpResponse::error(503, QStringLiteral("The upstream analytics service did not answer in time; try again in a minute.")),
                              "GET", "/api/portal-admin/accounts");
    runTask(model().loadPortals());
    ASSERT_TRUE(s().listError.contains(QStringLiteral("upstream")));
    ASSERT_TRUE(waitUntil([&] {
        QLabel* longer = label(pane, s().listError);
        return longer && longer->height() >= longer->heightForWidth(longer->width());
    }));
}
