// NativeWorkPlanView: the work plan page. The tab strip (one icon tab per name, a "More" menu),
// the header with Refresh and the tab's create button, the message line, the selected tab's
// content, the reminder and task sheets and the live-call confirmation, all drawn from
// PlazaWorkPlanModel. Lists are views over models; Call listening and the dialer are split views.
#pragma once

#include "design/widgets.h"
#include "work_plan/plan_list.h"
#include "work_plan/work_plan_model.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class PlazaClipboard;
class PlazaUrlOpener;
class PlazaPlanList;
class PlazaLabel;
class PlazaButton;
class QComboBox;
class QDateTimeEdit;
class QDialog;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class PlazaDialog;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QScrollArea;
class QSplitter;
class PlazaIconTab;

class NativeWorkPlanView : public QWidget {
    Q_OBJECT
public:
    NativeWorkPlanView(PlazaAPI& api, PlazaWorkPlanModel::Handoffs handoffs, std::function<void()> signedOut,
                       QDateTime created, QString selfID, PlazaClipboard* clipboard, PlazaUrlOpener* urlOpener,
                       QWidget* parent = nullptr);
    ~NativeWorkPlanView() override;

    PlazaWorkPlanModel& model() { return m_model; }
    // Opens the page: the viewer load (each time the page is shown).
    void appear();

    // The parts tests drive (their tab's page is built if it was not yet).
    PlazaPlanList* followUpList();
    PlazaPlanList* leadList();
    PlazaPlanList* callList();
    PlazaPlanList* taskList();
    PlazaDialog* callConfirm() const;
    QWidget* sheet() const;
    // The open status menu of a task (none when closed).
    QMenu* statusMenu() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildFrame();
    // The page of a content tab, built (and filled) the first time it is asked for; none for any
    // other name.
    QWidget* contentPage(const QString& tab);
    QWidget* buildFollowUps();
    QWidget* buildTasks();
    QWidget* buildCalls();
    QWidget* buildDialer();
    QWidget* buildTeam();
    QWidget* buildStatus();
    QWidget* buildSuggestions();

    void refresh();
    void refreshStrip();
    // Tabs, the header, its message and the page, in this order in the Tab chain.
    void orderTabChain();
    void refreshMessage();
    void refreshContent();
    void onPart(PlazaWorkPlanModel::Part part);
    void fillFollowUps();
    void fillTasks();
    void fillCalls();
    void fillCallDetail();
    void fillLeads();
    void fillCard();
    void fillTeam();
    void fillStatus();
    void fillSuggestions();
    void syncSheets();
    void openSheet(bool task);
    void openCallConfirm();
    void closeStaleCallConfirm();
    void openLink(const QUrl& url);
    void copyText(const QString& text);
    // The rows of a plan's buckets, keyed by bucket and entry id (an id may stand in two
    // buckets); `compared`: they replace rows shown (and are told from them by fingerprints).
    QList<PlazaPlanRow> planRows(const QList<std::pair<QString, const QList<PlazaWorkEntry>*>>& sections,
                                 QList<const PlazaWorkEntry*>& entries, bool compared) const;
    // Whose plan Follow up and the Team tab show.
    QString followPerson() const;
    QString teamPerson() const;
    // The entry rows' "Done" drawn again (the page's busy flag or a hold changed).
    void repaintEntryActions();
    // The entry behind a row key of `list`, or none.
    const PlazaWorkEntry* entryAt(PlazaPlanList* list, const QList<const PlazaWorkEntry*>& entries,
                                  const QString& key) const;
    void openStatusMenu(const QString& taskID);
    void keepFocusOnChosenTab();
    void fitSplits();
    // An entry row as drawn; its "Done" may be pressed when `person`'s entry may be completed.
    PlazaPlanRow entryRow(const PlazaPlanRow& stored, const QList<const PlazaWorkEntry*>& entries, const QString& person) const;

    QString shownTime(const QString& text) const;
    PlazaPlanRow callRow(const PlazaPlanRow& stored) const;

