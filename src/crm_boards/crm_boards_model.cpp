/*
 * Keeps the loaded client rows, derives from them what the boards page shows, sends card moves to
 * the service and reads back the result. Searching and switching section or lead set end in
 * recompute(), which filters the rows by index and emits changed(). A drop or menu choice becomes
 * move() or update(), which claims a write flight, sends the change and reloads the list. The
 * coroutines test a QPointer after a wait before touching members, because the page may close
 * while a request runs. After a successful load, readHeld() looks up changes whose outcome is
 * still unknown.
 */
#include "crm_boards/crm_boards_model.h"

#include "api/errors.h"
#include "api/plaza_api.h"
#include "api/rir360.h"
#include "api/write_holds.h"
#include "api/write_seen.h"
#include "crm/crm_writes.h"

#include <QPointer>
#include <QSet>
#include <QSettings>

namespace {

// Spaces and tabs at either end (line breaks stay).
QString trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

bool contains(const std::optional<QString>& field, const QString& q) {
    return field && field->contains(q, Qt::CaseInsensitive);
}

// A read that the service answered "not found".
bool isGone(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const PlazaAPIError& api) {
        return api.kind() == PlazaAPIError::Kind::server && (api.status() == 404 || api.status() == 410);
    } catch (...) {
    }
    return false;
}

// The service answered with a refusal and its message: the board may be stale.
bool isRefusal(const std::exception_ptr& error) { return PlazaAPIError::kindOf(error) == PlazaAPIError::Kind::server; }

}  // namespace

PlazaCRMBoardsModel::PlazaCRMBoardsModel(PlazaAPI& api, OpenRecord openRecord, std::function<void()> signedOut,
                                         QObject* parent)
    : QObject(parent),
      m_api(api),
      m_openRecord(std::move(openRecord)),
      m_signedOut(std::move(signedOut)),
      m_now([] { return QDateTime::currentDateTime(); }) {
    // Assigned directly, as setLeadSet() would write the preference back. The recompute() that
    // follows runs on an empty list and still creates the board's empty columns, so the page has
    // columns before any load.
    m_leadSet = PlazaCRMBoards::leadSetNamed(QSettings().value(QLatin1String(leadSetKey)).toString());
    recompute();
}

void PlazaCRMBoardsModel::setSection(const std::optional<QString>& section) {
    if (section == m_section) return;
    m_section = section;
    m_board = PlazaCRMBoards::boardNamed(section.value_or(QString())).value_or(Board::leads);
    m_target.reset();
    recompute();
}

void PlazaCRMBoardsModel::setQuery(const QString& text) {
    if (text == m_query) return;
    m_query = text;
    recompute();
    // Clearing a searched list brings the full list back, once.
    if (trimSpacesAndTabs(text).isEmpty() && !m_serverQuery.isEmpty()) startLoad();
}

void PlazaCRMBoardsModel::setLeadSet(LeadSet set) {
    QSettings().setValue(QLatin1String(leadSetKey), PlazaCRMBoards::name(set));
    if (set == m_leadSet) return;
    m_leadSet = set;
    recompute();
}

void PlazaCRMBoardsModel::setDragOver(const QString& column, bool over) {
    if (over) {
        if (m_target == column) return;
        m_target = column;
    } else {
        if (m_target != column) return;  // another column took the drag meanwhile
        m_target.reset();
    }
    emit targetChanged();
}

std::optional<qsizetype> PlazaCRMBoardsModel::count() const {
    // A failed load counts as loaded too, so the result is then the count of the rows already
    // held, zero if there are none.
    if (!m_loaded) return std::nullopt;
    return m_boardCount;
}

qsizetype PlazaCRMBoardsModel::leadSetCount(LeadSet set) const { return m_leadSetCounts[int(set)]; }

std::optional<QString> PlazaCRMBoardsModel::truncationNote() const {
    return PlazaCRMBoards::truncationNote(m_truncated, m_rows.size(), !m_serverQuery.isEmpty());
}

QString PlazaCRMBoardsModel::columnTitle(const QString& column) const {
    if (m_board == Board::leads && m_leadSet != LeadSet::inbound && column == QLatin1String("Inbound"))
        return QStringLiteral("New");
    return column;
}

QList<PlazaRIR360Row> PlazaCRMBoardsModel::rowsAt(const QList<qsizetype>& indexes) const {
    QList<PlazaRIR360Row> out;
    out.reserve(indexes.size());
    for (const qsizetype i : indexes) out.append(m_rows.at(i));
    return out;
}

