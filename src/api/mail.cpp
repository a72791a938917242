/*
 * Runs the mail operations, mostly by packing the arguments into a JSON object and passing it with
 * a method name to mailRPC; the status read and the image download use PlazaAPI directly. Outgoing
 * files are checked before sending, and downloaded attachments are checked against their stated
 * size. For pictures in messages, signMailImages obtains a proxy path per address and
 * mailProxyImage loads one such path, both relying on plazaIsMailProxyPath. A PlazaMailAction
 * supplies its own method and parameters, which performMailAction joins with the thread id.
 */
#include "api/mail.h"


QCoro::Task<PlazaMailQueued> sendMail(PlazaAPI& api, QList<QString> to, QString subject, QString text, QString key,
                                      std::optional<QString> replyThread, std::optional<QString> replyMessage,
                                      QList<PlazaOutgoingFile> files) {
    // The total counts raw bytes, before base64 makes them a third larger: 18 MB of files travels
    // as about 24 MB of text. Reaching a limit exactly is allowed. The error carries status 0, so
    // plazaMayHaveHappened answers false: nothing was sent.
    qint64 total = 0;
    for (const PlazaOutgoingFile& f : files) total += f.data.size();
    if (files.size() > kPlazaMailMaxFiles || total > kPlazaMailMaxSendBytes)
        throw PlazaAPIError::server(QString::fromLatin1("Attach up to 20 files totaling 18 MB."));

    QJsonArray attachments;
    for (const PlazaOutgoingFile& f : files)
        attachments.append(QJsonObject{{QStringLiteral("name"), f.name},
                                       {QStringLiteral("mime"), PlazaAPI::attachmentMIME(f.name)},
                                       {QStringLiteral("dataBase64"), QString::fromLatin1(f.data.toBase64())}});
    QJsonObject params{{QStringLiteral("to"), QJsonArray::fromStringList(to)},
                       {QStringLiteral("cc"), QJsonArray()},
                       {QStringLiteral("bcc"), QJsonArray()},
                       {QStringLiteral("subject"), subject},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("idempotencyKey"), key},
                       {QStringLiteral("attachments"), attachments}};
    // The thread decides whether this is a reply: a message id without a thread is dropped, and a
    // thread without a message id sends an empty `messageId`.
    if (replyThread)
        params.insert(QStringLiteral("replyTo"),
                      QJsonObject{{QStringLiteral("threadId"), *replyThread},
                                  {QStringLiteral("messageId"), replyMessage.value_or(QString())}});
    const QString method = QStringLiteral("mail.send");
    co_return co_await mailRPC<PlazaMailQueued>(api, method, params);
}

QCoro::Task<bool> cancelMailSend(PlazaAPI& api, QString sendID) {
    const QString method = QStringLiteral("mail.cancelSend");
    const QJsonObject params{{QStringLiteral("sendId"), sendID}};
    const PlazaMailCancelled reply = co_await mailRPC<PlazaMailCancelled>(api, method, params);
    co_return reply.cancelled;
}

QCoro::Task<PlazaMailInbox> mailInbox(PlazaAPI& api, QString view, std::optional<QString> cursor) {
    QJsonObject params{{QStringLiteral("view"), view}};
    // Without a cursor the key is left out altogether rather than sent as null.
    if (cursor) params.insert(QStringLiteral("cursor"), *cursor);
    const QString method = QStringLiteral("mail.inbox");
    co_return co_await mailRPC<PlazaMailInbox>(api, method, params);
}

QCoro::Task<PlazaMailInbox> mailSearch(PlazaAPI& api, QString query) {
    const QString method = QStringLiteral("mail.search");
    const QJsonObject params{{QStringLiteral("q"), query}};
    co_return co_await mailRPC<PlazaMailInbox>(api, method, params);
}

QCoro::Task<PlazaMailThread> mailThread(PlazaAPI& api, QString threadID) {
    const QString method = QStringLiteral("mail.thread");
    const QJsonObject params{{QStringLiteral("threadId"), threadID}};
    const PlazaMailThreadResponse reply = co_await mailRPC<PlazaMailThreadResponse>(api, method, params);
    co_return reply.thread;
}

