/*
 * Keeps what a record sheet shows: the profile while no full client is set, the full client record
 * otherwise. Opening the full record starts a coroutine that fetches the meta, and a generation
 * counter decides whether its reply still counts. Leaving the record or closing the sheet raises
 * that counter. Changes go out as a signal that the constructor wires to the navigation state,
 * which is held by reference and must outlive the model.
 */
#include "screenkit/record_sheet_model.h"

#include "api/errors.h"
#include "records/rir360.h"

#include <QPointer>

PlazaRecordSheetModel::PlazaRecordSheetModel(PlazaNavigation& navigation, PlazaOpenRecord record,
                                             std::function<void()> signedOut, MetaFetch fetchMeta, QObject* parent)
    : QObject(parent),
      m_navigation(navigation),
      m_record(std::move(record)),
      m_signedOut(std::move(signedOut)),
      m_fetchMeta(std::move(fetchMeta)) {
    // The opener hears of every change made in the sheet through the navigation state.
    connect(this, &PlazaRecordSheetModel::recordChanged, &navigation, &PlazaNavigation::notifyRecordChanged);
}

PlazaRecordSheetModel::~PlazaRecordSheetModel() = default;

PlazaRecordClient PlazaRecordSheetModel::clientFor(const PlazaOpenRecord& record) {
    // The record's id serves as both key and item id, so clientID() returns it either way.
    return PlazaRecordClient{record.id, record.name, true, record.id};
}

QList<PlazaRecordClient> PlazaRecordSheetModel::siblings() const {
    QList<PlazaRecordClient> out;
    for (const auto& s : m_record.siblings) out.push_back(clientFor(s));
    return out;
}

void PlazaRecordSheetModel::openFullRecord(const PlazaRecordClient& client) {
    m_full = client;
    // Announced before the fetch, so listeners can still read the meta of an earlier fetch until
    // metaChanged follows.
    emit fullChanged();
    loadMeta();  // catches everything itself
}

void PlazaRecordSheetModel::backToProfile() {
    ++m_metaGeneration;  // a meta request still running is dropped
    if (!m_full) return;
    m_full.reset();
    emit fullChanged();
}

void PlazaRecordSheetModel::close() {
    // Raised even when another record is open by now, so a late reply is dropped in that case too.
    ++m_metaGeneration;
    // Only this sheet's own record closes: a sheet replaced by another record's sheet leaves
    // that record open.
    const std::optional<PlazaOpenRecord>& open = m_navigation.openRecord();
    if (open && open->id == m_record.id) m_navigation.setOpenRecord(std::nullopt);
}

void PlazaRecordSheetModel::clientChanged(const QString& clientID) { emit recordChanged(clientID); }

void PlazaRecordSheetModel::clientArchived(const QString& clientID) {
    // Reported before closing, so that directly connected listeners hear of the change while the
    // record is still open.
    clientChanged(clientID);
    close();
}

void PlazaRecordSheetModel::openWorkPlan() { m_navigation.open(PlazaDestination(PlazaScreen::workPlan)); }
void PlazaRecordSheetModel::openDocuments() { m_navigation.open(PlazaDestination(PlazaScreen::documents)); }

QCoro::Task<void> PlazaRecordSheetModel::loadMeta() {
    QPointer<PlazaRecordSheetModel> self(this);
    // Example: the first open makes this 1, and backToProfile() raises the counter to 2. The reply
    // then compares 1 with 2 and is dropped. The model may also be deleted during the wait, so
    // after it members are reached only through the guarded pointer.
    const quint64 generation = ++m_metaGeneration;
    if (!m_fetchMeta) co_return;
    try {
        PlazaRIR360Meta reply = co_await m_fetchMeta();
        if (!self || self->m_metaGeneration != generation) co_return;
        // A new object replaces the old one, so a pointer obtained from meta() earlier must not be
        // kept across metaChanged.
        self->m_meta = std::make_shared<const PlazaRIR360Meta>(std::move(reply));
        emit self->metaChanged();
    } catch (const PlazaAPIError& error) {
        if (!self || self->m_metaGeneration != generation) co_return;
        if (error.kind() == PlazaAPIError::Kind::signedOut && self->m_signedOut) self->m_signedOut();
        // Any other failure leaves the record without (newer) meta.
    } catch (...) {
    }
}