void PlazaCRMBoardsModel::computeKeys(const QDateTime& now) {
    m_keys.resize(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const PlazaRIR360Row& r = m_rows.at(i);
        RowKey& k = m_keys[i];
        k.board = PlazaCRMBoards::board(r);
        // indexOf() gives -1 when the rules name a column the board does not list. Such a row
        // still counts for its board but is placed in no column.
        k.column = k.board ? qint8(PlazaCRMBoards::columnNames(*k.board).indexOf(PlazaCRMBoards::column(r, now))) : qint8(-1);
        k.leadSet = PlazaCRMBoards::leadSetOf(r.source);
    }
    m_keysDay = now.toLocalTime().date();
}

void PlazaCRMBoardsModel::recompute() {
    const QDateTime now = m_now();
    // The follow-up weeks count from today: a new day sorts the rows again.
    if (m_keys.size() != m_rows.size() || now.toLocalTime().date() != m_keysDay) computeKeys(now);

    const QString q = trimSpacesAndTabs(m_query).toLower();
    m_searched.clear();
    m_searched.reserve(m_rows.size());
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const PlazaRIR360Row& r = m_rows.at(i);
        if (q.isEmpty() || r.name.contains(q, Qt::CaseInsensitive) || contains(r.contact, q) || contains(r.phone, q) ||
            contains(r.city, q))
            m_searched.append(i);
    }
    // These counts follow the search but not the chosen board or lead set, so the menu can show
    // what another set would hold.
    for (const LeadSet s : PlazaCRMBoards::kLeadSets) m_leadSetCounts[int(s)] = 0;
    for (const qsizetype i : std::as_const(m_searched))
        if (m_keys.at(i).board == Board::leads) ++m_leadSetCounts[int(m_keys.at(i).leadSet)];

    // The board's rows: on Lead Generation only those of the lead set.
    m_filtered.clear();
    for (const qsizetype i : std::as_const(m_searched)) {
        const RowKey& k = m_keys.at(i);
        // Other boards keep all searched rows here; the test of k.board further down picks their
        // cards. With 10 searched rows, 6 of them on the leads board and 4 of those inbound, the
        // inbound view keeps 4, while another board keeps 10 and counts its own.
        if (m_board != Board::leads || (k.board == Board::leads && k.leadSet == m_leadSet)) m_filtered.append(i);
    }
    const QStringList& names = PlazaCRMBoards::columnNames(m_board);
    m_columns.clear();
    // Each name gets a column even without cards, so a position in m_columns equals the index
    // stored in RowKey::column.
    for (const QString& n : names) m_columns.append(Column{n, {}});
    m_boardCount = 0;
    QList<const PlazaRIR360Row*> leads;
    for (const qsizetype i : std::as_const(m_filtered)) {
        const RowKey& k = m_keys.at(i);
        // Taken before the board test, so on boards other than Lead Generation the source chips
        // still cover every searched row in the leads stage.
        if (m_rows.at(i).stage == QLatin1String("leads")) leads.append(&m_rows.at(i));
        if (k.board != m_board) continue;
        ++m_boardCount;
        // Points into m_rows, which must not be changed or reallocated until m_columns is cleared
        // or rebuilt.
        if (k.column >= 0) m_columns[k.column].rows.append(&m_rows.at(i));
    }
    m_sources = PlazaCRMBoards::sources(leads);
    emit changed();
}

void PlazaCRMBoardsModel::setError(const QString& text) {
    if (text == m_error) return;
    m_error = text;
    emit changed();
}

void PlazaCRMBoardsModel::setMoving(const QString& id, bool on) {
    const bool had = m_moving.contains(id);
    if (on == had) return;
    if (on)
        m_moving.insert(id);
    else
        m_moving.remove(id);
    emit movingChanged();
}

void PlazaCRMBoardsModel::startLoad(bool keepError) {
    // Never awaited: loadList() catches everything itself.
    loadList(keepError);
}

QCoro::Task<void> PlazaCRMBoardsModel::load() { co_await loadList(false); }

