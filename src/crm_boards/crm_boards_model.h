// PlazaCRMBoardsModel: the state of the CRM boards page (the loaded list, search, lead set,
// banner, moves under way, the column under a drag), its derived lists (searched, filtered,
// the current board's columns, counts and chips) and its operations: loading the list and
// carrying out drops and "Move to" choices through the CRM operations. No widgets.
//
// Loads carry a generation: only the newest load started applies its reply, so a slow older
// load never overwrites a newer search. Moves run side by side; `moving` holds every record
// whose change is under way. A change the service refused reloads the list and keeps its
// message in the banner; one whose answer was lost (it may have been saved) is held, and the
// reload reads its record to tell whether it happened.
#pragma once

#include "api/write_holds.h"
#include "crm/crm_boards.h"
#include "records/rir360.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QCoroTask>
#include <functional>
#include <optional>

class PlazaAPI;

class PlazaCRMBoardsModel : public QObject {
    Q_OBJECT
public:
    using OpenRecord = std::function<void(const PlazaRIR360Row& row, const QList<PlazaRIR360Row>& siblings)>;
    using Clock = std::function<QDateTime()>;
    using Board = PlazaCRMBoards::Board;
    using LeadSet = PlazaCRMBoards::LeadSet;

    // Preference that keeps the Lead Generation board's lead set.
    static constexpr const char* leadSetKey = "crm.leadSet";
    // Cards shown per column (and siblings handed to the record sheet).
    static constexpr int columnLimit = 200;

    PlazaCRMBoardsModel(PlazaAPI& api, OpenRecord openRecord, std::function<void()> signedOut,
                        QObject* parent = nullptr);

