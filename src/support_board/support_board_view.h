// NativeSupportView: the support board page. A row of tabs (Work, Posts, Clients, Recurring and,
// by the account's areas, Websites and Portals), the page header, the banner and the tab's pane,
// drawn from PlazaSupportBoardModel. It holds no page state of its own: every control writes the
// model, and the panes redraw from its signals (the Work tab's rows through painted list views).
#pragma once

#include "screenkit/deployment.h"
#include "screenkit/portals_pane.h"
#include "screenkit/screen_request.h"
#include "support_board/support_board_model.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

namespace plaza::ui {
class FocusKeeper;
}

class PlazaDialog;
class PlazaBanner;
class PlazaErrorBanner;
class PlazaFileDialogs;
class PlazaPageHeader;
class PlazaSidewaysScroll;
class PlazaSupportRowsModel;
class PlazaUrlOpener;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

class NativeSupportView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        PlazaUrlOpener* urlOpener = nullptr;
        PlazaFileDialogs* files = nullptr;
        QList<PlazaHostedWebsite> hostedWebsites;
        PlazaPortalsPaneBuilder portals;
        std::shared_ptr<const PlazaScreenRequest> request;  // for the portals pane
    };
    NativeSupportView(PlazaAPI& api, std::function<void()> signedOut, Services services,
                      PlazaSupportViewMemory memory = PlazaSupportViewMemory(), QWidget* parent = nullptr);
    ~NativeSupportView() override;

    PlazaSupportBoardModel& model() { return *m_model; }
    // The first appearance: the start tab, then the board.
    void start(const QString& initialTab);

    // Tests and the benchmark: the Work tab's list view and the banner.
    QListView* taskList() const { return m_list; }
    QWidget* detailPane() const;
    QLineEdit* searchField() const { return m_search; }
    QWidget* portalsHost() const { return m_portalsHost; }
    // Opens a link through the opener (a short banner when nothing handles it).
    void openLink(const QUrl& url);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Work;
    struct Tabs;
    void buildFrame();
    void buildWork();
    void buildPosts();
    void buildClients();
    void buildRecurring();
    void buildWebsites();
    void refreshFrame();
    // Builds the pane of `tab` the first time it is shown (all but the Work tab's), then fills it.
    void buildPane(const QString& tab);
    void refreshPane();
    // The tabs, the header's buttons, the banner, then the shown pane, in this order in the Tab chain.
    void orderTabChain();
    void refreshViewBar();
    void refreshToolbar();
    void refreshChips();
    void refreshRows();
    void refreshLayout();
    void refreshDetail();
    // The detail's own sections (subtasks to comments) again, the header as it is.
    void refreshDetailSections();
    void fillDetailSections(QWidget* sections, const PlazaSupportTask& task);
    void refreshBusy();
    void refreshCalendar();
    void buildCalendar();
    void refreshPosts();
    void refreshPostDetail();
    void refreshClients();
    void refreshClientDetail();
    void refreshRecurring();
    void refreshPortals();
    void syncSelection();
    // Registers a control whose enabled state follows a rule (busy, typed texts).
    void enableWhen(QWidget* control, std::function<bool()> rule);

    // Sheets and confirmations.
    void openNewTask();
    void openFilters();
    void openViewSheet(std::optional<PlazaSupportSavedView> rename);
    void openSendBack(const PlazaReviewPost& post);
    void confirmApproval(const PlazaReviewPost& post);
    void openRecurringForm();
    void confirmStop(const PlazaSupportRecurring& recurring);
    void confirmUpdate(const PlazaSupportSavedView& view);
    void confirmDelete(const PlazaSupportSavedView& view);
    void saveFile(const PlazaSupportFile& file);
    void attachFile(const PlazaSupportTask& task);
    // Closes `dialog` unanswered, with `notice` in the banner, once a reload leaves the record it
    // names no longer shown as it was named (`stillShown` false).
    void closeWhenGone(PlazaDialog* dialog, std::function<bool()> stillShown, QString notice);
    // The clients the user may write to, for the sheets' client pickers.
    QList<PlazaSupportOption> writableClientOptions() const;
    // The shell's header names the tab in front.
    void reportTitle();
    // A write starts or ends (`busy` or `postBusy`): the keyboard stays where the user worked.
    void writeStarted();
    void writeEnded();

    PlazaSupportBoardModel* m_model;
    Services m_services;
    std::unique_ptr<Work> m_work;
    std::unique_ptr<plaza::ui::FocusKeeper> m_focus;
    QString m_focusName;  // the control that had the keyboard when the write started
    bool m_postBusy = false;
    QList<QPair<QPointer<QWidget>, std::function<bool()>>> m_rules;

    QHBoxLayout* m_tabRow = nullptr;
    PlazaSidewaysScroll* m_tabScroll = nullptr;
    PlazaPageHeader* m_header = nullptr;
    QWidget* m_newTaskButton = nullptr;
    QWidget* m_refreshButton = nullptr;
    PlazaErrorBanner* m_banner = nullptr;
    QWidget* m_foundRow = nullptr;
    PlazaBanner* m_foundBanner = nullptr;
    QStackedWidget* m_panes = nullptr;
    QWidget* m_loadingPane = nullptr;
    QWidget* m_failurePane = nullptr;
    QWidget* m_workPane = nullptr;
    QWidget* m_postsPane = nullptr;
    QWidget* m_clientsPane = nullptr;
    QWidget* m_recurringPane = nullptr;
    QWidget* m_websitesPane = nullptr;
    QWidget* m_portalsHost = nullptr;
    PlazaPortalsPane* m_portals = nullptr;
    QListView* m_list = nullptr;
    QLineEdit* m_search = nullptr;
    QLabel* m_linkNotice = nullptr;
};
