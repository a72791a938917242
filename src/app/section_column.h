// The section column: the narrow second column between the sidebar and the page. For an
// ordinary sidebar item it lists the item's pages with their subtitles; for the agent's item
// ("quill") it lists "New chat", the agent's projects and the user's recent agent
// conversations, which can be searched, renamed, removed and reopened.
#pragma once

#include "screenkit/access.h"
#include "screenkit/navigation.h"
#include "screenkit/shell_tables.h"
#include "records/agent.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class PlazaAPI;
class PlazaAgentRequestsFeed;
class QLineEdit;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The column's state and operations, testable without widgets. The recents come from the
// agent's shared reader of the request list (read every 15 seconds while the agent's item
// shows, more often while an agent view is open); rename and remove are the agent's own
// operations.
class PlazaSectionColumnModel : public QObject {
    Q_OBJECT
public:
    PlazaSectionColumnModel(PlazaAPI& api, PlazaNavigation& navigation, QObject* parent = nullptr);
    ~PlazaSectionColumnModel() override;

    static constexpr int kRecentLimit = 30;

    const PlazaNavItem& item() const { return m_item; }
    bool isAgent() const { return m_item.key == QLatin1String("quill"); }
    // Switching items keeps the search text; the recents loop runs only for the agent.
    void setItem(const PlazaNavItem& item);

    const QString& query() const { return m_query; }
    void setQuery(const QString& query);

    // Pages layout: the pages matching the query by label or subtitle.
    QList<PlazaNavChild> shown() const;
    QString subtitle(const PlazaNavChild& child) const;
    // The page the destination shows, by key; empty when none.
    QString selectedKey() const;

    // Agent layout.
    std::optional<PlazaNavChild> newChat() const;
    QList<PlazaNavChild> projects() const;
    QList<PlazaAgentRequest> shownRecents() const;
    const QList<PlazaAgentRequest>& recent() const { return m_recent; }
    // The reads of the recents go on (the agent's item shows).
    bool loadingRecents() const { return bool(m_demand); }
    // "No chats match" while a query is typed, else "No chats yet".
    QString emptyRecentsText() const;

    void open(const PlazaNavChild& child) { m_navigation.open(child.destination); }
    void openRecent(const PlazaAgentRequest& request);

    // The title goes out exactly as typed; the row shows it trimmed.
    QCoro::Task<void> rename(PlazaAgentRequest request, QString title);
    QCoro::Task<void> remove(PlazaAgentRequest request);

    const QString& recentError() const { return m_recentError; }
    void clearRecentError();

    // Applies the service's recents reply: noise and the agent's own requests dropped, the
    // last 30 kept in reply order.
    static QList<PlazaAgentRequest> recentsFrom(const QList<PlazaAgentRequest>& requests);

signals:
    void itemChanged();
    void queryChanged();
    void recentChanged();
    void recentErrorChanged();

private:
    void restartLoop();
    void takeFeed();
    PlazaAccess access() const;
    void setRecent(QList<PlazaAgentRequest> recent);
    void failWrite(const std::exception_ptr& error);

    PlazaAPI& m_api;
    PlazaNavigation& m_navigation;
    PlazaAgentRequestsFeed& m_feed;
    PlazaNavItem m_item;
    QString m_query;
    QList<PlazaAgentRequest> m_recent;
    QString m_recentError;
    std::shared_ptr<void> m_demand;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The compact row of the agent layout (New chat, projects, recent conversations).
class NativeChatSidebarRow : public QAbstractButton {
    Q_OBJECT
public:
    NativeChatSidebarRow(const QString& symbol, const QString& label, bool selected, std::function<void()> rename,
                         std::function<void()> remove, QWidget* parent = nullptr);
    bool hasMenu() const { return bool(m_rename) || bool(m_remove); }
    QStringList menuTitles() const;
    QToolButton* menuButton() const { return m_menuButton; }
    QSize sizeHint() const override { return {240, 30}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void showMenu(const QPoint& globalPos);
    QString m_symbol;
    bool m_selected = false;
    std::function<void()> m_rename;
    std::function<void()> m_remove;
    QToolButton* m_menuButton = nullptr;
};

// The card-like row of an ordinary item's page: icon tile, title and subtitle.
class NativeSectionPageRow : public QAbstractButton {
    Q_OBJECT
public:
    NativeSectionPageRow(const PlazaNavChild& child, const QString& subtitle, bool selected, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // As high as the subtitle's wrapped lines need, with the card's padding below them.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    const QString& subtitle() const { return m_subtitle; }
    // Where the subtitle's lines are drawn, for a row of `size`.
    QRectF subtitleRect(const QSize& size) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    PlazaNavChild m_child;
    QString m_subtitle;
    bool m_selected = false;
};

class NativeSectionColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = PlazaPaneLayout::kSectionColumnWidth;

    NativeSectionColumn(PlazaAPI& api, const PlazaNavItem& item, PlazaNavigation& navigation, QWidget* parent = nullptr);

    PlazaSectionColumnModel& model() { return *m_model; }
    void setItem(const PlazaNavItem& item) { m_model->setItem(item); }
    QLineEdit* searchField() const { return m_search; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void startRename(const PlazaAgentRequest& request);
    void showError();
    QLabel* heading(const QString& title);

    PlazaNavigation& m_navigation;
    PlazaSectionColumnModel* m_model = nullptr;
    QWidget* m_searchRow = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_clear = nullptr;
    QWidget* m_topRows = nullptr;
    QVBoxLayout* m_topLayout = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_outer = nullptr;
};
