// Every confirmation of the client: each one is asked through the dialog kit (the sources are
// walked for its callers, so a new one cannot slip past this list), Return never presses a
// destructive or irreversible action, whether from the first focus or from the dialog's body, and
// a screen deleted under an open confirmation (sign-out, navigation) takes it along with nothing
// run and nothing sent.
#include "clients/client_record_view.h"
#include "conversations/conversations_view.h"
#include "design/buttons.h"
#include "design/dialogs.h"
#include "support/loopback.h"
#include "support/test_api.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Kind = PlazaConfirmation::Kind;

// The callers of the confirmation API, per source file (relative to src/), with the number of
// places each asks from. Where the confirmation is walked is said beside it.
const QMap<QString, int> kConfirmationCallers = {
    {"books/home/books_home_view.cpp", 1},          // Disconnect Mercury: books tests
    {"books/owner_desk_sheets.cpp", 1},             // books tests
    {"clients/client_record_view.cpp", 1},          // walked here, every kind
    {"clients/proposals/proposal_builder_view.cpp", 1},  // creates a draft only (ordinary)
    {"company/company_settings_view.cpp", 1},       // access changes: company tests
    {"conversations/conversations_view.cpp", 1},    // send and discard: walked here
    {"documents/documents_desk_view.cpp", 1},       // signing link: documents tests
    {"huddle/huddle_overlay.cpp", 1},               // share the display: huddle tests
    {"mailbox/mailbox_view.cpp", 1},                // a link naming another site: mailbox view tests
    {"payments/payments_confirmations.cpp", 1},     // charges, plans, refunds: payments tests
    {"payroll/payroll_pane.cpp", 3},                // payroll tests
    {"portals/portals_view.cpp", 1},                // portals tests
    {"support_board/support_board_sheets.cpp", 2},  // support board view tests
    {"support_board/support_board_tabs.cpp", 2},    // support board view tests
    {"work_plan/work_plan_view.cpp", 1},            // the live call: work plan tests
};

// The sources' src/ folder: this file's own name, as the compiler gave it, from where the test runs
// or where its program lives (the name may be relative to the source tree).
QString sourceRoot() {
    const QString self = QString::fromUtf8(__FILE__);
    QStringList starts{QDir::currentPath(), QCoreApplication::applicationDirPath()};
    for (const QString& start : starts) {
        for (QDir dir(start);; ) {
            const QFileInfo file(dir.absoluteFilePath(self));
            if (file.exists()) return QDir::cleanPath(file.absoluteDir().absoluteFilePath(QStringLiteral("../../src")));
            if (!dir.cdUp()) break;
        }
    }
    return {};
}

int writesSent(const PlazaLoopbackServer& server) {
    int n = 0;
    for (const PlazaHttpRequest& r : server.requests()) n += r.method != "GET";
    return n;
}

PlazaDialog* openDialog(QWidget* screen) {
    PlazaDialog* found = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        found = nullptr;
        for (PlazaDialog* d : screen->findChildren<PlazaDialog*>())
            if (d->isVisible()) found = d;
        return found != nullptr;
    });
    return shown ? found : nullptr;
}

// One confirmation walked: `open` asks it over the screen and gives the dialog, `drop` deletes the
// screen, `writes` counts what reached the service.
struct Walk {
    const char* name;
    Kind kind;
    std::function<PlazaDialog*()> open;
    std::function<void()> drop;
    std::function<int()> writes;
};

void walkConfirmation(const Walk& w) {
    SCOPED_TRACE(w.name);
    const int before = w.writes();
    if (w.kind != Kind::ordinary) {
        // Return at the first focus: Cancel has it, nothing is confirmed.
        QPointer<PlazaDialog> d = w.open();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(d->actionButton()->neverDefault());
        EXPECT_FALSE(d->actionButton()->isDefault());
        ASSERT_NE(d->focusWidget(), nullptr);
        EXPECT_NE(d->focusWidget(), d->actionButton());
        QTest::keyClick(d->focusWidget(), Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull() || !d->isVisible(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(w.writes(), before);
        // Return from the dialog's body (as from a field in it), even with the action made the
        // default meanwhile: the question stays, nothing is confirmed.
        d = w.open();
        ASSERT_TRUE(d);
        d->actionButton()->setDefault(true);
        QTest::keyClick(d.data(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(d && d->isVisible());
        EXPECT_EQ(w.writes(), before);
        if (d) d->reject();
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.isNull() || !d->isVisible(); }));
    }
    // The screen goes while the question is open: the question goes with it, nothing runs.
    QPointer<PlazaDialog> d = w.open();
    ASSERT_TRUE(d);
    w.drop();
    EXPECT_TRUE(d.isNull());
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.writes(), before);
}

