// Mail operations on the user's Google mailbox, all through the mail RPC endpoint.
#pragma once

#include "api/mail_rpc.h"
#include "api/outgoing_file.h"
#include "records/mail.h"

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

// Strict standard base64 (alphabet, padding, no line breaks); none when the text is not that.
std::optional<QByteArray> plazaStrictBase64(const QString& text);
