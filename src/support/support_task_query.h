// The rules by which the support board's Work tab turns the board's tasks and the working state
// into rows, groups and the Me layout's sections, and the board's day arithmetic. Pure; nothing
// here fails.
//
// The order of rows is a strict weak order: the sort's own keys, then the title in the locale's
// standard order (numbers by value, case ignored), then the id in plain text order.
//
// PlazaSupportTaskIndex does the expensive part once per task list (collation keys, search texts
// and the order of every task under each sort), so a keystroke in the search field only filters.
#pragma once

#include "support/support_view_state.h"

#include <QCollator>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace PlazaSupportTaskQuery {

// One group of rows: `id` is the grouping kind, ":" and the group's key.
struct Group {
    QString id;
    QString label;
    QList<PlazaSupportTask> rows;
    bool operator==(const Group&) const = default;
};
// The same with rows as indexes into the task list.
struct IndexGroup {
    QString id;
    QString label;
    QList<int> rows;
};

// `day` ("YYYY-MM-DD", its three numbers read leniently: a day past the month's end carries
// over) moved by `days` in the Gregorian calendar, written "%04d-%02d-%02d"; a text without
// exactly three numbers, or one that makes no date, comes back unchanged.
QString addDays(const QString& day, qint64 days);

// "Urgent" 0, "High" 1, "Normal" 2, "Low" 3; anything else 2.
int priorityRank(const QString& priority);

// The due bucket of a task: "none", "today", "late", "tomorrow", "week" or "later". A Done task
// due before today goes in "later", so every row lands in a bucket.
QString dueBucket(const PlazaSupportTask& task, const QString& today, const QString& tomorrow, const QString& week);

// Whether the working state lets the task through.
bool matches(const PlazaSupportTask& task, const PlazaSupportViewState& state, const QString& today,
             const QString& meID);

}  // namespace PlazaSupportTaskQuery

class PlazaSupportTaskIndex {
public:
    // `locale` orders titles and labels (tests pass a fixed one).
    explicit PlazaSupportTaskIndex(QList<PlazaSupportTask> tasks, const QLocale& locale = QLocale());
    ~PlazaSupportTaskIndex();
    PlazaSupportTaskIndex(const PlazaSupportTaskIndex&) = delete;
    PlazaSupportTaskIndex& operator=(const PlazaSupportTaskIndex&) = delete;

    const QList<PlazaSupportTask>& tasks() const { return m_tasks; }
    const PlazaSupportTask& at(int i) const { return m_tasks.at(i); }
    int size() const { return int(m_tasks.size()); }
    // The first task of an id, or -1.
    int indexOf(const QString& id) const;
    const QCollator& collator() const { return m_collator; }

    // Every task in the order of a sort id (unknown ids sort by due date); made on first use.
    const QList<int>& order(const QString& sort) const;

    // The rows the state lets through, in the state's sort order.
    QList<int> visible(const PlazaSupportViewState& state, const QString& today, const QString& meID) const;
    // The groups of the list layout for the state's grouping; only groups with rows.
    QList<PlazaSupportTaskQuery::IndexGroup> groups(const QList<int>& rows, const QString& group,
                                                    const PlazaSupportBoard& board, const QString& today,
                                                    const QString& meID) const;
    // The Me layout's sections over all tasks.
    QList<PlazaSupportTaskQuery::IndexGroup> meSections(const QString& today, const QString& meID,
                                                        bool canApprove) const;

private:
    int compareTitles(int a, int b) const;
    // Makes the collation keys of these tasks' titles that are not made yet.
    void makeTitleKeys(const std::vector<int>& tasks) const;
    const QString& searchText(int i) const;
    QList<PlazaSupportTask> m_tasks;
    QCollator m_collator;
    // Made on first use: the first index of each id, and the search texts (title, description
    // and client).
    mutable QHash<QString, int> m_byID;
    mutable QList<QString> m_search;
    struct Orders;
    std::unique_ptr<Orders> m_orders;
};

namespace PlazaSupportTaskQuery {
// The same rules over plain lists (each call builds an index).
QList<PlazaSupportTask> visible(const QList<PlazaSupportTask>& tasks, const PlazaSupportViewState& state,
                                const QString& today, const QString& meID, const QLocale& locale = QLocale());
QList<PlazaSupportTask> sorted(const QList<PlazaSupportTask>& tasks, const QString& sort,
                               const QLocale& locale = QLocale());
QList<Group> groups(const QList<PlazaSupportTask>& rows, const QString& group, const PlazaSupportBoard& board,
                    const QString& today, const QString& meID, const QLocale& locale = QLocale());
QList<Group> meSections(const QList<PlazaSupportTask>& tasks, const QString& today, const QString& meID,
                        bool canApprove, const QLocale& locale = QLocale());
}  // namespace PlazaSupportTaskQuery
