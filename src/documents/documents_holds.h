// The documents screens' writes whose answer may have been lost, held on the API client's
// PlazaWriteHolds for as long as the client runs (a closed and reopened sheet or desk finds them
// again), and how a later read tells whether each one happened.
//
//   create  "documents.create/<template id>"  a draft from a template (home sheet and desk sheet)
//   save    "documents.save/<document id>"    a draft's title, text and signer
//   send    "documents.send/<document id>"    a signing link
//   google  "documents.google/<document id>"  a Google Doc for e-signature
//
// A held create keeps what it sent (template, title, signer and e-mail) so a hub read can look
// for the draft it made; a held save keeps its four fields so an envelope read can compare them.
#pragma once

#include "records/documents.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace PlazaDocumentHolds {

QString createKey(const QString& templateID);
QString saveKey(const QString& id);
QString sendKey(const QString& id);
QString googleKey(const QString& id);
inline const QString createPrefix = QStringLiteral("documents.create/");

// What a create sent, as kept in its hold.
struct SentDraft {
    QString templateID, title, signer, email, clientID;
    QByteArray encoded() const;
    static std::optional<SentDraft> decode(const QByteArray& bytes);
};
// The draft a create made, among the hub's documents: a draft of the same template with the same
// title, signer and e-mail; none when the hub has no such document.
std::optional<PlazaDocumentSummary> madeBy(const SentDraft& sent, const QList<PlazaDocumentSummary>& items);

// What a save sent, as kept in its hold.
struct SentSave {
    QString title, body, signer, email;
    QByteArray encoded() const;
    static std::optional<SentSave> decode(const QByteArray& bytes);
    bool isIn(const PlazaEnvelopeDetail& e) const {
        return e.title == title && e.body == body && e.signer_name == signer && e.signer_email == email;
    }
    bool operator==(const SentSave&) const = default;
};

// The notices shown while a write is held (what to check before trying again).
QString createNotice(const QString& title);
QString saveNotice();
QString sendNotice();
QString googleNotice();

}  // namespace PlazaDocumentHolds
