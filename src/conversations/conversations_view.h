// The customer conversations' widgets: the pane (filters, alerts, list, open conversation), the
// conversation with its header, toolbar, link panel, entries and composer, the new-conversation
// sheet with its customer picker, and the snooze and create-customer sheets.
#pragma once

#include "conversations/conversations_models.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>

class PlazaAPI;
namespace plaza::ui {
class FocusKeeper;
}
class QAbstractButton;
class PlazaButton;
struct PlazaConfirmation;
class PlazaLabel;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;
class QToolButton;
class NativeCallsLinks;
class PlazaUrlOpener;

class NativeClientPicker : public QWidget {
    Q_OBJECT
public:
    NativeClientPicker(PlazaClientPickerModel& model, QWidget* parent = nullptr);
    QLineEdit* field() const { return m_field; }

private:
    void redraw();
    PlazaClientPickerModel& m_model;
    QLineEdit* m_field;
    QWidget* m_chosen;
    PlazaLabel* m_chosenText;
    QVBoxLayout* m_hits;
};

class NativeNewTextSheet : public QDialog {
    Q_OBJECT
public:
    NativeNewTextSheet(PlazaAPI& api, std::function<void()> signedOut, std::function<void(QString)> created,
                       std::function<void()> unclear, QWidget* parent = nullptr);
    PlazaNewTextModel& model() { return *m_model; }
    PlazaButton* createButton() const { return m_create; }

private:
    void redraw();
    PlazaNewTextModel* m_model;
    QWidget* m_banner;
    PlazaLabel* m_bannerText;
    QLineEdit* m_number;
    PlazaButton* m_create;
};

class NativeInboxThreadView : public QWidget {
    Q_OBJECT
public:
    NativeInboxThreadView(PlazaAPI& api, const QString& threadID, std::function<void()> signedOut, std::function<void()> back,
                          std::function<void()> changed, PlazaUrlOpener* urls, QWidget* parent = nullptr);
    ~NativeInboxThreadView() override;
    PlazaInboxThreadModel& model() { return *m_model; }
    QPlainTextEdit* editor() const { return m_editor; }
    PlazaButton* saveButton() const { return m_save; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void redraw();
    void redrawPage();
    void rebuildTimeline();
    void rebuildHeader();
    // Asks `confirmation` about `entry` and runs `act` on the model when confirmed; the question
    // closes with `refused` when a read shows the entry gone or changed (no longer a draft).
    void confirmEntry(const PlazaInboxEntry& entry, const PlazaConfirmation& confirmation, bool draft, const QString& refused,
                      std::function<void(PlazaInboxThreadModel&)> act);
    void confirmSend(const PlazaInboxEntry& entry);
    // After a question about an entry closes: the keyboard goes back to the entry's control that
    // asked it (the same control rebuilt, once its write has ended), else to the reply box, and
    // the history shows it. Nothing moves while the user has put the keyboard elsewhere here.
    void returnFocusToEntry();
    // A failure that has just come is scrolled into view with the control that was pressed.
    void showFailure();
    void confirmDiscard(const PlazaInboxEntry& entry);
    void requestEdit(const PlazaInboxEntry& entry);
    void openSnoozeSheet();
    void openCustomerSheet();

    PlazaAPI& m_api;
    std::function<void()> m_back;
    PlazaInboxThreadModel* m_model;
    PlazaClientPickerModel* m_linkPicker;
    QVBoxLayout* m_stateLayout;
    QWidget* m_content;
    QScrollArea* m_page;
    QWidget* m_header;
    QVBoxLayout* m_headerLayout;
    QWidget* m_linkPanel;
    PlazaButton* m_linkButton;
    PlazaButton* m_createCustomer;
    QWidget* m_timelineHolder;
    QVBoxLayout* m_timelineLayout;
    QList<PlazaInboxEntry> m_shownEntries;
    bool m_shownBusy = false;
    // Where the history was scrolled before a rebuild in place, until the rebuilt history is
    // laid out far enough to show it again (-1: nothing to restore).
    int m_keptScroll = -1;
    // Keeps the keyboard in the conversation across a write (a save disables its own button).
    std::unique_ptr<plaza::ui::FocusKeeper> m_keeper;
    bool m_keeping = false;
    bool m_shownCanSend = false;
    QSet<QString> m_shownMaySend;
    // Composer.
    QAbstractButton* m_replyMode;
    QAbstractButton* m_noteMode;
    PlazaLabel* m_caption;
    QPlainTextEdit* m_editor;
    QWidget* m_mentionBox;
    QHBoxLayout* m_mentionRow;
    QStringList m_shownTargets;
    PlazaLabel* m_sendingNote;
    PlazaButton* m_assist;
    PlazaButton* m_save;
    QWidget* m_errorHolder;
    QVBoxLayout* m_errorLayout;
    QStringList m_shownErrors;  // the held writes and the error the banners show
    PlazaLabel* m_notice;
    QString m_shownHeaderKey;
    // The name of a control that had focus when a rebuild found it disabled (an action running).
    QString m_headerFocus;
    QString m_timelineFocus;
    QString m_returnTo;  // the entry control that opened the question just answered
};

class NativeTextsPane : public QWidget {
    Q_OBJECT
public:
    NativeTextsPane(PlazaAPI& api, std::function<void()> signedOut, PlazaUrlOpener* urls, QWidget* parent = nullptr);
    PlazaTextsPaneModel& model() { return *m_model; }
    NativeInboxThreadView* threadView() const { return m_thread; }
    PlazaButton* newButton() const { return m_new; }
    NativeNewTextSheet* newSheet() const { return m_sheet; }
    void openNewConversation();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();
    void arrange();
    void rebuildList();
    void rebuildAlerts();
    void showDetail();

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    PlazaUrlOpener* m_urls;
    PlazaTextsPaneModel* m_model;
    QList<QAbstractButton*> m_segments;
    QWidget* m_segmentBar;
    QHBoxLayout* m_filters;
    QHBoxLayout* m_filters2;
    bool m_twoRows = false;
    QWidget* m_divider;
    QComboBox* m_scope;
    PlazaButton* m_new;
    QVBoxLayout* m_alertsLayout;
    QWidget* m_alerts;
    bool m_alertsOpen = false;
    QWidget* m_listHolder;
    QVBoxLayout* m_listLayout;
    QWidget* m_detail;
    QVBoxLayout* m_detailLayout;
    QPointer<NativeInboxThreadView> m_thread;
    QPointer<QWidget> m_detailEmpty;
    QPointer<NativeNewTextSheet> m_sheet;
    // What the list and the alerts show now: a poll that brings the same is applied in place.
    bool m_listBuilt = false;
    QList<PlazaInboxThreadSummary> m_shownThreads;
    QString m_shownListState;
    bool m_alertsBuilt = false;
    std::optional<QString> m_lastActive;
    QList<QString> m_shownAlerts;
};