QCoro::Task<void> PlazaCRMBoardsModel::loadList(bool keepError) {
    QPointer<PlazaCRMBoardsModel> self(this);
    // Taken before the wait and compared after it. If load 1 is still waiting when load 2 starts,
    // the member becomes 2, and the reply of load 1 finds 1 against 2 and leaves without touching
    // rows, banner or flags.
    const quint64 generation = ++m_loadGeneration;
    const QString trimmed = trimSpacesAndTabs(m_query);
    PlazaRIR360Filter filter;
    filter.sort = QStringLiteral("recent");
    filter.query = trimmed;
    // Built before the await: GCC 12 mishandles literal temporaries that live across one.
    const QString view = QStringLiteral("all");
    std::exception_ptr error;
    std::optional<PlazaRIR360ClientList> list;
    try {
        list.emplace(co_await rir360Clients(m_api, view, filter));
    } catch (...) {
        error = std::current_exception();
    }
    // The page went away, or a newer load started: this reply is stale.
    if (!self || generation != self->m_loadGeneration) co_return;
    if (!error) {
        // showList() calls outside code through the record opener and changed(), and either may
        // delete the model, hence the test of self that follows.
        self->showList(std::move(*list), trimmed, keepError);
        // A change whose answer was lost: its record, read by id, tells whether it happened.
        if (self) co_await self->readHeld();
        co_return;
    }
    // A cancelled load leaves the page as it was: m_loaded stays unset on a first load and no
    // signal goes out.
    if (isCancellation(error)) co_return;
    if (PlazaAPIError::isSignedOut(error)) {
        if (self->m_signedOut) self->m_signedOut();
        if (!self) co_return;
    } else {
        self->m_error = errorDescription(error);
    }
    // Set after a failure as well, while m_listed is not; failedFirstLoad() relies on that
    // difference. The rows of an earlier load stay in place.
    self->m_loaded = true;
    emit self->changed();
}

void PlazaCRMBoardsModel::showList(PlazaRIR360ClientList list, const QString& serverQuery, bool keepError) {
    QPointer<PlazaCRMBoardsModel> self(this);
    m_rows = std::move(list.clients);
    // Forces recompute() to work the keys out again even when the new list has as many rows as the
    // old one, which its size test alone would not notice.
    m_keys.clear();
    m_columns.clear();  // its rows pointed into the old list
    m_truncated = list.truncated;
    // Screenshot mode: each load opens a record (the first with an e-mail address).
    if (qEnvironmentVariable("QUILL_PLAZA_SCREENSHOT_PROFILE") == QLatin1String("crm") && !m_rows.isEmpty() && m_openRecord) {
        const PlazaRIR360Row* pick = &std::as_const(m_rows).front();
        for (const PlazaRIR360Row& r : std::as_const(m_rows))
            if (r.email && !r.email->isEmpty()) {
                pick = &r;
                break;
            }
        m_openRecord(*pick, m_rows.mid(0, 50));
        if (!self) return;
    }
    m_serverQuery = serverQuery;
    if (!keepError) m_error.clear();
    m_loaded = true;
    m_listed = true;
    recompute();
}

bool PlazaCRMBoardsModel::dropOnColumn(const QString& column, const QStringList& texts) {
    const auto d = PlazaCRMBoards::drop(m_board, column);
    if (!d || texts.isEmpty()) return false;
    const QString id = texts.front();
    for (const PlazaRIR360Row& r : std::as_const(m_rows)) {
        if (r.id != id) continue;
        // Never awaited: apply() catches everything itself.
        apply(*d, r);
        // True means the drop was taken up, not that the change succeeded; the outcome arrives
        // later.
        return true;
    }
    return false;
}

void PlazaCRMBoardsModel::moveFromMenu(const PlazaRIR360Row& row, const QString& label) {
    // Never awaited: move() catches everything itself.
    move(row, label, false);
}

void PlazaCRMBoardsModel::openRow(const PlazaRIR360Row& row) {
    if (!m_openRecord) return;
    for (const Column& c : std::as_const(m_columns)) {
        // Rows are matched by id, as the caller's row may be a copy. In a column of 350 cards the
        // siblings are the first 200, so a card further down opens without being among them. A row
        // in no column, for instance one outside the present filter, opens with itself as sibling.
        const auto at = std::find_if(c.rows.cbegin(), c.rows.cend(), [&](const PlazaRIR360Row* r) { return r->id == row.id; });
        if (at == c.rows.cend()) continue;
        QList<PlazaRIR360Row> siblings;
        const qsizetype n = qMin<qsizetype>(c.rows.size(), columnLimit);
        siblings.reserve(n);
        for (qsizetype i = 0; i < n; ++i) siblings.append(*c.rows.at(i));
        m_openRecord(row, siblings);
        return;
    }
    m_openRecord(row, {row});
}

