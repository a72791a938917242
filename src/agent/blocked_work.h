// The reviewer's section of blocked agent work: the requests the service holds until the
// designated administrator writes a decision and the prior actions checked, and resumes
// them. Only the reviewer sees it, and only the reviewer's session reads the list (every
// 10 seconds, shared by the panel and the page).
#pragma once

#include "records/agent.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

class PlazaAPI;
class PlazaAgentFeeds;
struct PlazaWriteReading;

class PlazaBlockedWorkModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kTextLimit = 4000;

    // `reviews` tells whether the signed-in account is the reviewer; it is asked again
    // whenever the session changes.
    PlazaBlockedWorkModel(PlazaAPI& api, std::function<bool()> reviews, QObject* parent = nullptr);
    // The section of the agent views: the reviewer rule of the API client's session, and
    // `signedOut` run when a read or a resume finds the session gone.
    static PlazaBlockedWorkModel* forSignedInAccount(PlazaAPI& api, std::function<void()> signedOut, QObject* parent);
    ~PlazaBlockedWorkModel() override;

    // The section is placed in its host (reads run while the account reviews).
    void setActive(bool on);
    bool reviewer() const { return m_reviewer; }

    const QList<PlazaBlockedAgentRequest>& blocked() const { return m_blocked; }
    const QString& error() const { return m_error; }
    const QString& resuming() const { return m_resuming; }
    bool expanded() const { return m_expanded; }
    void setExpanded(bool on);
    // Shown only for the reviewer, and only with something to show.
    bool visible() const { return m_reviewer && (!m_blocked.isEmpty() || !m_error.isEmpty()); }
    // "Team work needing your review (N)".
    QString title() const;
    // "Tobias Lindqvist · CRM"; "Teammate · Chat" without requester or page.
    static QString heading(const PlazaBlockedAgentRequest& request);

    QString decision(const QString& id) const { return m_decisions.value(id); }
    QString check(const QString& id) const { return m_checks.value(id); }
    // Both keep at most the first 4000 characters.
    void setDecision(const QString& id, const QString& text);
    void setCheck(const QString& id, const QString& text);
    bool resumable(const QString& id) const;
    QCoro::Task<void> resume(QString id);
    // The hold on a resume whose answer was lost ("agent.resume/<id>").
    static QString resumeHold(const QString& id);

signals:
    void changed();
    void signedOut();

private:
    void update();
    void takeFeed();
    // What a read of the blocked list told about a resume held: one no longer listed was
    // resumed (it leaves with what was typed for it), one still listed was not.
    void applyReading(const PlazaWriteReading& reading);
    // A read of the blocked list now (after a resume whose answer was lost).
    void readBlocked();

    PlazaAPI& m_api;
    PlazaAgentFeeds& m_feeds;
    std::function<bool()> m_reviews;
    bool m_active = false;
    bool m_reviewer = false;
    QList<PlazaBlockedAgentRequest> m_blocked;
    QHash<QString, QString> m_decisions;
    QHash<QString, QString> m_checks;
    QString m_resuming;
    QString m_error;
    bool m_expanded = false;
    std::shared_ptr<void> m_demand;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
