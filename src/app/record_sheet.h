// The record sheet: a customer record opened over the current screen. It shows the customer
// profile first and can switch to the full client record under a bar with a way back and a
// "Close" button. Changes made in the sheet are reported to whoever opened the record:
// recordChanged(id) here and PlazaNavigation::recordChanged(id) for the opening screen.
#pragma once

#include "app/navigation.h"

#include <QDialog>
#include <QJsonObject>
#include <QPointer>
#include <QCoroTask>
#include <functional>
#include <optional>

class PlazaAPI;
class QLabel;
class QStackedWidget;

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
    // Fetches the CRM meta data for the full record (GET /api/rir360/meta).
    using MetaFetch = std::function<QCoro::Task<QJsonObject>()>;

    PlazaRecordSheetModel(PlazaNavigation& navigation, PlazaOpenRecord record, std::function<void()> signedOut,
                          MetaFetch fetchMeta, QObject* parent = nullptr);

    static PlazaRecordClient clientFor(const PlazaOpenRecord& record);

    const PlazaOpenRecord& record() const { return m_record; }
    PlazaRecordClient client() const { return clientFor(m_record); }
    QList<PlazaRecordClient> siblings() const;
    // The client whose full record is shown; none while the profile shows.
    const std::optional<PlazaRecordClient>& full() const { return m_full; }
    const std::optional<QJsonObject>& meta() const { return m_meta; }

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
    std::optional<QJsonObject> m_meta;
    quint64 m_metaGeneration = 0;
};

// The sheet window. The workspace shows one while PlazaNavigation::openRecord is set, and
// dismissing it clears the open record.
class NativeRecordSheet : public QDialog {
    Q_OBJECT
public:
    // Builds the profile and full-record pages (placeholders until the customer profile and
    // client record screens land: replace these to host them).
    using PageBuilder = std::function<QWidget*(PlazaRecordSheetModel& model)>;

    NativeRecordSheet(PlazaAPI& api, PlazaOpenRecord record, PlazaNavigation& navigation,
                      std::function<void()> signedOut, QWidget* parent = nullptr);
    // For hosts that supply their own meta fetch (tests, previews).
    NativeRecordSheet(PlazaRecordSheetModel::MetaFetch fetchMeta, PlazaOpenRecord record, PlazaNavigation& navigation,
                      std::function<void()> signedOut, QWidget* parent = nullptr);

    PlazaRecordSheetModel& model() { return *m_model; }

    static PageBuilder profileBuilder;
    static PageBuilder clientRecordBuilder;

signals:
    // Forwarded from the model: the record (or a sibling) changed in the sheet.
    void recordChanged(const QString& id);

protected:
    void done(int result) override;

private:
    void build();
    void showState();

    PlazaNavigation& m_navigation;
    PlazaRecordSheetModel* m_model = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_profilePage = nullptr;
    QWidget* m_fullPage = nullptr;
    QLabel* m_fullName = nullptr;
    QWidget* m_fullBody = nullptr;
    bool m_closing = false;
};