    // ---- page state
    const QList<PlazaRIR360Row>& rows() const { return m_rows; }
    bool loaded() const { return m_loaded; }
    // The first load failed and no list was ever shown: the page has only that failure to show.
    bool failedFirstLoad() const { return m_loaded && !m_listed && !m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    // What a read found of a change whose answer was lost ("Acme: The stage was changed to …").
    const QString& notice() const { return m_notice; }
    void dismissNotice() { setNotice({}); }
    const QString& query() const { return m_query; }
    bool truncated() const { return m_truncated; }
    const QString& serverQuery() const { return m_serverQuery; }
    const QSet<QString>& moving() const { return m_moving; }
    bool isMoving(const QString& id) const { return m_moving.contains(id); }
    const std::optional<QString>& target() const { return m_target; }
    LeadSet leadSet() const { return m_leadSet; }
    const std::optional<QString>& section() const { return m_section; }
    // The board the section names; Lead Generation when it names none.
    Board board() const { return m_board; }

    void setSection(const std::optional<QString>& section);
    // The search field's text: filters locally; clearing it after a searched load loads once.
    void setQuery(const QString& text);
    // Return in the search field, Refresh and "Try again": a load.
    void submitQuery() { startLoad(); }
    void refresh() { startLoad(); }
    void setLeadSet(LeadSet set);
    // A drag entered (true) or left (false) a column.
    void setDragOver(const QString& column, bool over);

    // ---- derived lists
    // A column of the current board. Its rows point into rows(): they stay valid until the
    // next load replaces the list (copy a row to keep it longer).
    struct Column {
        QString name;
        QList<const PlazaRIR360Row*> rows;
    };
    // The rows the search keeps, and of those the ones the board shows (its lead set on Lead
    // Generation), in the service's order.
    QList<PlazaRIR360Row> searched() const { return rowsAt(m_searched); }
    QList<PlazaRIR360Row> filtered() const { return rowsAt(m_filtered); }
    const QList<Column>& columns() const { return m_columns; }
    // Rows of `filtered` on the current board; none before the first load has finished.
    std::optional<qsizetype> count() const;
    // Rows of `searched` per lead set (the lead-set menu's counts).
    qsizetype leadSetCount(LeadSet set) const;
    const QList<PlazaCRMBoards::SourceCount>& sourceChips() const { return m_sources; }
    std::optional<QString> truncationNote() const;
    // The header of a column ("New" for "Inbound" while the lead set is not Inbound).
    QString columnTitle(const QString& column) const;
    bool acceptsDrops(const QString& column) const { return PlazaCRMBoards::drop(m_board, column).has_value(); }

    // ---- operations
    // Loads the list (view "all", sort "recent", the trimmed query). Never throws.
    QCoro::Task<void> load();
    // Carries a drop out; never throws.
    QCoro::Task<void> apply(PlazaCRMBoards::Drop drop, PlazaRIR360Row row);
    // Changes the client's board status to the option the label picks; never throws.
    QCoro::Task<void> move(PlazaRIR360Row row, QString label, bool exact);
    // Updates CRM fields of the client; never throws.
    QCoro::Task<void> update(PlazaRIR360Row row, QJsonObject fields);

    // Shows a list reply as the last successful load's (what load() does with its reply; also
    // the benchmark's way in). Clears the banner unless `keepError`.
    void showList(PlazaRIR360ClientList list, const QString& serverQuery, bool keepError = false);

    // A column's drop target: accepts (and starts the change) when the column takes drops and
    // the first text is the id of a loaded row.
    bool dropOnColumn(const QString& column, const QStringList& texts);
    // The card's "Move to" choice (a non-exact move), started and not awaited.
    void moveFromMenu(const PlazaRIR360Row& row, const QString& label);
    // Opens the row's record with its column's first 200 rows as siblings.
    void openRow(const PlazaRIR360Row& row);

    // Tests: the current instant (follow-up weeks and drop days).
    void setClock(Clock clock) { m_now = std::move(clock); }
    QDateTime now() const { return m_now(); }

signals:
    // Any state or derived list changed.
    void changed();
    // Only `moving` or `target` changed (the cards and column highlights redraw).
    void movingChanged();
    void targetChanged();

private:
    // What the rules say of a row, worked out once per load (and again when the day turns, for
    // the follow-up weeks), so searching, switching boards and lead sets only filter.
    struct RowKey {
        std::optional<Board> board;
        qint8 column = -1;  // index into the board's column names
        LeadSet leadSet = LeadSet::other;
    };
    QList<PlazaRIR360Row> rowsAt(const QList<qsizetype>& indexes) const;
    void computeKeys(const QDateTime& now);

    void startLoad(bool keepError = false);
    QCoro::Task<void> loadList(bool keepError);
    void recompute();
    void setError(const QString& text);
    void setNotice(const QString& text);
    void setMoving(const QString& id, bool on);
    // After a change failed: the signed-out handler, a dropped cancellation, or the banner
    // (and a reload when the service answered, so the board shows where things stand). An
    // unclear change is held (crm/crm_writes.h, the key the client record uses too) until a read
    // of its record tells whether it happened.
    QCoro::Task<void> changeFailed(std::exception_ptr error, PlazaRIR360Row row, PlazaWriteFlight::Landing landing,
                                   PlazaWrite write);
    // Reads by id the records of this page's changes still held, and says what each read found.
    QCoro::Task<void> readHeld();

    PlazaAPI& m_api;
    OpenRecord m_openRecord;
    std::function<void()> m_signedOut;
    Clock m_now;

    QList<PlazaRIR360Row> m_rows;
    bool m_loaded = false;
    bool m_listed = false;  // a list was shown once
    QString m_error;
    QString m_notice;
    QSet<QString> m_unclear;  // clients whose change this page sent may have happened
    QString m_query;
    bool m_truncated = false;
    QString m_serverQuery;
    QSet<QString> m_moving;
    std::optional<QString> m_target;
    LeadSet m_leadSet = LeadSet::inbound;
    std::optional<QString> m_section;
    Board m_board = Board::leads;
    quint64 m_loadGeneration = 0;

    QList<RowKey> m_keys;
    QDate m_keysDay;
    QList<qsizetype> m_searched;
    QList<qsizetype> m_filtered;
    QList<Column> m_columns;
    QList<PlazaCRMBoards::SourceCount> m_sources;
    qsizetype m_boardCount = 0;
    qsizetype m_leadSetCounts[3] = {0, 0, 0};
};
