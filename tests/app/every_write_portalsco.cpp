// The client portals', payroll's and company administration's writes in the table of every write.
#include "every_write.h"

#include "books/owner_desk_model.h"
#include "company/company_settings_model.h"
#include "payroll/payroll_actions.h"
#include "portals/portals_model.h"

#include <QJsonArray>

// A namespace of its own: the area files are compiled together in one unity batch.
namespace every_write_portalsco {
namespace {

// Qt's JSON classes are value types, so this returns a detached copy of the sandbox's "portals"
// object. Editing it changes nothing in the sandbox until the edited copy goes back through
// putPortals().
QJsonObject portalsData(PlazaTestClient& c) { return c.sandbox->data.value("portals").toObject(); }
// Replaces the whole "portals" object, accounts, details and reports together. A caller has to
// start from a fresh portalsData() copy and change just its own part, or the other parts are lost.
void putPortals(PlazaTestClient& c, const QJsonObject& p) { c.sandbox->data.insert("portals", p); }

// ---- client portals -------------------------------------------------------------------------

// The portal pane's model, signed in as the board's admin, with the first portal (pa1) shown.
class PortalsDrive : public PlazaWriteDriveBase {
public:
    explicit PortalsDrive(PlazaTestClient& c) : client(c) {
        // A second drive on the same client (a second pane) shares its session.
        if (!client.api.session()) client.signInSandbox(QStringLiteral("u-1"));
        model = std::make_unique<PlazaPortalsModel>(client.api, [] {});
        // The lambda compares at the time of each signal, not when it is connected. That matters
        // because doneText is still empty here: the subclass constructors fill it after this one
        // has run.
        QObject::connect(model.get(), &PlazaPortalsModel::changed, [this] { sawDone(says()); });
    }
    bool quiet() override { return ran() && !model->state().busy; }
    void show() {
        run(model->loadPortals());
        // The wait is for pa1's own profile, not just for the list. Nothing here selects pa1, so
        // it depends on loadPortals() bringing up the first portal and on pa1 being that portal in
        // the sandbox data.
        plazaWriteWait([this] { return model->state().profile && model->state().profile->id == QLatin1String("pa1"); });
    }
    void reload() override { run(model->loadDetail(QStringLiteral("pa1"))); }
    bool says() const { return model->state().notice == doneText; }
    // Two sources count: what saidDone() reports from the changes seen so far, and the notice as
    // it stands now. A notice that has since been replaced therefore does not have to be on screen
    // any more.
    bool saysDone() override { return saidDone() || says(); }
    const PlazaPortalsState& s() const { return model->state(); }

