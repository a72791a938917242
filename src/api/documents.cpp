#include "api/documents.h"


QCoro::Task<PlazaDocumentsHub> documentsHub(PlazaAPI& api, PlazaCancellation* cancel) {
    co_return co_await api.request<PlazaDocumentsHub>(QStringLiteral("/api/esign/hub"), QByteArrayLiteral("GET"), std::nullopt,
                                                      false, cancel);
}

QCoro::Task<QList<PlazaLegacyDocument>> legacyDocuments(PlazaAPI& api, QString client) {
    co_return co_await api.request<QList<PlazaLegacyDocument>>(QStringLiteral("/api/documents?client=") +
                                                               PlazaAPI::urlPiece(client));
}

QCoro::Task<PlazaEnvelopeDetail> envelope(PlazaAPI& api, QString id) {
    co_return co_await api.request<PlazaEnvelopeDetail>(QStringLiteral("/api/esign/") + PlazaAPI::urlPiece(id));
}

QCoro::Task<PlazaEnvelopeDetail> createEnvelope(PlazaAPI& api, QString templateID, QString title, QString signerName,
                                                QString signerEmail, QString clientID) {
    QJsonObject body{{QStringLiteral("template"), templateID},
                     {QStringLiteral("title"), title},
                     {QStringLiteral("signer_name"), signerName},
                     {QStringLiteral("signer_email"), signerEmail},
                     {QStringLiteral("fields"), QJsonObject{}}};
    if (!clientID.isEmpty()) body.insert(QStringLiteral("client_id"), clientID);
    co_return co_await api.request<PlazaEnvelopeDetail>(QStringLiteral("/api/esign"), QByteArrayLiteral("POST"), body);
}

QCoro::Task<PlazaEnvelopeDetail> updateEnvelope(PlazaAPI& api, QString id, QString title, QString body,
                                                QString signerName, QString signerEmail) {
    const QJsonObject payload{{QStringLiteral("title"), title},
                              {QStringLiteral("body"), body},
                              {QStringLiteral("signer_name"), signerName},
                              {QStringLiteral("signer_email"), signerEmail}};
    const QString path = QStringLiteral("/api/esign/") + PlazaAPI::urlPiece(id);
    co_return co_await api.request<PlazaEnvelopeDetail>(path, QByteArrayLiteral("PATCH"), payload);
}

QCoro::Task<PlazaEnvelopeDetail> sendEnvelope(PlazaAPI& api, QString id) {
    co_return co_await api.request<PlazaEnvelopeDetail>(
        QStringLiteral("/api/esign/") + PlazaAPI::urlPiece(id) + QStringLiteral("/send"), QByteArrayLiteral("POST"), QJsonObject{});
}

QCoro::Task<PlazaGoogleSignatureResult> googleSignatureDoc(PlazaAPI& api, QString id) {
    // The transport's checks run as for any request (cookie, CSRF, host, 401, changed path,
    // HTML page); the status and body then go to the result's own reader, so that the 409
    // that asks for a Google connection is a result and not a failure.
    const PlazaAPI::CheckedReply reply = co_await api.sendChecked(
        QStringLiteral("/api/esign/") + PlazaAPI::urlPiece(id) + QStringLiteral("/google-doc"), QByteArrayLiteral("POST"), QJsonObject{});
    if (auto result = PlazaGoogleSignatureResult::decode(reply.status, reply.body, api.endpoint().host(),
                                                           api.endpoint().googleDocsHost))
        co_return *result;
    // The body's own message, as the request routine reads one (an empty text counts as none).
    const std::optional<QString> text = plazaErrorBodyText(reply.body);
    if (text && !text->isEmpty()) throw PlazaAPIError::server(*text, reply.status);
    const QString unread = QStringLiteral("Quill Plaza returned HTTP %1.").arg(reply.status);
    // A success it cannot read may have made the document: unclear, as an unreadable reply anywhere.
    if (reply.status >= 200 && reply.status <= 299) throw PlazaAPIError::unreadableSuccess(unread, reply.status);
    throw PlazaAPIError::server(unread, reply.status);
}
