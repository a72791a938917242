/*
 * Places flat CRM rows on pipeline boards and columns, and goes the other way from a drop on a
 * column to the change it asks for. A row's stage picks the board first; status, group,
 * temperature or next action date then pick the column within it. A wanted status label is matched
 * against the options of a record by name and then by stage. Column names are plain strings
 * repeated in columnNames, column and drop, so a renamed column has to change in all three or its
 * cards and drops are lost. The functions share nothing but constant tables.
 */
#include "crm/crm_boards.h"

#include "api/rir360.h"
#include "crm/crm_edit.h"

#include <QHash>
#include <algorithm>

namespace PlazaCRMBoards {

namespace {

// Both texts must already be lower case, since the words are and the test is case-sensitive. Words
// match anywhere in the text, so "reschedul" covers both "reschedule" and "rescheduled".
bool matches(const QString& status, const QString& group, std::initializer_list<const char*> words) {
    for (const char* w : words) {
        const QLatin1StringView word(w);
        if (status.contains(word) || group.contains(word)) return true;
    }
    return false;
}

// A missing text becomes an empty one, which contains none of the searched words, so callers need
// no separate test for it.
QString lower(const std::optional<QString>& text) { return text ? text->toLower() : QString(); }

}  // namespace

QString name(Board board) {
    switch (board) {
    case Board::leads: return QStringLiteral("Lead Generation");
    case Board::followUp: return QStringLiteral("Follow-up");
    case Board::appointment: return QStringLiteral("Appointment");
    case Board::deal: return QStringLiteral("Deal");
    }
    return {};
}

std::optional<Board> boardNamed(const QString& text) {
    for (const Board b : kBoards)
        if (name(b) == text) return b;
    return std::nullopt;
}

// The lists are static, so the returned reference stays valid. "Working" is a column of two
// boards, so a column name means something only together with its board.
const QStringList& columnNames(Board board) {
    static const QStringList leads{"Inbound", "In contact", "No contact", "Messaged"};
    static const QStringList followUp{"Week one", "Week two", "Week three", "Week four", "Long-term"};
    static const QStringList appointment{"Appointment", "Reschedule", "Working", "No show"};
    static const QStringList deal{"Worksheet sent", "Invoice sent", "Hot", "Working"};
    switch (board) {
    case Board::leads: return leads;
    case Board::followUp: return followUp;
    case Board::appointment: return appointment;
    case Board::deal: return deal;
    }
    return leads;
}

QString name(LeadSet set) {
    switch (set) {
    case LeadSet::inbound: return QStringLiteral("Inbound");
    case LeadSet::outbound: return QStringLiteral("Outbound");
    case LeadSet::other: return QStringLiteral("Other");
    }
    return {};
}

LeadSet leadSetNamed(const QString& text) {
    for (const LeadSet s : kLeadSets)
        if (name(s) == text) return s;
    return LeadSet::inbound;
}

// The case of the source is ignored. A missing source, a referral or an unknown value falls to the
// last set.
LeadSet leadSetOf(const std::optional<QString>& source) {
    const QString s = lower(source);
    if (s == QLatin1String("ppc") || s == QLatin1String("website") || s == QLatin1String("vendor")) return LeadSet::inbound;
    if (s == QLatin1String("cold")) return LeadSet::outbound;
    return LeadSet::other;
}

// Two stages share the leads board. Stages not named here, such as "won" and "lost", give none,
// which takes the row off the boards.
std::optional<Board> board(const PlazaRIR360Row& row) {
    const QString& s = row.stage;
    if (s == QLatin1String("leads") || s == QLatin1String("contacted")) return Board::leads;
    if (s == QLatin1String("follow_up")) return Board::followUp;
    if (s == QLatin1String("appointment")) return Board::appointment;
    if (s == QLatin1String("proposal")) return Board::deal;
    return std::nullopt;
}

QString column(const PlazaRIR360Row& row, const QDateTime& now) {
    const auto b = board(row);
    if (!b) return {};
    const QString s = lower(row.status);
    const QString g = lower(row.group);
    switch (*b) {
    case Board::leads:
        // The stage outranks the words: a row still in "leads" stays in Inbound even if its status
        // says "voicemail".
        if (row.stage == QLatin1String("leads")) return QStringLiteral("Inbound");
        // Tested before the message words, so a row with status "No answer" and group "Email"
        // lands in No contact.
        if (matches(s, g, {"no answer", "voicemail", "vm", "not connected", "no contact", "busy"}))
            return QStringLiteral("No contact");
        if (matches(s, g, {"text", "sms", "email", "facebook", "fb", "messaged", "dm"})) return QStringLiteral("Messaged");
        return QStringLiteral("In contact");
    case Board::followUp: {
        const auto d = daysUntil(row.next_action_at, now);
        // A missing or unreadable date and an overdue one (negative days) join the first week, so
        // such cards stay in view. The bounds are half-open: 6 days is week one, 7 is week two, 27
        // is week four and 28 is long-term.
        if (!d || *d < 7) return QStringLiteral("Week one");
        if (*d < 14) return QStringLiteral("Week two");
        if (*d < 21) return QStringLiteral("Week three");
        if (*d < 28) return QStringLiteral("Week four");
        return QStringLiteral("Long-term");
    }
    case Board::appointment:
        // The order decides when several words occur: a status "No show, rescheduled" stays in No
        // show.
        if (matches(s, g, {"no show", "no-show", "noshow"})) return QStringLiteral("No show");
        if (matches(s, g, {"reschedul"})) return QStringLiteral("Reschedule");
        if (matches(s, g, {"working"})) return QStringLiteral("Working");
        return QStringLiteral("Appointment");
    case Board::deal:
        // Status and group are looked at before temperature, so a hot row with an invoice noted
        // shows under Invoice sent, not under Hot.
        if (matches(s, g, {"worksheet"})) return QStringLiteral("Worksheet sent");
        if (matches(s, g, {"invoice"})) return QStringLiteral("Invoice sent");
        if (lower(row.temperature) == QLatin1String("hot")) return QStringLiteral("Hot");
        return QStringLiteral("Working");
    }
    return {};
}

QList<Column> columns(const QList<PlazaRIR360Row>& rows, Board b, const QDateTime& now) {
    const QStringList& names = columnNames(b);
    QList<Column> out;
    out.reserve(names.size());
    // Columns are made up front in name order. This keeps the empty ones and makes an index into
    // `names` valid for `out`.
    for (const QString& n : names) out.append(Column{n, {}});
    for (const PlazaRIR360Row& row : rows) {
        if (board(row) != b) continue;
        const QString c = column(row, now);
        const qsizetype i = names.indexOf(c);
        // A column name that is not in the board's list gives -1, and the row is then left out.
        if (i >= 0) out[i].rows.append(row);
    }
    return out;
}

// Counts calendar days, not spans of 24 hours: from late evening to early next morning is 1. Only
// the first ten characters are read, so a time or zone after the day has no effect. Past days give
// negative numbers.
std::optional<qint64> daysUntil(const std::optional<QString>& text, const QDateTime& now) {
    if (!text || text->size() < 10) return std::nullopt;
    const QString first = text->left(10);
    if (!plazaIsCalendarDay(first)) return std::nullopt;
    const QDate target = QDate::fromString(first, Qt::ISODate);
    return now.toLocalTime().date().daysTo(target);
}

// The change to local time comes before the date is taken, so an instant near midnight UTC can
// give the neighbouring day.
QString day(const QDateTime& instant) { return instant.toLocalTime().date().toString(Qt::ISODate); }

// The inverse of column(): "No answer" and "Email sent" contain words that lead back to No contact
// and Messaged. Worksheet sent and Invoice sent have no entry, so a drop there gives none.
std::optional<Drop> drop(Board board, const QString& column) {
    switch (board) {
    case Board::leads:
        if (column == QLatin1String("Inbound")) return StatusDrop{QStringLiteral("New lead")};
        if (column == QLatin1String("In contact")) return StatusDrop{QStringLiteral("Contacted")};
        if (column == QLatin1String("No contact")) return StatusDrop{QStringLiteral("No answer")};
        if (column == QLatin1String("Messaged")) return StatusDrop{QStringLiteral("Email sent")};
        break;
    case Board::followUp:
        // Each number of days falls in the range column() uses for that name; 35 is past the 28
        // where Long-term starts.
        if (column == QLatin1String("Week one")) return FollowUpDrop{0};
        if (column == QLatin1String("Week two")) return FollowUpDrop{7};
        if (column == QLatin1String("Week three")) return FollowUpDrop{14};
        if (column == QLatin1String("Week four")) return FollowUpDrop{21};
        if (column == QLatin1String("Long-term")) return FollowUpDrop{35};
        break;
    case Board::appointment:
        if (column == QLatin1String("Appointment")) return StatusDrop{QStringLiteral("Appointment set")};
        if (column == QLatin1String("Reschedule")) return ExactStatusDrop{QStringLiteral("Reschedule")};
        if (column == QLatin1String("Working")) return ExactStatusDrop{QStringLiteral("Working")};
        if (column == QLatin1String("No show")) return ExactStatusDrop{QStringLiteral("No show")};
        break;
    case Board::deal:
        if (column == QLatin1String("Hot")) return TemperatureDrop{QStringLiteral("hot")};
        // column() tests for "hot" alone, so "warm" brings a card back to Working unless its
        // status or group names a worksheet or an invoice.
        if (column == QLatin1String("Working")) return TemperatureDrop{QStringLiteral("warm")};
        break;
    }
    return std::nullopt;
}

// Keys must be lower case because the lookup lowers the label first. Labels such as "Reschedule"
// or "No show" have no stage here, so pickLabel can match them by name only.
std::optional<QString> labelStage(const QString& label) {
    static const QHash<QString, QString> table{
        {"new lead", "leads"},       {"contacted", "contacted"},         {"no answer", "contacted"},
        {"email sent", "contacted"}, {"follow up", "follow_up"},         {"appointment set", "appointment"},
        {"proposal", "proposal"},    {"not interested", "lost"},         {"won", "won"},
    };
    const auto it = table.constFind(label.toLower());
    if (it == table.constEnd()) return std::nullopt;
    return *it;
}

std::optional<QString> pickExactLabel(const QString& wanted, const QList<PlazaSalesRecordActions::Option>& options) {
    const QString w = wanted.toLower();
    // Returns the option's own spelling, not the wanted one.
    for (const auto& o : options)
        if (o.label.toLower() == w) return o.label;
    return std::nullopt;
}

std::optional<QString> pickLabel(const QString& wanted, const QList<PlazaSalesRecordActions::Option>& options) {
    if (auto exact = pickExactLabel(wanted, options)) return exact;
    const auto stage = labelStage(wanted);
    if (!stage) return std::nullopt;
    // Options without a stage are passed over and the first fitting one wins. If "Email sent" is
    // wanted but not offered, the first option whose stage is "contacted" is taken.
    for (const auto& o : options)
        if (o.stage && *o.stage == *stage) return o.label;
    return std::nullopt;
}

// Covers the whole leads board, so rows in stage "contacted" are included, unlike in sources().
QList<PlazaRIR360Row> rows(const QList<PlazaRIR360Row>& all, LeadSet set) {
    QList<PlazaRIR360Row> out;
    for (const PlazaRIR360Row& r : all)
        if (board(r) == Board::leads && leadSetOf(r.source) == set) out.append(r);
    return out;
}

QString sourceLabel(const std::optional<QString>& source) {
    static const QHash<QString, QString> table{{"ppc", "PPC"},           {"website", "Website"},
                                               {"vendor", "Lead vendor"}, {"cold", "Cold call"},
                                               {"referral", "Referral"}, {"other", "Other"}};
    // An unknown or missing source reads as "Other", so the label is never empty.
    return table.value(lower(source), QStringLiteral("Other"));
}

QList<SourceCount> sources(const QList<PlazaRIR360Row>& all) {
    // Pointers avoid copying the rows. They point into `all` and are used during this call only.
    QList<const PlazaRIR360Row*> rows;
    rows.reserve(all.size());
    for (const PlazaRIR360Row& r : all) rows.append(&r);
    return sources(rows);
}

QList<SourceCount> sources(const QList<const PlazaRIR360Row*>& all) {
    QList<SourceCount> out;
    for (const PlazaRIR360Row* r : all) {
        // Counts the stage "leads" alone; contacted rows on the same board are skipped.
        if (r->stage != QLatin1String("leads")) continue;
        const QString label = sourceLabel(r->source);
        // Groups by label, not by raw source, so missing, unknown and "other" sources add up in
        // one entry.
        auto it = std::find_if(out.begin(), out.end(), [&](const SourceCount& c) { return c.label == label; });
        if (it == out.end())
            out.append({label, 1});
        else
            ++it->count;
    }
    // Largest count first, ties by label: Website 3, PPC 3 and Cold call 5 become Cold call, PPC,
    // Website.
    std::stable_sort(out.begin(), out.end(), [](const SourceCount& a, const SourceCount& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.label < b.label;
    });
    return out;
}

std::optional<QString> truncationNote(bool truncated, qsizetype shown, bool searching) {
    if (!truncated) return std::nullopt;
    const QString n = QString::number(shown);
    if (searching) return QStringLiteral("Showing the first ") + n + QStringLiteral(" matches \u2014 refine the search to narrow it");
    return QStringLiteral("Showing the first ") + n + QStringLiteral(" \u2014 search to find more");
}

// The second text of each pair must be a label labelStage knows, or the move can match by name
// only. That is why the title "Lost" goes with "Not interested": "lost" is a stage there, not a
// label.
const QList<MoveTarget>& moveTargets(Board board) {
    static const QList<MoveTarget> leads{{"Move to Follow-up", "Follow up"}, {"Appointment set", "Appointment set"}};
    static const QList<MoveTarget> followUp{
        {"Appointment set", "Appointment set"}, {"Move to Deal board", "Proposal"}, {"Not interested", "Not interested"}};
    static const QList<MoveTarget> appointment{{"Move to Deal board", "Proposal"}, {"Move to Follow-up", "Follow up"}};
    static const QList<MoveTarget> deal{{"Won", "Won"}, {"Back to Follow-up", "Follow up"}, {"Lost", "Not interested"}};
    switch (board) {
    case Board::leads: return leads;
    case Board::followUp: return followUp;
    case Board::appointment: return appointment;
    case Board::deal: return deal;
    }
    return leads;
}

QString detailLine(const PlazaRIR360Row& row, Board board) {
    switch (board) {
    case Board::leads: {
        QStringList parts;
        const QString source = sourceLabel(row.source);
        if (!source.isEmpty()) parts.append(source);
        if (row.status && !row.status->isEmpty()) parts.append(*row.status);
        return parts.join(QStringLiteral(" \u00B7 "));
    }
    case Board::followUp:
        if (!row.next_action_at) return QStringLiteral("No follow-up date");
        return QStringLiteral("Follow up ") + row.next_action_at->left(10);
    case Board::appointment:
        if (row.next_action_at && !row.next_action_at->isEmpty()) return QStringLiteral("Next: ") + row.next_action_at->left(10);
        return row.status.value_or(QString());
    case Board::deal:
        // A value of 0 is still a value and shows as "$0"; the status appears only when there is
        // none. Cents are rounded away, so 1234.6 shows as "$1235".
        if (row.value) return QLatin1Char('$') + PlazaCRMEdit::fixed(*row.value, 0);
        return row.status.value_or(QString());
    }
    return {};
}

}  // namespace PlazaCRMBoards
