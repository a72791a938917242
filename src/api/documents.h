// Documents and e-signature operations.
#pragma once

#include "api/plaza_api.h"
#include "records/documents.h"

// GET /api/esign/hub
QCoro::Task<PlazaDocumentsHub> documentsHub(PlazaAPI& api, PlazaCancellation* cancel = nullptr);
// GET /api/documents?client=<client>: a client's older documents.
QCoro::Task<QList<PlazaLegacyDocument>> legacyDocuments(PlazaAPI& api, QString client);
// GET /api/esign/<id>
QCoro::Task<PlazaEnvelopeDetail> envelope(PlazaAPI& api, QString id);
// POST /api/esign {template, title, signer_name, signer_email, fields: {}, client_id?}: a new
// draft from a template. Every text goes as given (nothing trimmed); `client_id` only when
// `clientID` is not empty; the document kind is the template's and is not sent.
QCoro::Task<PlazaEnvelopeDetail> createEnvelope(PlazaAPI& api, QString templateID, QString title, QString signerName,
                                                QString signerEmail, QString clientID);
// PATCH /api/esign/<id> {title, body, signer_name, signer_email}: saves a draft's four texts,
// exactly as typed.
QCoro::Task<PlazaEnvelopeDetail> updateEnvelope(PlazaAPI& api, QString id, QString title, QString body,
                                                QString signerName, QString signerEmail);
// POST /api/esign/<id>/send {}: locks the content for signing; the reply carries the link.
QCoro::Task<PlazaEnvelopeDetail> sendEnvelope(PlazaAPI& api, QString id);
// POST /api/esign/<id>/google-doc {}: hands the envelope to Google Docs e-signature. The reply
// is read whatever its status: 200 gives the prepared document, 409 the page that connects
// Google first; anything else fails with the body's `error` or the status message. A lost
// session signs out locally exactly as any other request.
QCoro::Task<PlazaGoogleSignatureResult> googleSignatureDoc(PlazaAPI& api, QString id);
