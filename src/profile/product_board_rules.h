// The rules of the product boards: columns and their labels, due labels, assignee names, the
// cards of a column, the onboarding and maintenance split, the joined client rows, the client
// search, a saved task in place of the old one and the tone of a disposition. Pure functions.
#pragma once

#include "customer_record/product_board_row.h"
#include "design/tones.h"
#include "records/people.h"
#include "records/portals.h"
#include "records/product_boards.h"

#include <QList>
#include <QString>
#include <optional>

namespace PlazaProductBoards {

struct Column {
    QString status;
    QString label;
    bool operator==(const Column&) const = default;
    const QString& listID() const { return status; }
};

struct Due {
    QString label;
    bool late = false;
    bool operator==(const Due&) const = default;
};

struct Split {
    QList<PlazaSupportTask> onboarding;
    QList<PlazaSupportTask> maintenance;
};

// The most recent Done cards a column shows.
inline constexpr int kDoneCap = 20;

// One column per status (the default four when there is none), titled from the label table.
QList<Column> columns(const QList<QString>& statuses);
// "Today", "Tomorrow", "Mar 5" (with ", <year>" outside today's year) or the date unchanged;
// none without a due date. Late: not Done and due before today.
std::optional<Due> due(const PlazaSupportTask& task, const QString& today);
QList<QString> assigneeNames(const PlazaSupportTask& task, const QList<PlazaPerson>& users);
// A column's cards: Done the 20 latest updated; others by due day (undated last), then title.
QList<PlazaSupportTask> cards(const QList<PlazaSupportTask>& tasks, const QString& status);
Split split(const QList<PlazaSupportTask>& tasks, const QHash<QString, PlazaProductTaskMeta>& meta);
QList<ClientRow> clientRows(const QList<PlazaSupportClient>& clients, const QList<PlazaSupportTask>& tasks,
                            const std::optional<PlazaFulfillmentOverview>& fulfillment,
                            const QList<PlazaPortalAccount>& portals, const QString& today);
QList<ClientRow> filterClients(const QList<ClientRow>& rows, const QString& query);
QList<PlazaSupportTask> replacing(const PlazaSupportTask& saved, const QList<PlazaSupportTask>& tasks);
// The columns of an adaptive grid: as many of at least `minimum` wide, `gap` apart, as fit the
// width; never fewer than one.
int gridColumns(int width, int minimum, int gap);
// The width of each of `count` board columns in a board `width` wide: the width less the 24-point
// margins and the 12-point gaps, shared, kept between 220 and 360 (220 without columns).
int columnWidth(int width, int count);
// The badge tone of a disposition, from its words, first match: a word starting "onboard" info;
// "cancel", "churn" or "stuck" destructive; "paus" or "hold" warning; the words active, live or
// done success; else neutral. The success words match whole, so "Inactive" is no success.
PlazaTone dispositionTone(const QString& disposition);

}  // namespace PlazaProductBoards