    // Held by reference and not owned: the model is built on client.api, so the client has to
    // outlive the drive.
    PlazaTestClient& client;
    std::unique_ptr<PlazaPortalsModel> model;
    // The exact notice that means the write was done, compared word for word by says(). Each
    // subclass has to set it in its constructor: left empty, it would match an empty notice, and
    // the drive would report done before anything was sent.
    QString doneText;
};

// A work-log entry typed with blanks around it: the service stores it trimmed.
class PortalWorkDrive : public PortalsDrive {
public:
    explicit PortalWorkDrive(PlazaTestClient& c) : PortalsDrive(c) { doneText = QStringLiteral("Work logged."); }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/portal-admin/accounts/pa1/work"; }
    void prepare() override {
        show();
        model->prepareWork();
        // The title has two blanks before it and one after. The stored twin in addOlderTwin()
        // carries it without them, while keptTyping() expects them still there, so the three texts
        // have to be changed together.
        model->setWorkFields(QStringLiteral("  Published 2 service-area pages "), QStringLiteral("Dentist pages for two towns"),
                             QStringLiteral("Content"), QStringLiteral("2026-12-01"));
        // The sheet is closed before the press, so both press() and keptTyping() rely on the typed
        // fields outliving the sheet.
        model->closeWorkSheet();
    }
    void press() override { run(model->createWork(QStringLiteral("pa1"))); }
    // Walks details, then pa1, then work. A missing key yields an empty object or array at each
    // step, so a portal without a log counts as 0 entries and does not fail.
    QJsonArray work() { return portalsData(client).value("details").toObject().value("pa1").toObject().value("work").toArray(); }
    int records() override { return int(work().size()); }
    void addOlderTwin() override {
        QJsonObject p = portalsData(client);
        QJsonObject details = p.value("details").toObject();
        QJsonObject pa1 = details.value("pa1").toObject();
        QJsonArray list = pa1.value("work").toArray();
        // The same entry as the typed one once trimmed, with the same detail, category and day but
        // an id of its own. It raises records() by one, from n to n + 1, without any press.
        list.append(QJsonObject{{"id", "w-older"},
                                {"title", "Published 2 service-area pages"},
                                {"detail", "Dentist pages for two towns"},
                                {"category", "Content"},
                                {"day", "2026-12-01"},
                                {"created_by", "Maren Halvorn"}});
        // Every level taken above is a copy, so the change is put back from the inside out: the
        // list into pa1, pa1 into the details, the details into the portals, and those into the
        // sandbox. Leaving out one step would drop the twin without an error.
        pa1.insert("work", list);
        details.insert("pa1", pa1);
        p.insert("details", details);
        putPortals(client, p);
    }
    // Compares the fields with their blanks. A model that wrote the trimmed title back into the
    // form would fail here even though it sent the right text.
    bool keptTyping() override {
        return s().workTitle == QLatin1String("  Published 2 service-area pages ") &&
               s().workDetail == QLatin1String("Dentist pages for two towns") && s().workCategory == QLatin1String("Content") &&
               s().workDay == QLatin1String("2026-12-01");
    }
};

// The report of 2026-08, which pa1 has none of.
class PortalReportDrive : public PortalsDrive {
public:
    explicit PortalReportDrive(PlazaTestClient& c) : PortalsDrive(c) {
        doneText = QStringLiteral("The 2026-08 report is built as a private draft. Open it from the portal's reports.");
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/portal-admin/accounts/pa1/reports"; }
    void prepare() override {
        show();
        model->setReportMonth(QStringLiteral("2026-08"));
    }
    void press() override { run(model->buildReport(QStringLiteral("pa1"))); }
    int records() override {
        int n = 0;
        // Reports are stored as an object keyed by report id, and iterating a QJsonObject yields
        // its values. They belong to all portals together, hence the filter on account_id: two
        // reports of pa1 and one of another portal give 2.
        for (const QJsonValue& r : portalsData(client).value("reports").toObject())
            n += r.toObject().value("account_id") == QLatin1String("pa1") ? 1 : 0;
        return n;
    }
    void addOlderTwin() override {
        QJsonObject p = portalsData(client);
        QJsonObject reports = p.value("reports").toObject();
        // The twin starts as a copy of report pr1 and changes just the id and the month, so it
        // takes over pr1's account_id. pr1 therefore has to be a report of pa1, or records() would
        // not count the twin.
        QJsonObject older = reports.value("pr1").toObject();
        older.insert("id", "pr-older");
        older.insert("month", "2026-08");
        // The key repeats the "id" set in the object, and the two have to stay equal. A key
        // already present would be overwritten and the count would not rise.
        reports.insert("pr-older", older);
        p.insert("reports", reports);
        putPortals(client, p);
    }
    bool keptTyping() override { return s().reportMonth == QLatin1String("2026-08"); }
};

// An invite typed with blanks around it: it goes out trimmed.
class PortalInviteDrive : public PortalsDrive {
public:
    explicit PortalInviteDrive(PlazaTestClient& c) : PortalsDrive(c) {
        doneText = QStringLiteral("Invite created for ada@northwind.example. Make a new sign-in link for them to copy; Plaza has "
                                  "not emailed it.");
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/portal-admin/accounts/pa1/invite"; }
    void prepare() override {
        show();
        model->prepareInvite();
        model->setInviteFields(QStringLiteral(" Ada Lovelace "), QStringLiteral("ada@northwind.example "));
    }
    void press() override { run(model->invite()); }
    // People are kept in the account list and not in the portal's details where the work log is:
    // "accounts" is an object that itself holds an array named "accounts". Without a pa1 entry the
    // result is empty, so records() gives 0.
    QJsonArray people() {
        for (const QJsonValue& a : portalsData(client).value("accounts").toObject().value("accounts").toArray())
            if (a.toObject().value("id") == QLatin1String("pa1")) return a.toObject().value("people").toArray();
        return {};
    }
    int records() override { return int(people().size()); }
    void addOlderTwin() override {
        QJsonObject p = portalsData(client);
        QJsonObject list = p.value("accounts").toObject();
        QJsonArray accounts = list.value("accounts").toArray();
        // Takes pa1 by position, while people() looks it up by id. pa1 has to stay the first
        // account in the sandbox data, or the twin would land in another portal and records()
        // would not see it.
        QJsonObject pa1 = accounts.at(0).toObject();
        QJsonArray people = pa1.value("people").toArray();
        // Name and address are the typed ones without their blanks, so the twin equals what the
        // invite sends. The typed address has a blank at its end and the name one on each side.
        people.append(QJsonObject{{"id", "pp-older"}, {"email", "ada@northwind.example"}, {"name", "Ada Lovelace"}, {"status", "invited"}});
        pa1.insert("people", people);
        accounts.replace(0, pa1);
        list.insert("accounts", accounts);
        p.insert("accounts", list);
        putPortals(client, p);
    }
    bool keptTyping() override {
        return s().inviteName == QLatin1String(" Ada Lovelace ") && s().inviteEmail == QLatin1String("ada@northwind.example ");
    }
};

// ---- payroll --------------------------------------------------------------------------------

// The owner's desk on its Payroll tab, the draft period 2026-12-14 shown.
class PayrollAdjustmentDrive : public PlazaWriteDriveBase {
public:
    explicit PayrollAdjustmentDrive(PlazaTestClient& c) : client(c) {
        client.signInSandbox(QStringLiteral("u-1"));
        desk = std::make_unique<NativeOwnerModel>(client.api, [] {}, QStringLiteral("Payroll"));
        // The actions object is obtained from the desk and is not owned here. The form's fields
        // stay on the desk while the write and its notice belong to the actions, which is why this
        // drive watches one and reads both.
        actions = &PlazaPayrollActions::of(*desk);
        QObject::connect(actions, &PlazaPayrollActions::changed, [this] { sawDone(says()); });
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/payroll/periods/2026-12-14/adjustments"; }
    // The busy flag is the desk's, although the press goes through the actions object.
    bool quiet() override { return ran() && !desk->busy(); }
    void prepare() override {
        desk->start();
        // Both conditions are needed before the form is opened: the payroll has arrived, and the
        // desk has finished its start-up reads.
        plazaWriteWait([this] { return desk->payroll.has_value() && !desk->busy(); });
        // The form is opened first and filled afterwards, so nothing the preparation does to the
        // fields can replace the typed values.
        actions->prepareAdjustment();
        desk->adjustmentPersonID = QStringLiteral("u-3");
        // Typed in dollars. The same amount appears as 20000 in the twin's amount_cents (200 x
        // 100) and as $200.00 in the done line, so a change here has to be made in all three
        // places.
        desk->adjustmentAmount = QStringLiteral("200");
        desk->adjustmentNote = QStringLiteral("Q4 deal");
    }
    void press() override { run(actions->addAdjustment()); }
    void reload() override { run(desk->load()); }
    QJsonObject period() { return client.sandbox->data.value("payroll").toObject().value("period_list").toObject().value("2026-12-14").toObject(); }
    // Adds up the adjustments of every line in the period, not just those of u-3. Lines with 1, 0
    // and 2 adjustments give 3, so a bonus that landed on the wrong person would still be counted.
    int records() override {
        int n = 0;
        for (const QJsonValue& l : period().value("lines").toArray()) n += int(l.toObject().value("adjustments").toArray().size());
        return n;
    }
    void addOlderTwin() override {
        QJsonObject payroll = client.sandbox->data.value("payroll").toObject();
        QJsonObject list = payroll.value("period_list").toObject();
        QJsonObject p = list.value("2026-12-14").toObject();
        QJsonArray lines = p.value("lines").toArray();
        // Goes by index because a changed line has to be put back at its own place: at() hands out
        // a copy. Lines of other people are skipped, and without a line for u-3 the twin is not
        // added at all.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QJsonObject line = lines.at(i).toObject();
            if (line.value("user_id") != QLatin1String("u-3")) continue;
            QJsonArray adjustments = line.value("adjustments").toArray();
            adjustments.append(QJsonObject{{"id", "adj-older"}, {"user_id", "u-3"}, {"kind", "Bonus"}, {"amount_cents", 20000},
                                           {"note", "Q4 deal"}, {"deal_id", QJsonValue::Null}});
            line.insert("adjustments", adjustments);
            lines.replace(i, line);
        }
        p.insert("lines", lines);
        list.insert("2026-12-14", p);
        payroll.insert("period_list", list);
        client.sandbox->data.insert("payroll", payroll);
    }
    // prepare() sets no kind, so the form's own starting kind has to be a bonus. The twin's
    // "Bonus" and this line both depend on it.
    bool says() const { return actions->readingNotice() == QLatin1String("The bonus of $200.00 was added."); }
    bool saysDone() override { return saidDone() || says(); }
    // Besides the three values, the form itself has to be open still: text kept in a closed form
    // does not count as kept. The work log drive differs, as it closes its sheet before the press.
    bool keptTyping() override {
        return desk->showingAdjustment && desk->adjustmentPersonID == QLatin1String("u-3") &&
               desk->adjustmentAmount == QLatin1String("200") && desk->adjustmentNote == QLatin1String("Q4 deal");
    }