QJsonObject clientRecord() {
    return QJsonObject{
        {"client", QJsonObject{{"id", "c1"}, {"name", "Acme"}}},
        {"record", QJsonObject{{"id", "c1"}, {"version", 2}, {"can_edit", true}}},
        {"deal", QJsonObject{{"stage", "won"}, {"stage_label", "Won"},
                             {"stage_options", QJsonArray{QJsonObject{{"label", "Won"}, {"stage_label", "Won"}}}}}},
        {"contacts", QJsonArray()}, {"tasks", QJsonArray()}, {"files", QJsonArray()}, {"suggestions", QJsonArray()},
    };
}

}  // namespace

// Every place that asks for a confirmation asks through the dialog kit, which holds the one rule:
// a confirmation built as a dialog of its own would not be walked.
TEST(Confirmations, EveryOneIsAskedThroughTheDialogKit) {
    const QString root = sourceRoot();
    ASSERT_TRUE(QFileInfo::exists(root + QStringLiteral("/design/dialogs.cpp"))) << root.toStdString();
    QMap<QString, int> callers;
    QStringList ownDialogs;
    const QRegularExpression ownDialog(QStringLiteral(R"(\bnew\s+PlazaDialog\s*\(|\bPlazaDialog\s+\w+\s*\()"));
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(root).relativeFilePath(path);
        if (name.startsWith(QStringLiteral("design/dialogs."))) continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        const int calls = text.count(QStringLiteral("PlazaDialog::confirm("));
        if (calls) callers.insert(name, calls);
        // The second launch's report that the running client does not answer is no confirmation.
        if (name != QStringLiteral("app/plaza_application.cpp") && text.contains(ownDialog)) ownDialogs << name;
    }
    EXPECT_EQ(callers, kConfirmationCallers);
    for (auto i = callers.cbegin(); i != callers.cend(); ++i)
        if (kConfirmationCallers.value(i.key()) != i.value())
            ADD_FAILURE() << i.key().toStdString() << " asks " << i.value() << " confirmation(s); walk them and list them here";
    EXPECT_TRUE(ownDialogs.isEmpty()) << ownDialogs.join(", ").toStdString();
}

// The client record's confirmations (each kind) and a customer conversation's send and discard.
TEST(Confirmations, ReturnNeverConfirmsWhatCannotBeUndoneAndTheScreenTakesItsQuestionAlong) {
    using ClientKind = PlazaClientRecord::ClientConfirm::Kind;
    for (const ClientKind ck : {ClientKind::archive, ClientKind::deleteTask, ClientKind::deleteFile, ClientKind::removeContact,
                                ClientKind::removeCustom, ClientKind::sendDraft, ClientKind::discardDraft}) {
        PlazaTestClient client;
        client.signIn();
        client.server.route("GET", "/api/rir360/clients/:id/timeline", [](const PlazaHttpRequest&) {
            return PlazaHttpResponse::json(QJsonObject{{"events", QJsonArray()}, {"more", false}});
        });
        client.server.route("GET", "/api/rir360/clients/:id", [](const PlazaHttpRequest&) { return PlazaHttpResponse::json(clientRecord()); });
        PlazaClientRecordModel::Inputs inputs;
        inputs.clientID = "c1";
        QWidget host;
        auto* view = new NativeClientDetailView(client.api, inputs, nullptr, nullptr, &host);
        host.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->model().profile().has_value(); }));
        PlazaClientRecord::ClientConfirm confirm;
        confirm.kind = ck;
        confirm.version = 2;
        const std::string name = "client record: " + confirm.actionTitle().toStdString();
        walkConfirmation({name.c_str(), ck == ClientKind::sendDraft ? Kind::irreversible : Kind::destructive,
                          [&] {
                              view->model().setConfirm(confirm);
                              return openDialog(view);
                          },
                          [&] { delete view; }, [&] { return writesSent(client.server); }});
    }
    for (const bool send : {true, false}) {
        PlazaTestClient client;
        client.signInSandbox("u-1");
        QWidget host;
        host.resize(900, 720);
        auto* view = new NativeInboxThreadView(client.api, "t-1", [] {}, [] {}, [] {}, nullptr, &host);
        view->resize(900, 720);
        host.show();
        const QString button = (send ? QStringLiteral("deliver-") : QStringLiteral("discard-")) + QStringLiteral("e-105");
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->findChild<QAbstractButton*>(button) != nullptr; }, 8000));
        walkConfirmation({send ? "conversation: send" : "conversation: discard", send ? Kind::irreversible : Kind::destructive,
                          [&] {
                              auto* b = view->findChild<QAbstractButton*>(button);
                              if (!b) return static_cast<PlazaDialog*>(nullptr);
                              QTest::mouseClick(b, Qt::LeftButton);
                              return openDialog(view);
                          },
                          [&] { delete view; }, [&] { return writesSent(client.server); }});
    }
}
