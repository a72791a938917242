#include "documents/documents_holds.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace PlazaDocumentHolds {

QString createKey(const QString& templateID) { return createPrefix + templateID; }
QString saveKey(const QString& id) { return QStringLiteral("documents.save/") + id; }
QString sendKey(const QString& id) { return QStringLiteral("documents.send/") + id; }
QString googleKey(const QString& id) { return QStringLiteral("documents.google/") + id; }

namespace {
std::optional<QJsonObject> objectOf(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}
QString text(const QJsonObject& o, const char* key) { return o.value(QLatin1String(key)).toString(); }
}  // namespace

QByteArray SentDraft::encoded() const {
    return QJsonDocument(QJsonObject{{QStringLiteral("template"), templateID},
                                     {QStringLiteral("title"), title},
                                     {QStringLiteral("signer_name"), signer},
                                     {QStringLiteral("signer_email"), email},
                                     {QStringLiteral("client_id"), clientID}})
        .toJson(QJsonDocument::Compact);
}

std::optional<SentDraft> SentDraft::decode(const QByteArray& bytes) {
    const std::optional<QJsonObject> o = objectOf(bytes);
    if (!o) return std::nullopt;
    return SentDraft{text(*o, "template"), text(*o, "title"), text(*o, "signer_name"), text(*o, "signer_email"),
                     text(*o, "client_id")};
}

std::optional<PlazaDocumentSummary> madeBy(const SentDraft& sent, const QList<PlazaDocumentSummary>& items) {
    for (const PlazaDocumentSummary& s : items)
        if (!s.isOlderDocument() && s.status == QLatin1String("Draft") && s.template_ == sent.templateID &&
            s.title == sent.title && s.signer_name == sent.signer && s.signer_email == sent.email)
            return s;
    return std::nullopt;
}

QByteArray SentSave::encoded() const {
    return QJsonDocument(QJsonObject{{QStringLiteral("title"), title},
                                     {QStringLiteral("body"), body},
                                     {QStringLiteral("signer_name"), signer},
                                     {QStringLiteral("signer_email"), email}})
        .toJson(QJsonDocument::Compact);
}

std::optional<SentSave> SentSave::decode(const QByteArray& bytes) {
    const std::optional<QJsonObject> o = objectOf(bytes);
    if (!o) return std::nullopt;
    return SentSave{text(*o, "title"), text(*o, "body"), text(*o, "signer_name"), text(*o, "signer_email")};
}

QString createNotice(const QString& title) {
    return QStringLiteral("The draft “") + title +
           QStringLiteral("” may have been created: the answer was lost. Refresh the documents and look for it before "
                          "creating it again.");
}

QString saveNotice() {
    return QStringLiteral("The save may have gone through: the answer was lost. Refresh the documents to see this draft as "
                          "stored before saving again.");
}

QString sendNotice() {
    return QStringLiteral("The signing link may have been created: the answer was lost. Refresh the documents to see this "
                          "document's status before trying again.");
}

QString googleNotice() {
    return QStringLiteral("A Google Doc may have been made: the answer was lost. Look in your Google Docs, then refresh the "
                          "documents before sending again.");
}

}  // namespace PlazaDocumentHolds
