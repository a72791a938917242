// Mail operations on the user's Google mailbox, all through the mail RPC endpoint.
#pragma once

#include "api/mail_rpc.h"
#include "api/outgoing_file.h"
#include "records/mail.h"

#include <QUrl>

constexpr int kPlazaMailMaxFiles = 20;
constexpr qint64 kPlazaMailMaxSendBytes = 18 * 1024 * 1024;
constexpr qint64 kPlazaMailMaxAttachmentBytes = 15 * 1024 * 1024;

// "mail.send". Refuses more than 20 files or more than 18 MiB of file data before sending, with
// "Attach up to 20 files totaling 18 MB.". `replyTo` is sent only with a reply thread id.
QCoro::Task<PlazaMailQueued> sendMail(PlazaAPI& api, QList<QString> to, QString subject, QString text, QString key,
                                      std::optional<QString> replyThread, std::optional<QString> replyMessage,
                                      QList<PlazaOutgoingFile> files);
// "mail.cancelSend": whether the queued send was cancelled.
QCoro::Task<bool> cancelMailSend(PlazaAPI& api, QString sendID);
// "mail.inbox" {view[, cursor]}.
QCoro::Task<PlazaMailInbox> mailInbox(PlazaAPI& api, QString view, std::optional<QString> cursor = std::nullopt);
// "mail.search" {q}.
QCoro::Task<PlazaMailInbox> mailSearch(PlazaAPI& api, QString query);
// "mail.thread" {threadId}: the thread inside the reply.
QCoro::Task<PlazaMailThread> mailThread(PlazaAPI& api, QString threadID);
// "mail.attachment": the file's bytes, checked against the reply's size (at most 15 MiB).
QCoro::Task<QByteArray> mailAttachment(PlazaAPI& api, QString threadID, QString messageID, QString attachmentID);
// "mail.accounts": the user's send-as addresses.
QCoro::Task<QList<PlazaMailAccount>> mailAccounts(PlazaAPI& api);
// GET /api/plaza-mail/status.
QCoro::Task<PlazaMailStatus> mailStatus(PlazaAPI& api);

// "mail.labels": the mailbox's labels in reply order.
QCoro::Task<QList<PlazaMailLabel>> mailLabels(PlazaAPI& api);
// "mail.drafts.list" with empty params.
QCoro::Task<PlazaMailReplyDrafts> mailReplyDrafts(PlazaAPI& api);
// "mail.drafts.act": {id, action "skip"} when `skip`, else {id, action "instruct", text}.
QCoro::Task<void> actOnMailDraft(PlazaAPI& api, QString draftID, bool skip, QString instruction);

// A thread action sent through the mail RPC.
struct PlazaMailAction {
    enum Kind { pin, snooze, label, done, trash, untrash, unread, inbox };
    Kind kind = done;
    bool pinned = false;  // pin
    qint64 untilMs = 0;   // snooze
    QString labelName;    // label
    static PlazaMailAction makePin(bool on) { return {pin, on, 0, {}}; }
    static PlazaMailAction makeSnooze(qint64 ms) { return {snooze, false, ms, {}}; }
    static PlazaMailAction makeLabel(QString name) { return {label, false, 0, std::move(name)}; }
    static PlazaMailAction make(Kind k) { return {k, false, 0, {}}; }

    // The RPC method and params ("threadId" is added by performMailAction).
    QString method() const;
    QJsonObject params() const;
    // The thread to select after a list change (see the mail screen's selection rule).
    static std::optional<QString> nextSelection(const std::optional<QString>& current, const QList<QString>& before,
                                                const QList<QString>& after);
};
// Sends the action for a thread: {"threadId"} plus the action's params.
QCoro::Task<void> performMailAction(PlazaAPI& api, PlazaMailAction action, QString threadID);

inline constexpr int kPlazaMailMaxSignedImages = 60;
inline constexpr qint64 kPlazaMailMaxProxyImageBytes = 5 * 1024 * 1024;
// "mail.images.sign": signs the first 60 http(s) URLs; the map holds only proxy paths on the
// service ("/api/plaza-mail/img?…" without "://"). No qualifying URL: empty map, no request.
QCoro::Task<QMap<QUrl, QString>> signMailImages(PlazaAPI& api, QList<QUrl> urls);
QMap<QUrl, QString> plazaMailProxyPaths(const QMap<QString, QString>& images, const QList<QString>& requested);
bool plazaIsMailProxyPath(const QString& path);
// The bytes behind a signed proxy path (at most 5 MiB); other paths fail with invalidResponse
// before any request.
QCoro::Task<QByteArray> mailProxyImage(PlazaAPI& api, QString path);

// Strict standard base64 (alphabet, padding, no line breaks); none when the text is not that.
std::optional<QByteArray> plazaStrictBase64(const QString& text);
