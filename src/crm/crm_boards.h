// PlazaCRMBoards: the fixed rules that turn the flat CRM list into the four pipeline boards and
// their columns, say what a card dropped on a column changes, and match a wanted status label
// against a board record's status options. Pure functions; the follow-up weeks follow the
// local calendar and time zone of `now`.
#pragma once

#include "records/rir360.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace PlazaCRMBoards {

enum class Board { leads, followUp, appointment, deal };
inline constexpr Board kBoards[] = {Board::leads, Board::followUp, Board::appointment, Board::deal};
// "Lead Generation", "Follow-up", "Appointment", "Deal": the display name and section name.
QString name(Board board);
std::optional<Board> boardNamed(const QString& name);
// The board's column names, left to right.
const QStringList& columnNames(Board board);

enum class LeadSet { inbound, outbound, other };
inline constexpr LeadSet kLeadSets[] = {LeadSet::inbound, LeadSet::outbound, LeadSet::other};
QString name(LeadSet set);  // "Inbound", "Outbound", "Other"
// A stored name; anything else reads as inbound.
LeadSet leadSetNamed(const QString& name);
// The lead set of a row's source.
LeadSet leadSetOf(const std::optional<QString>& source);

// What a drop on a column asks for.
struct StatusDrop {
    QString label;
    bool operator==(const StatusDrop&) const = default;
};
struct ExactStatusDrop {
    QString label;
    bool operator==(const ExactStatusDrop&) const = default;
};
struct FollowUpDrop {
    int days = 0;
    bool operator==(const FollowUpDrop&) const = default;
};
struct TemperatureDrop {
    QString value;
    bool operator==(const TemperatureDrop&) const = default;
};
using Drop = std::variant<StatusDrop, ExactStatusDrop, FollowUpDrop, TemperatureDrop>;

struct Column {
    QString name;
    QList<PlazaRIR360Row> rows;
};
struct SourceCount {
    QString label;
    qsizetype count = 0;
    bool operator==(const SourceCount&) const = default;
};

std::optional<Board> board(const PlazaRIR360Row& row);
// The row's column on its board; "" when it is on no board.
QString column(const PlazaRIR360Row& row, const QDateTime& now);
// The board's columns with their rows in input order, empty columns included.
QList<Column> columns(const QList<PlazaRIR360Row>& rows, Board board, const QDateTime& now);
// Whole days from today to the day that starts the text ("YYYY-MM-DD..."), or none.
std::optional<qint64> daysUntil(const std::optional<QString>& day, const QDateTime& now);
// The local day of an instant, "YYYY-MM-DD".
QString day(const QDateTime& instant);
std::optional<Drop> drop(Board board, const QString& column);
// The label of the option that a wanted status matches: by name ignoring case, else by the
// stage the wanted label means.
std::optional<QString> pickLabel(const QString& wanted, const QList<PlazaSalesRecordActions::Option>& options);
// The option whose label equals the wanted one ignoring case, and no other.
std::optional<QString> pickExactLabel(const QString& wanted, const QList<PlazaSalesRecordActions::Option>& options);
// The stage a status label means (lower-cased lookup), or none.
std::optional<QString> labelStage(const QString& label);
QList<PlazaRIR360Row> rows(const QList<PlazaRIR360Row>& rows, LeadSet set);
QString sourceLabel(const std::optional<QString>& source);
QList<SourceCount> sources(const QList<PlazaRIR360Row>& rows);
QList<SourceCount> sources(const QList<const PlazaRIR360Row*>& rows);
std::optional<QString> truncationNote(bool truncated, qsizetype shown, bool searching);

// The "Move to" entries of a card on this board: menu title and status label.
struct MoveTarget {
    QString title;
    QString label;
};
const QList<MoveTarget>& moveTargets(Board board);
// The card's one line of board-specific detail ("" for none).
QString detailLine(const PlazaRIR360Row& row, Board board);

}  // namespace PlazaCRMBoards
