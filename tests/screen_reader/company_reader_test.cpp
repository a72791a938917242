// Company settings (Team & access) as a screen reader outside the process reads them.
#include "reader_fixture.h"

#include "company/company_settings_model.h"
#include "company/company_settings_view.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>

namespace {

class CompanyRead : public ScreenReaderTest {
protected:
    // Team & access, its team loaded.
    NativeCompanySettingsView* openTeam() {
        client.app->navigation().open(PlazaDestination(PlazaScreen::company, QStringLiteral("Team & access")));
        NativeCompanySettingsView* settings = nullptr;
        if (!PlazaShippedClient::waitFor([&] {
                settings = client.shown<NativeCompanySettingsView>();
                return settings && settings->model().account().has_value();
            }))
            return nullptr;
        settings->model().setTab(QStringLiteral("Team & access"));
        if (!PlazaShippedClient::waitFor([&] { return settings->model().team().has_value(); })) return nullptr;
        return settings;
    }

    // The sheet opened by the reader's press on `button`, titled `title`.
    QDialog* openSheet(NativeCompanySettingsView* settings, const QString& button, const QString& title) {
        if (!reader.act(button, QStringLiteral("push button"))) return nullptr;
        QDialog* sheet = nullptr;
        PlazaShippedClient::waitFor([&] {
            sheet = settings->openDialog();
            return sheet && sheet->isVisible() && sheet->windowTitle() == title;
        });
        return sheet;
    }

    // In the sheet `title`, the role picker read as showing "Member" is opened through the reader
    // and its list's "Administrator" chosen by the reader's action on that item (the item's
    // first action, as a screen reader's user gives it). True once the tree reads the picker as
    // "Administrator" with its list closed.
    bool chooseAdministrator(const QString& title) {
        const auto picker = [](const PlazaReadElement& t, const char* shown) { return t.named(QString::fromUtf8(shown), "combo box"); };
        if (!readUntil([&](const PlazaReadElement& t) { return picker(t, "Member") != nullptr; }, title)) {
            ADD_FAILURE() << "no role picker reads Member\n" << lastTree();
            return false;
        }
        const PlazaReadElement* closed = picker(tree, "Member");
        EXPECT_TRUE(closed->actions.contains(QStringLiteral("ShowMenu"))) << closed->actions.join(", ").toStdString();
        if (!reader.act(QStringLiteral("Member"), QStringLiteral("combo box"), QStringLiteral("ShowMenu"))) {
            ADD_FAILURE() << reader.error().toStdString();
            return false;
        }
        // The open list, named for what it chooses, with an item per role.
        if (!readUntil(
                [&](const PlazaReadElement& t) {
                    const PlazaReadElement* list = t.named(QStringLiteral("Role"), "list");
                    return list && list->named(QStringLiteral("Administrator"), "list item");
                },
                title)) {
            ADD_FAILURE() << "the role list is not read while open\n" << lastTree();
            return false;
        }
        const PlazaReadElement* list = tree.named(QStringLiteral("Role"), "list");
        const PlazaReadElement* member = list->named(QStringLiteral("Member"), "list item");
        EXPECT_TRUE(member && member->has("selected")) << lastTree();
        const PlazaReadElement* admin = list->named(QStringLiteral("Administrator"), "list item");
        EXPECT_FALSE(admin->has("selected"));
        EXPECT_FALSE(admin->actions.isEmpty());
        if (!reader.actWithin(QStringLiteral("Role"), QStringLiteral("Administrator"), QStringLiteral("list item"))) {
            ADD_FAILURE() << reader.error().toStdString();
            return false;
        }
        const bool shown = readUntil(
            [&](const PlazaReadElement& t) { return picker(t, "Administrator") && !t.named(QStringLiteral("Role"), "list"); }, title);
        if (!shown) ADD_FAILURE() << "the picker does not read Administrator after the choice\n" << lastTree();
        return shown;
    }
};

// The role picker of the new-member sheet, then of the edit sheet: its list is read from
// outside while open, and the reader's action on its "Administrator" item chooses that role:
// the picker shows it, the sheet follows (the new member's areas give way to the
// administrator's line) and the role to be saved is the administrator's.
TEST_F(CompanyRead, TheRolePickersListChoosesAdministratorThroughTheReader) {
    NativeCompanySettingsView* settings = openTeam();
    ASSERT_TRUE(settings);

    const QString adding = QStringLiteral("Add a Plaza team member");
    QDialog* sheet = openSheet(settings, QStringLiteral("Add person"), adding);
    ASSERT_TRUE(sheet) << reader.error().toStdString();
    ASSERT_EQ(settings->model().newMember().role, QStringLiteral("member"));
    ASSERT_TRUE(chooseAdministrator(adding));
    auto* role = sheet->findChild<QComboBox*>();
    ASSERT_TRUE(role);
    EXPECT_EQ(role->currentText(), QStringLiteral("Administrator"));
    EXPECT_FALSE(role->view()->isVisible());
    EXPECT_EQ(settings->model().newMember().role, QStringLiteral("admin"));
    EXPECT_TRUE(tree.find([](const PlazaReadElement& e) {
        return e.name.startsWith(QLatin1String("Administrators can open all non-owner areas."));
    })) << lastTree();
    EXPECT_FALSE(tree.named(QStringLiteral("Areas this person can open"))) << lastTree();
    sheet->reject();
    ASSERT_TRUE(PlazaShippedClient::waitFor([&] { return !settings->openDialog(); }));

    // Daniel Okafor, a member: the edit sheet's picker is the same list.
    settings->model().selectMember(QStringLiteral("u-4"));
    const QString editing = QStringLiteral("Edit team account");
    sheet = openSheet(settings, QStringLiteral("Edit account"), editing);
    ASSERT_TRUE(sheet) << reader.error().toStdString();
    ASSERT_EQ(settings->model().editMember().role, QStringLiteral("member"));
    ASSERT_TRUE(chooseAdministrator(editing));
    role = sheet->findChild<QComboBox*>();
    ASSERT_TRUE(role);
    EXPECT_EQ(role->currentText(), QStringLiteral("Administrator"));
    EXPECT_EQ(settings->model().editMember().role, QStringLiteral("admin"));
    sheet->reject();
}

}  // namespace