    PlazaWorkPlanModel m_model;
    mutable QHash<QString, QString> m_times;
    bool m_shownBusy = false;
    // The entries behind the rows of Follow up and of the Team tab (into the model's records).
    QList<const PlazaWorkEntry*> m_followEntries;
    QList<const PlazaWorkEntry*> m_teamEntries;
    PlazaClipboard* m_clipboard;
    PlazaUrlOpener* m_urlOpener;
    bool m_appeared = false;

    QWidget* m_strip = nullptr;
    QWidget* m_stripRow = nullptr;
    QLayout* m_stripLayout = nullptr;
    QList<PlazaIconTab*> m_tabs;
    QToolButton* m_more = nullptr;
    PlazaLabel* m_title = nullptr;
    PlazaButton* m_refresh = nullptr;
    PlazaButton* m_newReminder = nullptr;
    PlazaButton* m_newTask = nullptr;
    QVBoxLayout* m_message = nullptr;
    QString m_shownMessage;
    QStringList m_shownNotices;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_pendingPage = nullptr;
    QString m_pendingKey;

    // Follow up
    QWidget* m_followPage = nullptr;
    QWidget* m_personRow = nullptr;
    QComboBox* m_personPicker = nullptr;
    PlazaPlanList* m_followList = nullptr;
    QWidget* m_followEmpty = nullptr;
    // Our tasks
    QWidget* m_tasksPage = nullptr;
    PlazaPlanList* m_taskList = nullptr;
    QWidget* m_tasksEmpty = nullptr;
    bool m_narrow = false;  // the page is too narrow for both panes' widths
    QSplitter* m_callsSplit = nullptr;
    QSplitter* m_dialerSplit = nullptr;
    // Call listening
    QWidget* m_callsPage = nullptr;
    PlazaPlanList* m_callList = nullptr;
    QWidget* m_callsEmpty = nullptr;
    QScrollArea* m_callDetail = nullptr;
    QString m_shownCallKey;
    QWidget* m_composer = nullptr;
    QPlainTextEdit* m_noteEdit = nullptr;
    PlazaButton* m_addNote = nullptr;
    // Dialer
    QWidget* m_dialerPage = nullptr;
    QLineEdit* m_leadSearch = nullptr;
    QComboBox* m_leadListPicker = nullptr;
    PlazaLabel* m_leadCount = nullptr;
    QHBoxLayout* m_countRow = nullptr;
    QWidget* m_callbacksPill = nullptr;
    PlazaPlanList* m_leadList = nullptr;
    QWidget* m_leadsEmpty = nullptr;
    QWidget* m_pager = nullptr;
    PlazaButton* m_previous = nullptr;
    PlazaButton* m_next = nullptr;
    QScrollArea* m_card = nullptr;
    QWidget* m_cardBody = nullptr;
    QWidget* m_cardState = nullptr;
    int m_cardStateShown = 0;
    PlazaButton* m_callButton = nullptr;
    QVBoxLayout* m_callInfo = nullptr;
    QComboBox* m_outcomePicker = nullptr;
    QDateTimeEdit* m_callbackEdit = nullptr;
    QWidget* m_callbackRow = nullptr;
    QPlainTextEdit* m_outcomeNotes = nullptr;
    PlazaButton* m_saveOutcome = nullptr;
    QWidget* m_saving = nullptr;
    QWidget* m_cardTop = nullptr;
    QVBoxLayout* m_cardTopLayout = nullptr;
    // Team, Status report, Company suggestions
    QWidget* m_teamPage = nullptr;
    QComboBox* m_teammatePicker = nullptr;
    QVBoxLayout* m_teamBody = nullptr;
    PlazaPlanList* m_teamList = nullptr;
    QWidget* m_statusPage = nullptr;
    QVBoxLayout* m_statusBody = nullptr;
    QWidget* m_suggestionsPage = nullptr;
    QVBoxLayout* m_suggestionsBody = nullptr;

    QPointer<QDialog> m_sheet;
    bool m_sheetIsTask = false;
    QPointer<PlazaDialog> m_confirm;
    // The lead the open confirmation names.
    std::optional<PlazaWorkPlanModel::CallTarget> m_confirmTarget;
    QPointer<QMenu> m_statusMenu;
    QPointer<QMenu> m_moreMenu;
    plaza::ui::FocusKeeper m_focus{this};
    bool m_syncing = false;
};
