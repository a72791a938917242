// The company settings screen: the tab strip the session may open, the header with the tab's
// title, "Working…" and refresh, the banners, and the four tabs (My account, Team & access,
// Connections, SOPs) with their confirmations and member sheets as window-modal dialogs.
#pragma once

#include "company/company_settings_model.h"
#include "design/dialogs.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class PlazaButton;
class PlazaErrorBanner;
class PlazaIconTab;
class PlazaInlineProgress;
class PlazaLabel;
class PlazaNoticeBanner;
class PlazaSOPBrowser;
class QDialog;
class QHBoxLayout;
class QLayout;
class QLineEdit;
class QStackedWidget;

class NativeCompanySettingsView : public QWidget {
    Q_OBJECT
public:
    NativeCompanySettingsView(PlazaAPI& api, NativeAuth* auth, std::function<void()> signedOut, QWidget* parent = nullptr);
    ~NativeCompanySettingsView() override;

    PlazaCompanySettingsModel& model() { return *m_model; }
    // The tab buttons in strip order.
    QList<PlazaIconTab*> tabButtons() const;
    // The confirmation or sheet open now, if any.
    QDialog* openDialog() const { return m_dialog; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Account;
    struct Team;
    struct Connections;

    void sync();
    void rebuildTabs();
    QWidget* buildAccount();
    QWidget* buildTeam();
    QWidget* buildConnections();
    void syncAccount();
    void syncTeam();
    void rebuildDetail();
    void syncDetail();
    void syncConnections();
    // A confirmation: title, message, the confirming button, how final it is, its action and
    // the control the keyboard goes back to afterwards.
    void confirm(const QString& title, const QString& message, const QString& button, PlazaConfirmation::Kind kind,
                 std::function<void()> action, QWidget* from);
    void selectTabButtons();
    // The keyboard goes back to `control` (or, when it is gone, a control of the same name, or
    // the page's first) once the write it started has ended.
    void keepFocusOn(QWidget* control);
    void returnFocus();
    void openNewMemberSheet();
    void openEditSheet(const QString& memberID);
    void showDialog(QDialog* dialog);

    PlazaCompanySettingsModel* m_model;
    bool m_loaded = false;
    QLayout* m_tabRow = nullptr;
    QList<PlazaIconTab*> m_tabs;
    PlazaLabel* m_title = nullptr;
    PlazaInlineProgress* m_working = nullptr;
    PlazaButton* m_refresh = nullptr;
    PlazaErrorBanner* m_error = nullptr;
    PlazaNoticeBanner* m_notice = nullptr;
    PlazaNoticeBanner* m_held = nullptr;
    QStackedWidget* m_stack = nullptr;
    std::unique_ptr<Account> m_account;
    std::unique_ptr<Team> m_team;
    std::unique_ptr<Connections> m_connections;
    PlazaSOPBrowser* m_sops = nullptr;
    QPointer<QDialog> m_dialog;
    // The member the open confirmation names.
    QString m_confirmingFor;
    QStringList m_shownTabs;
    QPointer<QWidget> m_returnTo;
    QPointer<QWidget> m_lastToggle;
    QString m_returnName;
    bool m_returnPending = false;
};