    PlazaTestClient& client;
    std::unique_ptr<NativeOwnerModel> desk;
    PlazaPayrollActions* actions = nullptr;
};

// ---- company administration -----------------------------------------------------------------

// The owner's company settings on Team & access, adding Kai Lund (typed with capitals: sent and
// stored lower-cased).
class TeamMemberDrive : public PlazaWriteDriveBase {
public:
    explicit TeamMemberDrive(PlazaTestClient& c) : client(c) {
        client.signInSandbox(QStringLiteral("u-1"));
        model = std::make_unique<PlazaCompanySettingsModel>(client.api, nullptr, [] {});
        QObject::connect(model.get(), &PlazaCompanySettingsModel::changed, [this] { sawDone(says()); });
    }
    QByteArray method() const override { return "POST"; }
    QByteArray path() const override { return "/api/team"; }
    // Covers writing and reading separately. createMember() and load() are called directly and not
    // through run(), so the model's own two flags have to tell when they are finished.
    bool quiet() override { return ran() && !model->busy() && !model->reading(); }
    void prepare() override {
        model->setTab(PlazaCompanySettingsModel::teamTab);
        plazaWriteWait([this] { return model->team().has_value(); });
        model->startNewMember();
        // newMember() gives access to the model's own form, so these lines type straight into it.
        // They come after startNewMember(), which begins the form.
        model->newMember().name = QStringLiteral("Kai Lund");
        model->newMember().email = QStringLiteral("Kai@Halvorn.example");
    }
    void press() override {
        model->createMember();
    }
    void reload() override { model->load(); }
    // Counts every stored user, whether active or not, so the twin and a newly created member each
    // add one.
    int records() override { return int(client.sandbox->data.value("users").toArray().size()); }
    void addOlderTwin() override {
        QJsonArray users = client.sandbox->data.value("users").toArray();
        // The address is in lower case, as the service would have stored it, and so differs from
        // the typed one in the capitals K and H. A comparison of the two has to ignore case to
        // find the twin.
        users.append(QJsonObject{{"id", "u-older"}, {"name", "Kai Lund"}, {"email", "kai@halvorn.example"}, {"role", "member"},
                                 {"owner", false}, {"books_owner", false}, {"title", QString()}, {"apps", QJsonArray{"Home"}},
                                 {"active", true}, {"online", false}, {"custom_access", true}});
        client.sandbox->data.insert("users", users);
    }
    bool says() const {
        return model->notice() == QLatin1String("Account created for Kai Lund. They can sign in with their work Google account.");
    }
    bool saysDone() override { return saidDone() || says(); }
    bool keptTyping() override {
        return model->newMember().name == QLatin1String("Kai Lund") && model->newMember().email == QLatin1String("Kai@Halvorn.example");
    }

