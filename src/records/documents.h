// Documents and e-signature records: the documents hub, envelopes, a client's older
// documents and the result of handing an envelope to Google Docs e-signature.
#pragma once

#include "records/decode.h"

#include <QUrl>
#include <variant>

// One document or envelope as the hub lists it.
struct PlazaDocumentSummary {
    QString source;  // "document": an older document of the client; anything else: an envelope
    QString id;
    QString title;
    QString kind;
    QString template_;  // JSON key "template" (a C++ keyword)
    std::optional<QString> client_id;
    QString client_name;
    QString signer_name;
    QString signer_email;
    QString status;
    std::optional<qint64> value;
    QString updated_at;
    std::optional<QString> sent_at;
    std::optional<QString> completed_at;
    std::optional<qint64> waiting_days;
    bool needs_reminder = false;
    std::optional<QString> url;
    PLAZA_FIELDS(PlazaDocumentSummary, source, id, title, kind, PLAZA_KEY(template_, "template"), client_id, client_name,
                 signer_name, signer_email, status, value, updated_at, sent_at, completed_at, waiting_days,
                 needs_reminder, url)
    bool isOlderDocument() const { return source == QLatin1String("document"); }
    const QString& listID() const { return id; }
};

// A template a new document can start from.
struct PlazaDocumentTemplate {
    QString id;
    QString name;
    QString description;
    std::optional<bool> builder;
    PLAZA_FIELDS(PlazaDocumentTemplate, id, name, description, builder)
    const QString& listID() const { return id; }
};

// GET /api/esign/hub
struct PlazaDocumentsHub {
    QList<PlazaDocumentSummary> items;
    QList<PlazaDocumentSummary> followups;
    QList<PlazaDocumentTemplate> templates;
    PLAZA_FIELDS(PlazaDocumentsHub, items, followups, templates)
};

// One e-signature envelope in full.
struct PlazaEnvelopeDetail {
    QString id;
    QString source;
    QString title;
    QString kind;
    QString status;
    QString body;
    std::optional<QString> client_id;
    QString client_name;
    QString signer_name;
    QString signer_email;
    qint64 expires_days = 0;
    std::optional<QString> link;
    std::optional<QString> declined_reason;
    std::optional<qint64> value;
    PLAZA_FIELDS(PlazaEnvelopeDetail, id, source, title, kind, status, body, client_id, client_name, signer_name,
                 signer_email, expires_days, link, declined_reason, value)
};

// An older document of a client; GET /api/documents?client= replies with an array of these.
struct PlazaLegacyDocument {
    QString id;
    QString title;
    QString kind;
    std::optional<QString> client_id;
    std::optional<QString> client_name;
    QString status;
    QString body;
    PLAZA_FIELDS(PlazaLegacyDocument, id, title, kind, client_id, client_name, status, body)
    const QString& listID() const { return id; }
};

// The outcome of handing an envelope to Google Docs e-signature: the prepared document, or
// the service's page that connects the user's Google account first.
class PlazaGoogleSignatureResult {
public:
    struct Ready {
        QUrl url;
        QString signerEmail;
        bool operator==(const Ready&) const = default;
    };
    struct NeedsGoogle {
        QUrl connectURL;
        bool operator==(const NeedsGoogle&) const = default;
    };

    // The reply body the reader decodes. Every member is optional; a member of another JSON
    // kind makes the whole body unreadable.
    struct Body {
        std::optional<QString> url;
        std::optional<QString> signer_email;
        std::optional<bool> needs_google;
        std::optional<QString> connect_url;
        PLAZA_FIELDS(Body, url, signer_email, needs_google, connect_url)
    };

    static PlazaGoogleSignatureResult ready(QUrl url, QString signerEmail) {
        return PlazaGoogleSignatureResult(Ready{std::move(url), std::move(signerEmail)});
    }
    static PlazaGoogleSignatureResult needsGoogle(QUrl connectURL) {
        return PlazaGoogleSignatureResult(NeedsGoogle{std::move(connectURL)});
    }

    bool isReady() const { return std::holds_alternative<Ready>(m_value); }
    bool isNeedsGoogle() const { return std::holds_alternative<NeedsGoogle>(m_value); }
    const Ready* asReady() const { return std::get_if<Ready>(&m_value); }
    const NeedsGoogle* asNeedsGoogle() const { return std::get_if<NeedsGoogle>(&m_value); }

    bool operator==(const PlazaGoogleSignatureResult&) const = default;

    // The Google Docs host that prepared documents must live on (a deployment setting).
    static QString googleDocsHost();

    // Reads a hand-off reply of any status; never fails, every problem gives no result.
    // 200 needs an https document URL on the Google Docs host under "/document/d/"; 409 needs
    // needs_google true and the service's own start page at exactly
    // "/api/native/google/start". `serviceHost` is the Plaza service's host.
    static std::optional<PlazaGoogleSignatureResult> decode(int status, const QByteArray& data,
                                                            const QString& serviceHost,
                                                            const QString& docsHost = googleDocsHost());

private:
    explicit PlazaGoogleSignatureResult(std::variant<Ready, NeedsGoogle> v) : m_value(std::move(v)) {}
    std::variant<Ready, NeedsGoogle> m_value;
};

PLAZA_EXTERN_DECODERS(PlazaDocumentSummary, PlazaDocumentTemplate, PlazaDocumentsHub, PlazaEnvelopeDetail, PlazaLegacyDocument, PlazaGoogleSignatureResult::Body)
