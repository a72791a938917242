// The client portal pane's widget: the account list beside the selected portal's cards in a
// splitter, with its sheets (work entry, invite, key, report) as window-modal dialogs and its
// confirmations. It holds no page state: it draws the model and forwards presses to it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace plaza::ui {
class FocusKeeper;
}
struct PlazaConfirmation;
class PlazaDialog;
class PlazaPortalsModel;
class PlazaUrlOpener;
class PlazaClipboard;
class PlazaErrorBanner;
class PlazaLabel;
class QDialog;
class QLineEdit;
class QListView;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;
class PlazaPortalAccountListModel;

class PlazaPortalsView : public QWidget {
    Q_OBJECT
public:
    // `opener` and `clipboard` may be null (the desktop's own).
    PlazaPortalsView(PlazaPortalsModel& model, PlazaUrlOpener* opener, PlazaClipboard* clipboard, QWidget* parent = nullptr);
    ~PlazaPortalsView() override;

    QSplitter* splitter() const { return m_splitter; }
    QListView* accountList() const { return m_list; }
    QLineEdit* searchField() const { return m_search; }
    // The open sheet, if any (work, invite, key or report).
    QDialog* openSheet() const;
    // A short line shown when a link has no handler; empty otherwise.
    QString linkProblem() const { return m_linkProblem; }
    // The open confirmation, if any.
    PlazaDialog* openConfirmation() const;

protected:
    bool focusNextPrevChild(bool next) override;
    // The first time the pane is shown it loads the portal list.
    void showEvent(QShowEvent* event) override;
    // Narrower than the list and the detail at their smallest (the smallest window beside the
    // sidebar and the section column), the list goes above the detail instead of beside it.
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Slot;
    void onChanged(unsigned parts);
    void syncList();
    void syncDetail(unsigned parts);
    void refreshEnablers();
    // Registers a control enabled while `rule` holds (evaluated on every change).
    void gate(QWidget* control, std::function<bool()> rule);
    void gateBusy(QWidget* control);
    void replace(Slot& slot, QWidget* content);

    // The cards, each drawn from the model as a whole (a null card is not shown), in the
    // files named beside them.
    QWidget* buildHeader();        // portals_overview_cards.cpp
    QWidget* buildHealth();        // portals_overview_cards.cpp
    QWidget* buildSources();       // portals_overview_cards.cpp
    QWidget* buildAlerts();        // portals_overview_cards.cpp
    QWidget* buildPerformance();   // portals_google_card.cpp
    QWidget* buildKeys();          // portals_keys_card.cpp
    QWidget* buildDashboard();     // portals_dashboard_card.cpp
    QWidget* buildWork();          // portals_work_card.cpp
    QWidget* buildNotesList();     // portals_notes_card.cpp, with the three below
    QWidget* buildNoteRows();
    QWidget* buildNoteEditor();
    // Brings the note editor's month, switch and text to the model's, in place: the caret,
    // the focus and what the user typed stay.
    void syncNoteEditor();
    void refreshNoteEditor();
    QWidget* buildReports();       // portals_reports_card.cpp
    QWidget* buildPeople();        // portals_people_card.cpp
    QWidget* buildAccountLinks();  // portals_activity_cards.cpp
    QWidget* buildActivity();      // portals_activity_cards.cpp
    QWidget* buildSettings();      // portals_settings_card.cpp

    // Opens the sheet the model presents (over the portal it belongs to) and closes the one
    // it no longer does; each sheet is built in a file of its own.
    void showSheets();
    void openWorkSheet();    // portals_work_sheet.cpp
    void openInviteSheet();  // portals_invite_sheet.cpp
    void openKeySheet();     // portals_key_sheet.cpp
    void openReportSheet();  // portals_report_sheet.cpp
    // A confirmation of an action on what it names: `stillNamed` tells whether the pane still
    // shows that (the same portal, the same entry). When a reload changes it while the dialog
    // is open, the dialog closes and nothing is sent.
    void confirm(const PlazaConfirmation& confirmation, std::function<bool()> stillNamed, std::function<void()> onConfirm,
                 std::function<void()> onCancel = {});
    void checkConfirmation();
    void openLink(const QUrl& url);
    void copy(const QString& text);

    PlazaPortalsModel& m_model;
    PlazaUrlOpener* m_opener;
    PlazaClipboard* m_clipboard;
    QSplitter* m_splitter;
    QWidget* m_listColumn;
    QLineEdit* m_search;
    PlazaErrorBanner* m_listBanner;
    QStackedWidget* m_listStack;
    QWidget* m_listLoading;
    QWidget* m_listEmpty;
    QWidget* m_listNoMatch;
    QListView* m_list;
    PlazaPortalAccountListModel* m_listModel;
    QStackedWidget* m_detailStack;
    QWidget* m_choose;
    QWidget* m_blank;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column;
    std::vector<std::unique_ptr<Slot>> m_slots;
    Slot* m_header;
    Slot* m_notice;
    Slot* m_actionError;
    Slot* m_detailError;
    Slot* m_loading;
    Slot* m_health;
    Slot* m_sources;
    Slot* m_performance;
    Slot* m_keys;
    Slot* m_dashboard;
    Slot* m_alerts;
    Slot* m_work;
    Slot* m_notes;
    Slot* m_reports;
    Slot* m_people;
    Slot* m_links;
    Slot* m_activity;
    Slot* m_settings;
    QPointer<QWidget> m_noteEditor;
    QPointer<QWidget> m_notesRows;
    std::vector<std::pair<QPointer<QWidget>, std::function<bool()>>> m_enablers;
    QPointer<QDialog> m_sheet;
    QString m_sheetKind;
    QPointer<QDialog> m_confirm;
    std::function<bool()> m_confirmStillNamed;
    std::unique_ptr<plaza::ui::FocusKeeper> m_focus;
    bool m_wasBusy = false;
    unsigned m_holdsShown = 0;  // the unclear-write banners the cards show
    QPointer<QWidget> m_focusSlot;  // the card that had the keyboard when a write started
    QString m_sheetAccount;         // the portal the open sheet belongs to
    QString m_linkProblem;
    bool m_settingsBuiltFor = false;
    bool m_syncingList = false;
    bool m_started = false;
    bool m_stacked = false;
    void arrange();
};
