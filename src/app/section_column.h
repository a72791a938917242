// The section column: the narrow second column between the sidebar and the page. For an
// ordinary sidebar item it lists the item's pages with their subtitles; for the agent's item
// ("quill") it lists "New chat", the agent's projects and the user's recent agent
// conversations, which can be searched, renamed, removed and reopened.
#pragma once

#include "screenkit/access.h"
#include "screenkit/navigation.h"
#include "screenkit/shell_tables.h"
#include "records/decode.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class PlazaAPI;
class QLineEdit;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// One agent request as the recents list reads it (GET /api/agent-requests).
struct PlazaRecentRequest {
    QString id;
    QString content;
    QString status;
    QString created_at;
    std::optional<QString> reply;
    std::optional<QString> origin;
    std::optional<QString> page;
    std::optional<QString> title;
    PLAZA_FIELDS(PlazaRecentRequest, id, content, status, created_at, reply, origin, page, title)
    bool operator==(const PlazaRecentRequest&) const = default;

    // The title when set, else the content, else the reply.
    QString recentLabel() const;
    // Test pings and the bridge's own checks, which the recents leave out.
    bool isNoise() const;
};

struct PlazaRecentRequests {
    QList<PlazaRecentRequest> requests;
    PLAZA_FIELDS(PlazaRecentRequests, requests)
};

// The column's state and operations, testable without widgets or a network.
class PlazaSectionColumnModel : public QObject {
    Q_OBJECT
public:
    // What the model asks of the service and the session.
    struct Service {
        std::function<QCoro::Task<PlazaRecentRequests>()> fetchRecents;
        std::function<QCoro::Task<void>(QString id, QString title)> rename;
        std::function<QCoro::Task<void>(QString id)> remove;
        std::function<PlazaAccess()> access;
    };

    PlazaSectionColumnModel(PlazaNavigation& navigation, Service service, QObject* parent = nullptr);
    ~PlazaSectionColumnModel() override;

    static constexpr int kRecentLimit = 30;
    static constexpr int kRecentIntervalMs = 15000;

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
    QList<PlazaRecentRequest> shownRecents() const;
    const QList<PlazaRecentRequest>& recent() const { return m_recent; }
    // "No chats match" while a query is typed, else "No chats yet".
    QString emptyRecentsText() const;

    void open(const PlazaNavChild& child) { m_navigation.open(child.destination); }
    void openRecent(const PlazaRecentRequest& request);

    // One fetch of the recents (the loop calls it every 15 seconds while the agent shows).
    QCoro::Task<void> loadRecent();
    QCoro::Task<void> rename(PlazaRecentRequest request, QString title);
    QCoro::Task<void> remove(PlazaRecentRequest request);

    const QString& recentError() const { return m_recentError; }
    void clearRecentError();

    // Applies the service's recents reply: noise and the agent's own requests dropped, the
    // last 30 kept in reply order.
    static QList<PlazaRecentRequest> recentsFrom(const QList<PlazaRecentRequest>& requests);

signals:
    void itemChanged();
    void queryChanged();
    void recentChanged();
    void recentErrorChanged();

private:
    void restartLoop();
    void tick();

    PlazaNavigation& m_navigation;
    Service m_service;
    PlazaNavItem m_item;
    QString m_query;
    QList<PlazaRecentRequest> m_recent;
    QString m_recentError;
    QTimer m_timer;
    bool m_loading = false;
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
    static constexpr int kWidth = 270;

    NativeSectionColumn(PlazaAPI& api, const PlazaNavItem& item, PlazaNavigation& navigation, QWidget* parent = nullptr);
    // For hosts with their own service (tests, previews).
    NativeSectionColumn(PlazaSectionColumnModel::Service service, const PlazaNavItem& item, PlazaNavigation& navigation,
                        QWidget* parent = nullptr);

    PlazaSectionColumnModel& model() { return *m_model; }
    void setItem(const PlazaNavItem& item) { m_model->setItem(item); }
    QLineEdit* searchField() const { return m_search; }

    // The service over the API client: GET, PATCH and DELETE of /api/agent-requests.
    static PlazaSectionColumnModel::Service apiService(PlazaAPI& api);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void startRename(const PlazaRecentRequest& request);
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
