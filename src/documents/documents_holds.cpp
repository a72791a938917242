/*
 * Builds the records of four document writes and, from later reads, works out what became of those
 * whose answer was lost. Each builder names a key, the evidence that would show the write
 * happened, and the texts for the user. The readers pass rows to the holds under the same list
 * names the builders used, so both sides must agree on them. Nothing is kept here: the holds come
 * in by reference, and the stamp must be taken before the request starts, as the home model does
 * with readStarted().
 */
#include "documents/documents_holds.h"

#include "api/write_seen.h"

#include <QJsonObject>
#include <algorithm>

namespace PlazaDocumentHolds {

// The key carries the template alone, so a held create counts for that template whoever the signer
// is. The home model tests this prefix as a literal, so a change here must be made there too.
QString createKey(const QString& templateID) { return QStringLiteral("documents.create/") + templateID; }
QString saveKey(const QString& id) { return QStringLiteral("documents.save/") + id; }
QString sendKey(const QString& id) { return QStringLiteral("documents.send/") + id; }
QString googleKey(const QString& id) { return QStringLiteral("documents.google/") + id; }
QString draftList(const QString& id) { return QStringLiteral("documents.draft/") + id; }

namespace {
// Must equal the prefix in sendKey: its length is what cuts the id out, so "documents.send/42"
// loses 15 characters and leaves "42".
const QString kSendPrefix = QStringLiteral("documents.send/");
}  // namespace

PlazaWrite create(const QString& templateID, const QString& title, const QString& signer, const QString& email,
                  const QString& clientID, const QStringList& before) {
    PlazaWrite w;
    w.key = createKey(templateID);
    w.shows = PlazaWrite::Shows::made;
    w.list = hubList;
    // What the service keeps as sent. Not the title: the service may name the draft itself.
    w.match = QJsonObject{{QStringLiteral("template"), templateID},
                          {QStringLiteral("signer_name"), signer},
                          {QStringLiteral("signer_email"), email}};
    // An empty client stays out of the comparison; the detail below still records it.
    if (!clientID.isEmpty()) w.match.insert(QStringLiteral("client_id"), clientID);
    // Keeps an older draft with the same template and signer from passing for the new one.
    w.before = before;
    w.notice = QStringLiteral("The draft “") + title +
               QStringLiteral("” may have been created: the answer was lost. Refresh the documents and look for it before "
                              "creating it again.");
    w.happened = QStringLiteral("The draft was created; only Plaza's answer was lost.");
    w.missed = QStringLiteral("The draft was not created. You can create it again.");
    w.detail = QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("client_id"), clientID}};
    return w;
}

PlazaWrite save(const QString& id, const QString& title, const QString& body, const QString& signer,
                const QString& email) {
    PlazaWrite w;
    w.key = saveKey(id);
    w.shows = PlazaWrite::Shows::set;
    w.list = envelopesList;
    w.record = id;
    // The title is compared here, unlike in create, because the save itself sets it.
    w.match = QJsonObject{{QStringLiteral("title"), title},
                          {QStringLiteral("body"), body},
                          {QStringLiteral("signer_name"), signer},
                          {QStringLiteral("signer_email"), email}};
    w.notice = QStringLiteral("The save may have gone through: the answer was lost. Refresh the documents to see this draft as "
                              "stored before saving again.");
    w.happened = QStringLiteral("The draft was saved; only Plaza's answer was lost.");
    w.missed = QStringLiteral("The draft was not saved. You can save it again.");
    // The texts exactly as typed, to let go of the form only when it still holds them.
    w.detail = w.match;
    return w;
}

PlazaWrite send(const QString& id) {
    PlazaWrite w;
    w.key = sendKey(id);
    // The evidence is absence. For document 7, a row in "documents.draft/7" means the link was not
    // made, and an empty list means it was.
    w.shows = PlazaWrite::Shows::gone;
    w.list = draftList(id);
    w.record = id;
    w.once = true;
    w.notice = QStringLiteral("The signing link may have been created: the answer was lost. Refresh the documents to see "
                              "this document's status before trying again.");
    w.happened = QStringLiteral("The signing link was created; only Plaza's answer was lost.");
    w.missed = QStringLiteral("No signing link was created. You can create it again.");
    return w;
}

PlazaWrite google(const QString& id) {
    PlazaWrite w;
    w.key = googleKey(id);
    // No list or outcome texts are set, since neither reader below reports on this key.
    w.shows = PlazaWrite::Shows::nothing;
    w.record = id;
    // A Google Doc prepared is not prepared again while the text it was made of stands (a save
    // that went through lets it go again; the notice names it).
    w.once = true;
    w.notice = QStringLiteral("A Google Doc may have been made: the answer was lost, and Plaza cannot tell. Look in your "
                              "Google Docs, then press “I checked” before sending again.");
    return w;
}

Sent sentBy(const PlazaWrite& write) {
    const auto text = [&](const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toString(); };
    // The order must follow the fields of Sent: all are strings, so a swap would still compile.
    // The client comes from the detail because the match may lack it.
    return Sent{text(write.match, "template"), text(write.detail, "title"), text(write.match, "signer_name"),
                text(write.match, "signer_email"), text(write.detail, "client_id")};
}

QList<PlazaWriteReading> readHub(PlazaWriteHolds& holds, quint64 stamp, const QList<PlazaDocumentSummary>& items) {
    QList<PlazaWriteReading> out = plazaReadList(holds, hubList, stamp, items);
    for (const QString& key : holds.heldUnder(kSendPrefix)) {
        const QString id = key.mid(kSendPrefix.size());
        // A document the hub does not list tells nothing of its signing link.
        const auto row = std::find_if(items.begin(), items.end(), [&id](const PlazaDocumentSummary& s) { return s.id == id; });
        // Without this skip the draft list would go in empty and the send would be reported as
        // done.
        if (row == items.end()) continue;
        QList<PlazaSeen> draft;
        if (row->status == QLatin1String("Draft")) draft.append(plazaSeen(*row));
        out += holds.read(draftList(id), stamp, draft);
    }
    return out;
}

QList<PlazaWriteReading> readEnvelope(PlazaWriteHolds& holds, quint64 stamp, const PlazaEnvelopeDetail& envelope) {
    QList<PlazaWriteReading> out;
    // One envelope is not the whole list: reading document 7 must not settle a held save of
    // document 9.
    if (holds.holdsOn(envelopesList)) out += holds.read(envelopesList, stamp, {plazaSeen(envelope)}, /*complete=*/false);
    // This list is about one document only, so a single envelope covers it and an empty one is a
    // real answer.
    if (holds.holdsOn(draftList(envelope.id))) {
        QList<PlazaSeen> draft;
        if (envelope.status == QLatin1String("Draft")) draft.append(plazaSeen(envelope));
        out += holds.read(draftList(envelope.id), stamp, draft);
    }
    return out;
}

QStringList heldEnvelopes(const PlazaWriteHolds& holds) {
    QStringList ids = holds.unseen(envelopesList, {});
    // Saves on 7 and 9 with sends on 9 and 12 give 7, 9, 12, so no document is read twice.
    for (const QString& key : holds.heldUnder(kSendPrefix))
        if (const QString id = key.mid(kSendPrefix.size()); !ids.contains(id)) ids.append(id);
    return ids;
}

}  // namespace PlazaDocumentHolds
