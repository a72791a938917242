// The HR page: the user's own time clock above the team list (GET /api/team/overview, which the
// service answers for the business owner only), and the time clock card itself.
#pragma once

#include "company/local_lists.h"
#include "records/session.h"

#include <QAbstractListModel>
#include <QTimeZone>
#include <QWidget>
#include <functional>
#include <memory>

class PlazaAPI;
class PlazaButton;
class PlazaClock;
class PlazaLabel;
class PlazaSectionHeader;
class QListView;
class QStackedWidget;
class QTimer;

// The time clock: one button to clock in and out, the time worked today and since when.
class PlazaTimeClockCard : public QWidget {
    Q_OBJECT
public:
    // `zone`: the user's time zone (the system's in the client).
    PlazaTimeClockCard(const QString& userID, PlazaClock* clock = nullptr, QTimeZone zone = QTimeZone::systemTimeZone(),
                       QWidget* parent = nullptr);

    const QString& key() const { return m_key; }
    QList<PlazaDailyPlan::Shift> shifts() const;
    void clockIn();
    void clockOut();
    // Redraws from the stored list and the clock's now.
    void refresh();
    QString workedText() const;
    QString statusText() const;
    PlazaButton* button() const { return m_button; }
    QTimer* timer() const { return m_timer; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QDateTime now() const;
    void save(const QList<PlazaDailyPlan::Shift>& shifts);

    QString m_key;
    PlazaClock* m_clock;
    QTimeZone m_zone;
    PlazaLabel* m_worked;
    PlazaLabel* m_status;
    PlazaButton* m_button;
    QTimer* m_timer;
};

// The team members of the HR list, painted rows.
class PlazaHRMembersModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setMembers(QList<PlazaTeamMember> members);
    const QList<PlazaTeamMember>& members() const { return m_members; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The role pill's text ("Owner", else each word capitalised) and whether it takes the info tone.
    static QString roleText(const PlazaTeamMember& m);
    static bool roleIsInfo(const PlazaTeamMember& m);

private:
    QList<PlazaTeamMember> m_members;
};

class PlazaHRPage : public QWidget {
    Q_OBJECT
public:
    PlazaHRPage(PlazaAPI& api, const QString& userID, std::function<void()> signedOut, PlazaClock* clock = nullptr,
                QWidget* parent = nullptr);
    ~PlazaHRPage() override;

    PlazaTimeClockCard* timeClock() const { return m_clock; }
    const PlazaHRMembersModel& members() const { return *m_members; }
    // "Loading", "Loaded" or "Refused" with the text shown.
    QString teamError() const { return m_teamError; }
    bool loaded() const { return m_loaded; }
    QString headerDetail() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void sync();

    PlazaAPI& m_api;
    std::function<void()> m_signedOut;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    quint64 m_generation = 0;
    PlazaTimeClockCard* m_clock;
    PlazaSectionHeader* m_header;
    QStackedWidget* m_stack;
    PlazaLabel* m_refused;
    QListView* m_list;
    PlazaHRMembersModel* m_members;
    bool m_loaded = false;
    QString m_teamError;
};