// Gives all the bytes or none, never a partly decoded result. An empty text passes and yields zero
// bytes, which is distinct from nullopt.
std::optional<QByteArray> plazaStrictBase64(const QString& text) {
    // Standard alphabet in groups of four, "=" padding only at the very end, nothing else.
    if (text.size() % 4 != 0) return std::nullopt;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool alphabet = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
                              c == u'+' || c == u'/';
        if (alphabet) continue;
        // "=" may stand last, or next to last when another "=" follows. "QQ==" passes and decodes
        // to one byte; "QQ=A" fails at index 2 and "Q===" at index 1.
        const bool padding = c == u'=' && (i == n - 1 || (i == n - 2 && text.at(n - 1) == u'='));
        if (!padding) return std::nullopt;
    }
    auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result) return std::nullopt;
    return *result;
}

QCoro::Task<QByteArray> mailAttachment(PlazaAPI& api, QString threadID, QString messageID, QString attachmentID) {
    const QString method = QStringLiteral("mail.attachment");
    const QJsonObject params{{QStringLiteral("threadId"), threadID},
                             {QStringLiteral("messageId"), messageID},
                             {QStringLiteral("attachmentId"), attachmentID}};
    const PlazaMailDownloadedFile file = co_await mailRPC<PlazaMailDownloadedFile>(api, method, params);
    // The stated size is tested first, so an oversized file is refused before its text is decoded.
    // The decoded length must then equal that size, which catches a shortened file and also a
    // negative size.
    if (file.size > kPlazaMailMaxAttachmentBytes) throw PlazaAPIError::invalidResponse();
    const std::optional<QByteArray> bytes = plazaStrictBase64(file.dataBase64);
    if (!bytes || bytes->size() != file.size) throw PlazaAPIError::invalidResponse();
    co_return *bytes;
}

QCoro::Task<QList<PlazaMailAccount>> mailAccounts(PlazaAPI& api) {
    const QString method = QStringLiteral("mail.accounts");
    const PlazaMailAccounts reply = co_await mailRPC<PlazaMailAccounts>(api, method, QJsonObject());
    co_return reply.accounts;
}

QCoro::Task<PlazaMailStatus> mailStatus(PlazaAPI& api) {
    const QString path = QStringLiteral("/api/plaza-mail/status");
    co_return co_await api.request<PlazaMailStatus>(path, plaza::verb::get);
}

QCoro::Task<QList<PlazaMailLabel>> mailLabels(PlazaAPI& api) {
    const QString method = QStringLiteral("mail.labels");
    const PlazaMailLabels reply = co_await mailRPC<PlazaMailLabels>(api, method, QJsonObject());
    co_return reply.labels;
}

QCoro::Task<PlazaMailReplyDrafts> mailReplyDrafts(PlazaAPI& api) {
    const QString method = QStringLiteral("mail.drafts.list");
    co_return co_await mailRPC<PlazaMailReplyDrafts>(api, method, QJsonObject());
}

QCoro::Task<void> actOnMailDraft(PlazaAPI& api, QString draftID, bool skip, QString instruction) {
    QJsonObject params{{QStringLiteral("id"), draftID}};
    // `instruction` matters only without `skip`; a skip leaves it out of the request.
    if (skip) {
        params.insert(QStringLiteral("action"), QStringLiteral("skip"));
    } else {
        params.insert(QStringLiteral("action"), QStringLiteral("instruct"));
        params.insert(QStringLiteral("text"), instruction);
    }
    const QString method = QStringLiteral("mail.drafts.act");
    co_await mailRPC<PlazaMailOK>(api, method, params);
}

QString PlazaMailAction::method() const {
    switch (kind) {
    case pin: return QStringLiteral("mail.pin");
    case snooze: return QStringLiteral("mail.snooze");
    case label: return QStringLiteral("mail.label");
    // The kinds that land here share one method and differ only in the `action` word from
    // params(). A new kind would land here as well, so it needs a matching case there, or it goes
    // out with no parameters of its own.
    default: return QStringLiteral("mail.modify");
    }
}

QJsonObject PlazaMailAction::params() const {
    switch (kind) {
    case pin: return {{QStringLiteral("pinned"), pinned}};
    case snooze: return {{QStringLiteral("untilMs"), untilMs}};
    // `add` is fixed to true, so this action can put a label on but not take one off.
    case label: return {{QStringLiteral("label"), labelName}, {QStringLiteral("add"), true}};
    case done: return {{QStringLiteral("action"), QStringLiteral("done")}};
    case trash: return {{QStringLiteral("action"), QStringLiteral("trash")}};
    case untrash: return {{QStringLiteral("action"), QStringLiteral("untrash")}};
    case unread: return {{QStringLiteral("action"), QStringLiteral("unread")}};
    case inbox: return {{QStringLiteral("action"), QStringLiteral("inbox")}};
    }
    return {};
}

