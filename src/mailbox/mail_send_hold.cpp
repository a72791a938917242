#include "mailbox/mail_send_hold.h"

#include "records/text_rules.h"

#include "api/agent.h"
#include "api/errors.h"
#include "api/mail.h"
#include "api/plaza_api.h"
#include "api/write_holds.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// How far a message's date may stand before the send that made it (clocks of the client and
// the mailbox differ a little).
constexpr qint64 kClockSlackMs = 5 * 60 * 1000;
// How many Sent threads of the same subject are opened to find the message.
constexpr int kCandidates = 5;

QJsonArray texts(const QList<QString>& list) {
    QJsonArray out;
    for (const QString& s : list) out.append(s);
    return out;
}

qint64 detailMs(const QJsonObject& detail, const char* name) { return detail.value(QLatin1String(name)).toInteger(); }

// Whether `message` is the held send: written at or after the send started, its text the text
// that was sent (a mailbox may add the quoted history after it).
bool isTheSend(const PlazaMailMessage& message, const QJsonObject& detail) {
    if (message.date < detailMs(detail, "startedMs") - kClockSlackMs) return false;
    const QString sent = plazaStoredText(detail.value(QStringLiteral("text")).toString());
    return plazaStoredText(message.text).startsWith(sent);
}

}  // namespace