    PlazaTestClient& client;
    std::unique_ptr<PlazaCompanySettingsModel> model;
};

// A held row names the operation, the model that holds it, a label and the drive that performs it.
// A harmless row has no drive, just the reason why a repeat does no damage, so that reason has to
// stay true when the service's behaviour changes.
const PlazaWriteRows rows{
    // Client portals.
    PlazaWriteRow::held("createPortalWork", "PlazaPortalsModel", "work log entry", plazaDrive<PortalWorkDrive>()),
    PlazaWriteRow::held("createPortalReport", "PlazaPortalsModel", "report of a month", plazaDrive<PortalReportDrive>()),
    PlazaWriteRow::held("invitePortalPerson", "PlazaPortalsModel", "invite", plazaDrive<PortalInviteDrive>()),
    PlazaWriteRow::harmless("acknowledgePortalAlert", "it sets the alert's acknowledged state"),
    PlazaWriteRow::harmless("deletePortalWork", "a second delete finds the entry gone and the service refuses it"),
    PlazaWriteRow::harmless("deletePortalReport", "a second delete finds the report gone and the service refuses it"),
    PlazaWriteRow::harmless("removePortalPerson", "a second removal finds the person gone and the service refuses it"),
    PlazaWriteRow::harmless("issuePortalLeadKey",
                            "issuing replaces the portal's one lead key, on purpose (its confirmation says the old key stops "
                            "working); a key whose answer was lost can never be shown, so issuing again is how to get one that "
                            "can be copied"),
    PlazaWriteRow::harmless("issuePortalQuillKey",
                            "issuing replaces the portal's one Quill key, on purpose (its confirmation says any older key stops "
                            "working); a key whose answer was lost can never be shown, so issuing again is how to get one that "
                            "can be copied"),
    PlazaWriteRow::harmless("revokePortalQuillKey", "it leaves the portal without a Quill key"),
    PlazaWriteRow::harmless("portalPersonLink",
                            "each press makes a fresh sign-in link to copy and sends no e-mail; a link whose answer was lost "
                            "can never be shown"),
    PlazaWriteRow::harmless("refreshPortal", "it asks the service to check the portal's sources again"),
    PlazaWriteRow::harmless("savePortalNote", "it sets the month's one note to the text sent (an empty text removes it)"),
    PlazaWriteRow::harmless("savePortalPerformanceSettings", "it sets the three Google settings to the values sent"),
    PlazaWriteRow::harmless("setPortalReportPublished", "it sets the report's published state"),
    PlazaWriteRow::harmless("syncClientPerformance", "it pulls the client's Google numbers again"),
    PlazaWriteRow::harmless("updatePortalAccount", "it sets the settings sent to the values typed"),
    // Payroll.
    PlazaWriteRow::held("addPayrollAdjustment", "PlazaPayrollActions", "bonus", plazaDrive<PayrollAdjustmentDrive>()),
    PlazaWriteRow::harmless("payrollAction",
                            "it sets the period's state: a second approval is refused as already approved, a second "
                            "reopening leaves a draft (the tab still holds either after a lost answer)"),
    PlazaWriteRow::harmless("exportPayroll",
                            "it marks the approved period exported and returns its file; a repeat marks it again and returns "
                            "the same file"),
    PlazaWriteRow::harmless("removePayrollAdjustment", "a second removal finds the adjustment gone and the service refuses it"),
    PlazaWriteRow::harmless("savePayrollNotes", "it sets the period's notes to the text sent"),
    PlazaWriteRow::harmless("savePayrollPerson", "it sets the person's pay settings to the values sent"),
    // Company administration.
    PlazaWriteRow::held("createTeamMember", "PlazaCompanySettingsModel", "new member", plazaDrive<TeamMemberDrive>()),
    PlazaWriteRow::harmless("renameMyAccount", "it sets the account's name"),
    PlazaWriteRow::harmless("endOtherSessions", "it ends the account's other sign-ins; a repeat ends those left, if any"),
    PlazaWriteRow::harmless("updateTeamAccess", "it sets the member's areas to the list sent"),
    PlazaWriteRow::harmless("updateTeamMember", "it sets the member's name, role and active switch"),
    PlazaWriteRow::harmless("disconnectGoogle", "it leaves the user's Google disconnected"),
};

}  // namespace
}  // namespace every_write_portalsco
