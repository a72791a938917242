// The proposal builder's state and operations: the CRM record and signer, the website check,
// the pasted scan pitch, the chosen services with their monthly estimate, and the create. A
// create whose answer leaves open whether the service made the proposal (plazaMayHaveHappened)
// is held for its client on the API client: no further create for that client, in this builder
// or one opened again, until a read of the documents (where the built worksheet goes) started
// after the failure shows whether a new worksheet of the client's is there. A refusal in the
// service's words holds nothing.
#pragma once

#include "api/write_holds.h"
#include "crm/crm_edit.h"
#include "records/crm_contacts.h"
#include "records/proposals.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <functional>
#include <optional>

class PlazaAPI;

class PlazaProposalBuilderModel : public QObject {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void(const QString&)> onCreated;
        std::function<void()> onCancel;
        std::function<void()> signedOut;
    };
    PlazaProposalBuilderModel(PlazaAPI& api, std::optional<PlazaProposalPrefill> prefill, Callbacks callbacks,
                              QObject* parent = nullptr);

    // The C-locale reading of a typed amount: sign, digits, point, exponent; nothing else.
    static std::optional<double> parseAmount(const QString& text);

    // Editable state.
    QString clientQuery, clientID, recipientName, recipientCompany, recipientEmail, recipientPhone, scanText, adBudget,
        startDate;
    const QString& website() const { return m_website; }
    void setWebsite(const QString& website);  // drops the last check
    // Fills an empty company from the chosen hit; a client whose create is held has the
    // documents read at once, which tell whether it was made.
    void chooseClient(const QString& id);

    const std::optional<PlazaProposalCatalog>& catalog() const { return m_catalog; }
    const QList<PlazaClientSearchHit>& clients() const { return m_clients; }
    const std::optional<PlazaProposalSiteCheck>& siteCheck() const { return m_siteCheck; }
    const QSet<QString>& selected() const { return m_selected; }
    bool checking() const { return m_checking; }
    // Whether a read of the documents for a held create is running (check()).
    bool reading() const { return m_reading > 0; }
    bool busy() const { return m_busy; }
    // Whether a create for the chosen client may have happened and is held (see above).
    bool uncertain() const;
    bool searching() const { return m_searching; }
    bool searched() const { return m_searched; }
    const QString& error() const { return m_error; }
    const QString& catalogError() const { return m_catalogError; }
    const std::optional<PlazaProposalPrefill>& prefill() const { return m_prefill; }

    double monthly() const;
    bool canBuild() const;
    void toggle(const PlazaProposalService& service, bool on);
    QString chosenClientName() const;
    static QString priceText(const PlazaProposalService& service);
    QJsonObject body() const;

    QCoro::Task<void> appear();
    QCoro::Task<void> loadCatalog();
    QCoro::Task<void> searchClients();
    QCoro::Task<void> checkWebsite();
    QCoro::Task<void> create();
    // Reads the documents, which tell whether a held create happened.
    QCoro::Task<void> check();

    // The hold of a create for `clientID`, and what a builder shows while it stands.
    static QString holdKey(const QString& clientID);
    static QString heldNotice();
    // The create as it is held: a new worksheet of the client's for this signer in the documents
    // hub (`hubList`), among the ones there before (none: the hub was not read).
    static QString hubList();
    static PlazaWrite buildWrite(const QString& clientID, const QString& signerEmail, std::optional<QStringList> before);

signals:
    void changed();

private:
    void fail(const std::exception_ptr& error, bool create);
    void applyReadings(const QList<PlazaWriteReading>& readings);

    PlazaAPI& m_api;
    std::optional<PlazaProposalPrefill> m_prefill;
    Callbacks m_callbacks;
    QString m_website;
    std::optional<PlazaProposalCatalog> m_catalog;
    QList<PlazaClientSearchHit> m_clients;
    std::optional<PlazaProposalSiteCheck> m_siteCheck;
    QSet<QString> m_selected;
    bool m_checking = false;
    int m_reading = 0;
    bool m_busy = false;
    bool m_created = false;  // a proposal was made: the opener closes the builder
    bool m_searching = false;
    bool m_searched = false;
    QString m_error;
    QString m_catalogError;
    quint64 m_siteGeneration = 0;
};