QByteArray plaza::mailbox::OutgoingMail::fingerprint() const {
    QJsonArray attached;
    for (const PlazaOutgoingFile& f : files)
        attached.append(QJsonArray{f.name, QString::fromLatin1(QCryptographicHash::hash(f.data, QCryptographicHash::Sha256).toHex())});
    const QJsonObject body{{QStringLiteral("to"), texts(to)},
                           {QStringLiteral("subject"), subject},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("replyThread"), replyThread ? QJsonValue(*replyThread) : QJsonValue()},
                           {QStringLiteral("replyMessage"), replyMessage ? QJsonValue(*replyMessage) : QJsonValue()},
                           {QStringLiteral("files"), attached}};
    return PlazaWriteHolds::fingerprint(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QString plaza::mailbox::composerHoldKey(const std::optional<QString>& replyThread) {
    return replyThread ? QStringLiteral("mail.reply/") + *replyThread : QStringLiteral("mail.send/new");
}

QString plaza::mailbox::customerHoldKey(const QString& draftKey) { return QStringLiteral("mail.customer/") + draftKey; }

QString plaza::mailbox::heldSendNotice() {
    return QStringLiteral("The message may already be queued: the answer from Quill Plaza was lost. Sending it unchanged "
                          "cannot send it twice. A changed message can go once Sent shows whether the first went out.");
}

QString plaza::mailbox::changedWhileHeldNotice() {
    return QStringLiteral("Not sent: the earlier message may already be queued, and this one differs from it. It can go "
                          "once Sent shows whether the earlier one went out (checking now), or send the earlier one unchanged.");
}

void plaza::mailbox::holdSend(PlazaAPI& api, const QString& key, const QString& requestKey, const OutgoingMail& mail) {
    PlazaWriteHolds::Hold hold;
    hold.notice = heldSendNotice();
    hold.requestKey = requestKey;
    hold.sent = mail.fingerprint();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const std::optional<PlazaWriteHolds::Hold> before = api.holds().held(key);
    hold.detail = QJsonObject{
        {QStringLiteral("to"), texts(mail.to)},
        {QStringLiteral("subject"), mail.subject},
        {QStringLiteral("text"), mail.text},
        {QStringLiteral("replyThread"), mail.replyThread ? QJsonValue(*mail.replyThread) : QJsonValue()},
        // The first attempt started the queue; a later attempt under the same key cannot start it again.
        {QStringLiteral("startedMs"), before ? detailMs(before->detail, "startedMs") : now},
        {QStringLiteral("failedMs"), now},
    };
    api.holds().hold(key, std::move(hold));
}

plaza::mailbox::SendPlan plaza::mailbox::planSend(PlazaAPI& api, const QString& key, const QString& ownKey,
                                                  const OutgoingMail& mail) {
    const std::optional<PlazaWriteHolds::Hold> hold = api.holds().held(key);
    if (!hold) return {SendPlan::fresh, ownKey};
    if (hold->sent == mail.fingerprint()) return {SendPlan::retry, hold->requestKey};
    return {SendPlan::held, {}};
}

std::optional<qint64> plaza::mailbox::checkConclusiveAt(PlazaAPI& api, const QString& key, qint64 settleMs) {
    const std::optional<PlazaWriteHolds::Hold> hold = api.holds().held(key);
    if (!hold) return std::nullopt;
    return detailMs(hold->detail, "failedMs") + settleMs;
}

QCoro::Task<plaza::mailbox::SendCheck> plaza::mailbox::checkHeldSend(PlazaAPI& api, QString key, qint64 settleMs) {
    const std::optional<PlazaWriteHolds::Hold> hold = api.holds().held(key);
    if (!hold) co_return SendCheck::none;
    const QJsonObject detail = hold->detail;
    const quint64 stamp = api.holds().readStarted();
    const qint64 readAt = QDateTime::currentMSecsSinceEpoch();
    bool found = false;
    try {
        const QString thread = detail.value(QStringLiteral("replyThread")).toString();
        if (!thread.isEmpty()) {
            const PlazaMailThread t = co_await mailThread(api, thread);
            for (const PlazaMailMessage& m : t.messages) found = found || isTheSend(m, detail);
        } else {
            const PlazaMailInbox sent = co_await mailInbox(api, QStringLiteral("sent"));
            const QString subject = detail.value(QStringLiteral("subject")).toString().trimmed();
            QList<QString> candidates;
            for (const PlazaMailSection& s : sent.sections)
                for (const PlazaMailCard& c : s.threads)
                    if (c.subject.trimmed() == subject && c.lastMs >= detailMs(detail, "startedMs") - kClockSlackMs &&
                        candidates.size() < kCandidates)
                        candidates.append(c.id);
            for (const QString& id : candidates) {
                const PlazaMailThread t = co_await mailThread(api, id);
                for (const PlazaMailMessage& m : t.messages) found = found || isTheSend(m, detail);
                if (found) break;
            }
        }
    } catch (...) {
        if (PlazaAPIError::isSignedOut(std::current_exception())) throw;
        co_return SendCheck::unknown;
    }
    // A later attempt that failed while this read ran is not told about by it.
    const std::optional<PlazaWriteHolds::Hold> now = api.holds().held(key);
    if (!now) co_return SendCheck::none;
    if (detailMs(now->detail, "failedMs") != detailMs(detail, "failedMs")) co_return SendCheck::unknown;
    if (found) co_return api.holds().settle(key, stamp) ? SendCheck::sent : SendCheck::unknown;
    if (readAt < detailMs(detail, "failedMs") + settleMs) co_return SendCheck::unknown;
    co_return api.holds().settle(key, stamp) ? SendCheck::notSent : SendCheck::unknown;
}

QString plaza::mailbox::askHoldKey(const QString& threadID) { return QStringLiteral("mail.ask/") + threadID; }
QString plaza::mailbox::generateHoldKey(const QString& threadID) { return QStringLiteral("mail.generate/") + threadID; }

void plaza::mailbox::holdAgentRequest(PlazaAPI& api, const QString& key, const QString& content) {
    PlazaWriteHolds::Hold hold;
    hold.notice = QStringLiteral("The request may have reached Quill: the answer from Quill Plaza was lost.");
    hold.sent = PlazaWriteHolds::fingerprint(content.toUtf8());
    hold.detail = QJsonObject{{QStringLiteral("content"), content},
                              {QStringLiteral("startedMs"), QDateTime::currentMSecsSinceEpoch()}};
    api.holds().hold(key, std::move(hold));
}

std::optional<QString> plaza::mailbox::heldAgentRequest(PlazaAPI& api, const QString& key) {
    const std::optional<PlazaWriteHolds::Hold> hold = api.holds().held(key);
    if (!hold) return std::nullopt;
    return hold->detail.value(QStringLiteral("content")).toString();
}

QCoro::Task<plaza::mailbox::SendCheck> plaza::mailbox::checkHeldAgentRequest(PlazaAPI& api, QString key) {
    const std::optional<PlazaWriteHolds::Hold> hold = api.holds().held(key);
    if (!hold) co_return SendCheck::none;
    const QJsonObject detail = hold->detail;
    const quint64 stamp = api.holds().readStarted();
    bool found = false;
    try {
        const PlazaAgentConversation conversation = co_await agentConversation(api);
        const QString content = plazaStoredText(detail.value(QStringLiteral("content")).toString());
        for (const PlazaAgentRequest& r : conversation.requests) {
            if (plazaStoredText(r.content) != content) continue;
            // An older request with the same words (the same thread's reply asked for before)
            // is not this one; a time that cannot be read counts as this one.
            const QDateTime at = QDateTime::fromString(r.created_at, Qt::ISODateWithMs);
            found = found || !at.isValid() || at.toMSecsSinceEpoch() >= detailMs(detail, "startedMs") - kClockSlackMs;
        }
    } catch (...) {
        if (PlazaAPIError::isSignedOut(std::current_exception())) throw;
        co_return SendCheck::unknown;
    }
    if (!api.holds().settle(key, stamp)) co_return api.holds().isHeld(key) ? SendCheck::unknown : SendCheck::none;
    co_return found ? SendCheck::sent : SendCheck::notSent;
}

