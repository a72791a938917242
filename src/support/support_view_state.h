// The working state of the support board's Work tab: one plain query record (search text, five
// filter sets, a due filter, layout, grouping, sort and three switches), its option tables, the
// configuration object of a saved view, its stored JSON form, what differs between two states,
// the filter count and the filter chips. Pure values; nothing here fails.
#pragma once

#include "records/support.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// One row of an option table: the id the state holds and the label a picker shows.
struct PlazaSupportOption {
    QString id;
    QString label;
};

// One chip of an active filter: which filter, the value it stands for, the text shown.
struct PlazaSupportFilterChip {
    QString key;  // "status", "clients", "assignees", "priority", "tags", "due" or "me"
    QString value;
    QString label;
    QString identity() const { return key + u':' + value; }
    bool operator==(const PlazaSupportFilterChip&) const = default;
};

struct PlazaSupportViewState {
    QString query;
    QSet<QString> statuses;
    QSet<QString> assignees;  // "none" stands for tasks without an assignee
    QSet<QString> clients;
    QSet<QString> priorities;
    QSet<QString> tags;
    QString due;  // empty, "late", "today", "week" or "none"
    QString layout = QStringLiteral("list");
    QString group = QStringLiteral("status");
    QString sort = QStringLiteral("due");
    bool showDone = false;
    bool showSubtasks = false;
    bool onlyMe = false;

    bool operator==(const PlazaSupportViewState&) const = default;

    // The default state: everything empty, list grouped by status, sorted by due date.
    static PlazaSupportViewState base() { return {}; }

    static const QList<PlazaSupportOption>& layouts();
    static const QList<PlazaSupportOption>& groups();
    static const QList<PlazaSupportOption>& sorts();
    static const QList<PlazaSupportOption>& dueFilters();
    // The label of `id` in `table`; the id itself when the table has no such row.
    static QString labelOf(const QList<PlazaSupportOption>& table, const QString& id);

    // A saved view's configuration: missing values, and a due filter, layout, grouping or sort
    // the tables do not know, take those of base().
    static PlazaSupportViewState fromConfig(const std::optional<PlazaSupportViewConfig>& config);
    // The configuration object a saved view is stored with (sets as sorted arrays).
    QJsonObject payload() const;

    // The form kept in the local preferences: an object of exactly the thirteen field names.
    QJsonObject storedJSON() const;
    QByteArray encoded() const;
    // Every one of the thirteen keys with its kind, or nothing; other keys are ignored.
    static std::optional<PlazaSupportViewState> decodeStored(const QJsonObject& object);
    static std::optional<PlazaSupportViewState> decodeStored(const QByteArray& json);

    // The names of the parts that differ from `from`, in a fixed order: "search", "filters",
    // "layout", "grouping", "sort", "completed tasks", "subtasks".
    QStringList changes(const PlazaSupportViewState& from) const;
    // Members of the five sets, plus one for a due filter and one for "Assigned to me".
    int filterCount() const;
    // A filter, or a search text that is not blank.
    bool hasFilters() const;

    // Removes one chip's filter (a value from its set, the due filter, or "Assigned to me").
    void removeChip(const PlazaSupportFilterChip& chip);
    // Empties the five sets, the due filter and "Assigned to me"; the rest stays.
    void clearFilters();
    // The set a filter sheet toggle edits: "statuses", "assignees", "clients", "priorities" or
    // "tags"; null for any other name.
    QSet<QString>* set(const QString& field);
};

namespace PlazaSupportFilterChips {
// The chips of the state's active filters, in their fixed order (each set's values in
// code-point order), labelled from the board; `meID` gives "Me".
QList<PlazaSupportFilterChip> of(const PlazaSupportViewState& state, const PlazaSupportBoard& board,
                                 const QString& meID);
}  // namespace PlazaSupportFilterChips

// Whitespace and line breaks trimmed from both ends (QString::trimmed), the one trim of the
// board's forms: a text of line breaks alone is empty.
inline QString plazaSupportTrimmed(const QString& text) { return text.trimmed(); }