// Keeps the selection near where it was once rows have gone: the current row if it is still
// listed, else the nearest later survivor, else the nearest earlier one. With before [a, b, c, d]
// and current b, after [a, d] gives d, and after [a] gives a.
std::optional<QString> PlazaMailAction::nextSelection(const std::optional<QString>& current,
                                                      const QList<QString>& before, const QList<QString>& after) {
    if (!current) return std::nullopt;
    if (after.contains(*current)) return current;
    const qsizetype i = before.indexOf(*current);
    // A current row absent from both lists has no position to search from, so the first remaining
    // row is taken.
    if (i < 0) return after.isEmpty() ? std::nullopt : std::optional<QString>(after.front());
    for (qsizetype k = i + 1; k < before.size(); ++k)
        if (after.contains(before[k])) return before[k];
    for (qsizetype k = i - 1; k >= 0; --k)
        if (after.contains(before[k])) return before[k];
    // Reached when no neighbour survived. The selection is then cleared even if `after` holds new
    // rows.
    return std::nullopt;
}

QCoro::Task<void> performMailAction(PlazaAPI& api, PlazaMailAction action, QString threadID) {
    QJsonObject params{{QStringLiteral("threadId"), threadID}};
    const QJsonObject own = action.params();
    // insert replaces an equal key, so an action's own parameters must not include `threadId`, or
    // they would redirect the call to another thread. A pin sends {threadId, pinned}.
    for (auto it = own.begin(); it != own.end(); ++it) params.insert(it.key(), it.value());
    const QString method = action.method();
    co_await mailRPC<PlazaMailOKReply>(api, method, params);
}

bool plazaIsMailProxyPath(const QString& path) {
    // The "?" belongs to the prefix, so the bare path is refused. "://" is refused anywhere, the
    // query included; an address nested there passes only when percent-encoded.
    return path.startsWith(QLatin1String("/api/plaza-mail/img?")) && !path.contains(QLatin1String("://"));
}

QMap<QUrl, QString> plazaMailProxyPaths(const QMap<QString, QString>& images, const QList<QString>& requested) {
    QMap<QUrl, QString> out;
    for (const QString& address : requested) {
        const auto it = images.constFind(address);
        // Walking the requested addresses means extra entries in the reply are ignored. One that
        // is missing or has no proxy path is left out without an error, so the result can be
        // shorter than the request.
        if (it == images.constEnd() || !plazaIsMailProxyPath(*it)) continue;
        const QUrl url(address, QUrl::StrictMode);
        if (!url.isValid() || url.isEmpty()) continue;
        // Addresses that parse to equal URLs share one entry, and the later one's path stays.
        out.insert(url, *it);
    }
    return out;
}

QCoro::Task<QMap<QUrl, QString>> signMailImages(PlazaAPI& api, QList<QUrl> urls) {
    QList<QString> requested;
    QJsonArray list;
    for (const QUrl& u : urls) {
        const QString scheme = u.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) continue;
        // Tested after the scheme, so skipped addresses such as data: take no place in the quota,
        // while repeated ones each do. Whatever lies beyond the limit is dropped silently.
        if (requested.size() >= kPlazaMailMaxSignedImages) break;
        // The same encoded text is sent and kept for the lookup in plazaMailProxyPaths, which
        // finds an image only by an exact match.
        requested.append(u.toString(QUrl::FullyEncoded));
        list.append(requested.back());
    }
    // A message without web pictures costs no request.
    if (requested.isEmpty()) co_return QMap<QUrl, QString>();
    const QString method = QStringLiteral("mail.images.sign");
    const QJsonObject params{{QStringLiteral("urls"), list}};
    const PlazaMailSignedImages reply = co_await mailRPC<PlazaMailSignedImages>(api, method, params);
    co_return plazaMailProxyPaths(reply.images, requested);
}

QCoro::Task<QByteArray> mailProxyImage(PlazaAPI& api, QString path) {
    // The path is tested again because it comes from the caller, not straight from signMailImages;
    // a refused one fails before any download starts.
    if (!plazaIsMailProxyPath(path)) throw PlazaAPIError::invalidResponse();
    co_return co_await api.downloadFile(path, kPlazaMailMaxProxyImageBytes);
}