// The drop and the row are taken by value because the caller's references may die at the first
// suspension: a reload can replace m_rows while the change is under way.
QCoro::Task<void> PlazaCRMBoardsModel::apply(PlazaCRMBoards::Drop drop, PlazaRIR360Row row) {
    using namespace PlazaCRMBoards;
    if (const auto* s = std::get_if<StatusDrop>(&drop)) {
        co_await move(row, s->label, false);
    } else if (const auto* e = std::get_if<ExactStatusDrop>(&drop)) {
        co_await move(row, e->label, true);
    } else if (const auto* f = std::get_if<FollowUpDrop>(&drop)) {
        const QDateTime now = m_now();
        QDateTime then = now.addDays(f->days);
        // With days = 7 on 3 March, then is 10 March. A day count that leaves the range of
        // QDateTime gives an invalid value, and the present day is used instead.
        if (!then.isValid()) then = now;
        QJsonObject fields;
        fields.insert(QLatin1String("next_action_at"), PlazaCRMBoards::day(then));
        co_await update(row, fields);
    } else if (const auto* t = std::get_if<TemperatureDrop>(&drop)) {
        QJsonObject fields;
        fields.insert(QLatin1String("temperature"), t->value);
        co_await update(row, fields);
    }
}

QCoro::Task<void> PlazaCRMBoardsModel::move(PlazaRIR360Row row, QString label, bool exact) {
    QPointer<PlazaCRMBoardsModel> self(this);
    // Marked before the record is read, so the card shows as moving during the read too. Each exit
    // below clears the mark again, itself or through changeFailed(), unless the model is gone.
    setMoving(row.id, true);
    std::exception_ptr error;
    std::optional<PlazaSalesRecordActions> record;
    try {
        record.emplace(co_await salesRecordActions(m_api, row.id));
    } catch (...) {
        // The failure is kept and handled below because C++ forbids co_await inside a catch
        // handler.
        error = std::current_exception();
    }
    if (!self) co_return;
    // The empty write passed here carries no key, which is how changeFailed() knows that nothing
    // was sent and skips the reload.
    if (error) {
        // Nothing was changed: no reload.
        co_await self->changeFailed(error, row, PlazaWriteFlight::Landing::refused, {});
        co_return;
    }
    const auto options = record->statusOptions();
    const auto chosen = exact ? PlazaCRMBoards::pickExactLabel(label, options) : PlazaCRMBoards::pickLabel(label, options);
    if (!chosen) {
        self->setError(row.name + QStringLiteral("'s board has no status for \u201C") + label +
                       QStringLiteral("\u201D. Change it on the record instead."));
        self->setMoving(row.id, false);
        co_return;
    }
    if (row.status == *chosen) {
        // The card is in that status already: nothing to change.
        self->setMoving(row.id, false);
        co_return;
    }
    // The stage change as the client record and the profile state it: held under the same key.
    const PlazaWrite write = PlazaCRMWrites::stage(row.id, *chosen);
    // Claims the write in the holds shared with other screens before anything is sent; a refused
    // claim ends here with the refusal's text in the banner.
    PlazaWriteFlight flight(self->m_api.holds(), write);
    if (!flight) {
        self->setError(row.name + QStringLiteral(": ") + flight.refusal());
        self->setMoving(row.id, false);
        co_return;
    }
    PlazaAPI& api = self->m_api;
    try {
        co_await rir360ChangeStage(api, row.id, *chosen);
    } catch (...) {
        error = std::current_exception();
    }
    // Settled before the test of self: the flight lives in the coroutine frame, so the outcome is
    // recorded even if the page closed during the request.
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    if (landing != PlazaWriteFlight::Landing::done) {
        co_await self->changeFailed(error, row, landing, write);
        co_return;
    }
    // The mark is cleared after the reload, so the card does not look free while it still stands
    // in its old column.
    co_await self->loadList(false);
    if (self) self->setMoving(row.id, false);
}

QCoro::Task<void> PlazaCRMBoardsModel::update(PlazaRIR360Row row, QJsonObject fields) {
    QPointer<PlazaCRMBoardsModel> self(this);
    const PlazaWrite write = PlazaCRMWrites::update(row.id, fields);
    // The card holds these values already: nothing to change.
    if (PlazaWriteHolds::holdsFields(plazaSeen(row).fields, write.match)) co_return;
    PlazaWriteFlight flight(m_api.holds(), write);
    if (!flight) {
        setError(row.name + QStringLiteral(": ") + flight.refusal());
        co_return;
    }
    // Set after the two early exits, which therefore have no mark to clear.
    setMoving(row.id, true);
    PlazaAPI& api = m_api;
    std::exception_ptr error;
    try {
        co_await rir360Update(api, row.id, fields);
    } catch (...) {
        error = std::current_exception();
    }
    const PlazaWriteFlight::Landing landing = flight.land(error);
    if (!self) co_return;
    if (landing != PlazaWriteFlight::Landing::done) {
        co_await self->changeFailed(error, row, landing, write);
        co_return;
    }
    co_await self->loadList(false);
    if (self) self->setMoving(row.id, false);
}

