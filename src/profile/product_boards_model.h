// The product boards screen's state and operations: the support board with its task meta, the
// fulfillment overview and the portal accounts, loaded one after the other; the task moves;
// the open customer profile. Testable without widgets.
#pragma once

#include "profile/product_board_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class PlazaAPI;

class PlazaProductBoardsModel : public QObject {
    Q_OBJECT
public:
    // The client (and the task whose card was clicked) of the open profile.
    struct ProfileTarget {
        PlazaSupportClient client;
        std::optional<PlazaSupportTask> task;
        QString id() const { return client.key + (task ? task->id : QString()); }
    };

    PlazaProductBoardsModel(PlazaAPI& api, std::function<void()> signedOut, QObject* parent = nullptr);
    ~PlazaProductBoardsModel() override;

    // Exactly "All clients" shows the clients list; anything else the Maintenance board.
    void setSection(const std::optional<QString>& section);
    bool allClients() const { return m_allClients; }

    const std::optional<PlazaProductBoardPayload>& payload() const { return m_payload; }
    const QList<PlazaSupportTask>& tasks() const { return m_tasks; }
    const std::optional<PlazaFulfillmentOverview>& fulfillment() const { return m_fulfillment; }
    const QList<PlazaPortalAccount>& portals() const { return m_portals; }
    const QString& clientSearch() const { return m_clientSearch; }
    const std::optional<ProfileTarget>& profile() const { return m_profile; }
    const QSet<QString>& saving() const { return m_saving; }
    const QString& error() const { return m_error; }
    bool loading() const { return m_loading; }

    // Derived.
    QList<PlazaProductBoards::Column> columns() const;
    // Maintenance then onboarding tasks.
    QList<PlazaSupportTask> boardTasks() const;
    QList<PlazaProductBoards::ClientRow> clientRows() const;
    QList<PlazaProductBoards::ClientRow> shownClients() const;
    int headerCount() const;
    QList<PlazaSupportClient> profileSiblings() const;
    QString today() const;
    QList<PlazaPerson> users() const;
    std::optional<PlazaProductBoards::ClientRow> rowFor(const QString& key) const;
    std::optional<PlazaPortalAccount> portalFor(const PlazaSupportClient& client) const;

    void setClientSearch(const QString& text);
    void openProfile(const PlazaSupportTask& task);
    void openProfile(const PlazaProductBoards::ClientRow& row);
    void closeProfile();

    QCoro::Task<void> load();
    QCoro::Task<void> move(QString id, QString status);

    static void start(QCoro::Task<void> task);

signals:
    void changed();
    void profileChanged();

private:
    void handle(const std::exception_ptr& error);

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    quint64 m_generation = 0;
    bool m_allClients = false;
    std::optional<PlazaProductBoardPayload> m_payload;
    QList<PlazaSupportTask> m_tasks;
    std::optional<PlazaFulfillmentOverview> m_fulfillment;
    QList<PlazaPortalAccount> m_portals;
    QString m_clientSearch;
    std::optional<ProfileTarget> m_profile;
    QSet<QString> m_saving;
    QString m_error;
    bool m_loading = false;
};
