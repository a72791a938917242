// The record sheet's state and operations (testable without widgets), and what the sheet
// hands the pages it hosts: the customer profile and the full client record register their
// builders through the screen registry.
#pragma once

#include "screenkit/navigation.h"

#include <QCoroTask>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class PlazaAPI;
class PlazaClipboard;
class PlazaFileDialogs;
class QWidget;
struct PlazaRIR360Meta;

// A client as the customer profile knows it, made from an opened record.
struct PlazaRecordClient {
    QString key;
    QString name;
    bool writable = true;
    std::optional<QString> item_id;
    // The id the full client record is opened with.
    QString clientID() const { return item_id.value_or(key); }
    bool operator==(const PlazaRecordClient&) const = default;
};

// The sheet's state and operations, testable without widgets.
class PlazaRecordSheetModel : public QObject {
    Q_OBJECT
public:
    // Fetches the CRM meta data for the full record (GET /api/rir360/meta, records/rir360.h).
    using MetaFetch = std::function<QCoro::Task<PlazaRIR360Meta>()>;

    PlazaRecordSheetModel(PlazaNavigation& navigation, PlazaOpenRecord record, std::function<void()> signedOut,
                          MetaFetch fetchMeta, QObject* parent = nullptr);
    ~PlazaRecordSheetModel() override;

    PlazaNavigation& navigation() const { return m_navigation; }
    const std::function<void()>& signedOut() const { return m_signedOut; }

    static PlazaRecordClient clientFor(const PlazaOpenRecord& record);

    const PlazaOpenRecord& record() const { return m_record; }
    PlazaRecordClient client() const { return clientFor(m_record); }
    QList<PlazaRecordClient> siblings() const;
    // The client whose full record is shown; none while the profile shows.
    const std::optional<PlazaRecordClient>& full() const { return m_full; }
    // The CRM meta of the last fetch that succeeded for the full record; none before one has.
    const PlazaRIR360Meta* meta() const { return m_meta.get(); }

    // The profile's "Open full CRM record": shows the full record and fetches the meta.
    void openFullRecord(const PlazaRecordClient& client);
    // "Profile": back to the profile, which starts again with the record.
    void backToProfile();
    // "Close", Escape, archiving: closes the whole sheet.
    void close();
    // A change saved in the profile or the client record.
    void clientChanged(const QString& clientID);
    // The client record was archived: reported as a change, then the sheet closes.
    void clientArchived(const QString& clientID);
    void openWorkPlan();
    void openDocuments();

    // The meta request of the full record; ends quietly when the sheet went away or the
    // full record was left meanwhile.
    QCoro::Task<void> loadMeta();

signals:
    void fullChanged();
    void metaChanged();
    void recordChanged(const QString& id);

private:
    PlazaNavigation& m_navigation;
    PlazaOpenRecord m_record;
    std::function<void()> m_signedOut;
    MetaFetch m_fetchMeta;
    std::optional<PlazaRecordClient> m_full;
    std::shared_ptr<const PlazaRIR360Meta> m_meta;
    quint64 m_metaGeneration = 0;
};


// What a page of the record sheet is given.
struct PlazaRecordPageRequest {
    PlazaAPI& api;
    PlazaNavigation& navigation;
    std::function<void()> signedOut;
    PlazaRecordSheetModel& model;
    // Desktop seams (none outside the shipped client: the page then offers no file dialogs).
    PlazaFileDialogs* files = nullptr;
    PlazaClipboard* clipboard = nullptr;
};
// Builds a page of the sheet; nothing: the sheet's placeholder page.
using PlazaRecordPageBuilder = std::function<QWidget*(const PlazaRecordPageRequest&)>;
