// The documents screens' writes, each stated once (a PlazaWrite) for every screen that sends it,
// and the reads that tell whether one whose answer was lost happened. The holds live on the API
// client's PlazaWriteHolds for as long as the client runs, so a closed and reopened sheet or desk
// finds them again.
//
//   create  "documents.create/<template id>"  a draft from a template (home sheet and desk sheet):
//           a new document in the hub holding the template, signer and e-mail sent (and the
//           client, when one was sent), whose id the hub did not list when it was sent. The
//           title is not compared: the service may give the draft a title of its own.
//   save    "documents.save/<document id>"    a draft's four texts: the envelope, read by id,
//           holds them.
//   send    "documents.send/<document id>"    a signing link: the document is no longer a draft
//           (in the hub, or read by id). Stated once: a document is locked for signing one time.
//   google  "documents.google/<document id>"  a Google Doc for e-signature: nothing here can
//           see it; the hold stays until the user has looked in Google Docs ("I checked").
//           Stated once, for as long as the Doc made stands for the document: a save of the
//           draft's texts that went through lets it be made again.
#pragma once

#include "api/write_holds.h"
#include "records/documents.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace PlazaDocumentHolds {

QString createKey(const QString& templateID);
QString saveKey(const QString& id);
QString sendKey(const QString& id);
QString googleKey(const QString& id);

// The lists a read shows these writes in.
inline const QString hubList = QStringLiteral("documents.hub");              // every document of the hub
inline const QString envelopesList = QStringLiteral("documents.envelopes");  // envelopes read by id
// One document while it is a draft: the document itself, or nothing once it is locked.
QString draftList(const QString& id);

// `before`: the ids of the hub's documents as the press saw them.
PlazaWrite create(const QString& templateID, const QString& title, const QString& signer, const QString& email,
                  const QString& clientID, const QStringList& before);
PlazaWrite save(const QString& id, const QString& title, const QString& body, const QString& signer,
                const QString& email);
PlazaWrite send(const QString& id);
PlazaWrite google(const QString& id);

// What a held create sent, from the write (to clear only the fields that still hold it).
struct Sent {
    QString templateID, title, signer, email, clientID;
};
Sent sentBy(const PlazaWrite& write);

// A hub read that started at `stamp` has landed: what it tells of the held creates and sends
// (before the screen keeps the hub: the documents must still carry their signers' e-mails).
QList<PlazaWriteReading> readHub(PlazaWriteHolds& holds, quint64 stamp, const QList<PlazaDocumentSummary>& items);
// An envelope read by id that started at `stamp` has landed: what it tells of the held save and
// send of that document.
QList<PlazaWriteReading> readEnvelope(PlazaWriteHolds& holds, quint64 stamp, const PlazaEnvelopeDetail& envelope);
// The documents with a held save or send, to read by id.
QStringList heldEnvelopes(const PlazaWriteHolds& holds);

}  // namespace PlazaDocumentHolds