// Entered with the card still marked as moving; each path clears the mark while the model lives.
// Cancellation and sign-out are tested first, so neither puts a message in the banner.
QCoro::Task<void> PlazaCRMBoardsModel::changeFailed(std::exception_ptr error, PlazaRIR360Row row,
                                                    PlazaWriteFlight::Landing landing, PlazaWrite write) {
    QPointer<PlazaCRMBoardsModel> self(this);
    if (isCancellation(error)) {
        setMoving(row.id, false);
        co_return;
    }
    if (PlazaAPIError::isSignedOut(error)) {
        setMoving(row.id, false);
        if (m_signedOut) m_signedOut();
        co_return;
    }
    if (landing == PlazaWriteFlight::Landing::unclear) {
        // The answer never came, did not read or was a failure of the service (any 5xx): the
        // change may be in. It is held; the board read again, and the record read by id, tell.
        setNotice({});
        // readHeld() builds this same text again to recognise the banner, so both must be put
        // together alike.
        setError(row.name + QStringLiteral(": ") + write.notice);
        // Entered before the reload, because readHeld() at the end of that load takes ids from
        // this set.
        m_unclear.insert(row.id);
        co_await loadList(true);
    } else if (!write.key.isEmpty() && isRefusal(error)) {
        // Refused (often a stale record): show where things stand, so the next try is fresh.
        setError(errorDescription(error));
        // Passing true protects the message from a successful reload; if the reload fails as well,
        // its own error takes the banner.
        co_await loadList(true);
    } else {
        setError(errorDescription(error));
    }
    if (self) self->setMoving(row.id, false);
}

QCoro::Task<void> PlazaCRMBoardsModel::readHeld() {
    QPointer<PlazaCRMBoardsModel> self(this);
    // Used after the wait and before the test of self, where m_api could belong to a deleted
    // model. The PlazaAPI object has to outlive the requests made here.
    PlazaAPI& api = m_api;
    // Its own unclear changes, and any a card shown carries from another screen (a board closed
    // with a change on its way, the client record, the profile): they share the holds.
    QSet<QString> held = m_unclear;
    for (const PlazaRIR360Row& row : std::as_const(m_rows))
        if (api.holds().holdsOn(PlazaCRMWrites::clientList(row.id))) held.insert(row.id);
    QList<QString> ids(held.cbegin(), held.cend());
    std::sort(ids.begin(), ids.end());
    for (const QString& id : ids) {
        if (!api.holds().holdsOn(PlazaCRMWrites::clientList(id))) {
            if (self) self->m_unclear.remove(id);
            continue;
        }
        // The list's row does not carry every field a change may have set: the record, read by
        // id, does.
        const quint64 stamp = api.holds().readStarted();
        std::optional<PlazaRIR360Profile> profile;
        std::exception_ptr error;
        try {
            // The stamp was taken before this request leaves, so it cannot be later than the state
            // the service reports.
            profile = co_await rir360Profile(api, id);
        } catch (...) {
            error = std::current_exception();
        }
        QList<PlazaWriteReading> readings;
        // A profile or a "not found" answer can yield readings. Other failures leave the list
        // empty and the hold in place, so a later load tries again.
        if (profile) readings = PlazaCRMWrites::readProfile(api.holds(), *profile, stamp);
        else if (isGone(error)) readings = PlazaCRMWrites::readGone(api.holds(), id, stamp);
        if (!self) co_return;
        if (error && PlazaAPIError::isSignedOut(error)) {
            if (self->m_signedOut) self->m_signedOut();
            co_return;
        }
        for (const PlazaWriteReading& r : readings) {
            QString name = id;
            for (const PlazaRIR360Row& row : std::as_const(self->m_rows))
                if (row.id == id) name = row.name;
            const QString held = name + QStringLiteral(": ") + r.write.notice;
            // The banner is cleared only if it still speaks of this change; a different message
            // stays.
            if (self->m_error == held) self->setError({});
            self->setNotice(name + QStringLiteral(": ") + r.text);
        }
        if (!api.holds().holdsOn(PlazaCRMWrites::clientList(id))) self->m_unclear.remove(id);
    }
}

void PlazaCRMBoardsModel::setNotice(const QString& text) {
    if (text == m_notice) return;
    m_notice = text;
    emit changed();
}
