// Mail records: the Google mailbox as the Plaza service serves it through its mail RPC
// endpoint. Keys are camelCase and matched exactly. Instants are integer milliseconds.
#pragma once

#include "records/decode.h"

// A mail address with its display name.
struct PlazaMailPerson {
    QString name;
    QString email;
    PLAZA_FIELDS(PlazaMailPerson, name, email)
};

// One send-as address.
struct PlazaMailAccount {
    QString address;
    QString name;
    PLAZA_FIELDS(PlazaMailAccount, address, name)
    bool operator==(const PlazaMailAccount&) const = default;
};
PLAZA_HASHABLE(PlazaMailAccount)

struct PlazaMailStatus {
    bool configured = false;
    QString email;
    bool gmail = false;
    bool organize = false;
    bool calendar = false;
    bool sending = false;
    PLAZA_FIELDS(PlazaMailStatus, configured, email, gmail, organize, calendar, sending)
};

struct PlazaMailCard {
    QString id;
    PlazaMailPerson from;
    QString subject;
    QString snippet;
    qint64 lastMs = 0;
    qint64 count = 0;
    bool unread = false;
    bool starred = false;
    bool pinned = false;
    bool hasAttachments = false;
    QString category;
    PLAZA_FIELDS(PlazaMailCard, id, from, subject, snippet, lastMs, count, unread, starred, pinned, hasAttachments,
                 category)
    const QString& listID() const { return id; }
};

struct PlazaMailSection {
    QString id;
    QString title;
    QList<PlazaMailCard> threads;
    PLAZA_FIELDS(PlazaMailSection, id, title, threads)
    const QString& listID() const { return id; }
};

struct PlazaMailInbox {
    QList<PlazaMailSection> sections;
    std::optional<QString> nextCursor;
    PLAZA_FIELDS(PlazaMailInbox, sections, nextCursor)
};

struct PlazaMailAttachment {
    QString id;
    QString name;
    qint64 size = 0;
    std::optional<QString> mime;
    PLAZA_FIELDS(PlazaMailAttachment, id, name, size, mime)
    const QString& listID() const { return id; }
};

struct PlazaMailMessage {
    QString id;
    PlazaMailPerson from;
    QList<PlazaMailPerson> to;
    std::optional<QList<PlazaMailPerson>> cc;
    qint64 date = 0;
    QString text;
    std::optional<QString> html;
    bool unread = false;
    QString snippet;
    QList<PlazaMailAttachment> attachments;
    PLAZA_FIELDS(PlazaMailMessage, id, from, to, cc, date, text, html, unread, snippet, attachments)
    const QString& listID() const { return id; }
};

struct PlazaMailThread {
    QString id;
    QString subject;
    QList<PlazaMailMessage> messages;
    bool readOnly = false;
    PLAZA_FIELDS(PlazaMailThread, id, subject, messages, readOnly)
};

struct PlazaMailThreadResponse {
    PlazaMailThread thread;
    PLAZA_FIELDS(PlazaMailThreadResponse, thread)
};

// Receipt of a send the service has queued; `sendId` cancels it during the undo period.
struct PlazaMailQueued {
    bool queued = false;
    QString sendId;
    qint64 sendsAtMs = 0;
    PLAZA_FIELDS(PlazaMailQueued, queued, sendId, sendsAtMs)
};

struct PlazaMailCancelled {
    bool cancelled = false;
    PLAZA_FIELDS(PlazaMailCancelled, cancelled)
};

struct PlazaMailAccounts {
    QList<PlazaMailAccount> accounts;
    PLAZA_FIELDS(PlazaMailAccounts, accounts)
};

struct PlazaMailDownloadedFile {
    QString name;
    qint64 size = 0;
    QString dataBase64;
    PLAZA_FIELDS(PlazaMailDownloadedFile, name, size, dataBase64)
};

// One label of the mailbox ("mail.labels").
struct PlazaMailLabel {
    QString id;
    QString name;
    PLAZA_FIELDS(PlazaMailLabel, id, name)
    bool operator==(const PlazaMailLabel&) const = default;
};

struct PlazaMailLabels {
    QList<PlazaMailLabel> labels;
    PLAZA_FIELDS(PlazaMailLabels, labels)
};

// A reply the agent drafted on the service for an incoming message ("mail.drafts.list").
struct PlazaMailReplyDraft {
    QString id;
    QString threadId;
    QString messageId;
    PlazaMailPerson from;
    QString subject;
    QString preview;
    QString draft;
    QString status;  // "ready" when finished
    qint64 createdMs = 0;
    PLAZA_FIELDS(PlazaMailReplyDraft, id, threadId, messageId, from, subject, preview, draft, status, createdMs)
    const QString& listID() const { return id; }
};

struct PlazaMailReplyDrafts {
    bool enabled = false;
    QList<PlazaMailReplyDraft> drafts;
    PLAZA_FIELDS(PlazaMailReplyDrafts, enabled, drafts)
};

// Reply of "mail.images.sign": requested address (exactly as sent) to its signed proxy path.
struct PlazaMailSignedImages {
    std::optional<QString> path;
    QMap<QString, QString> images;
    PLAZA_FIELDS(PlazaMailSignedImages, path, images)
};

// The generic acknowledgement of a mail RPC; `ok` is not examined.
struct PlazaMailOK {
    std::optional<bool> ok;
    PLAZA_FIELDS(PlazaMailOK, ok)
};
using PlazaMailOKReply = PlazaMailOK;

// The reply that opens a Google connection for mail or calendar. The caller accepts `url` only
// as https on the service's own host with the path "/api/native/google/start".
struct PlazaGoogleConnectionStart {
    QString url;
    qint64 expiresIn = 0;
    PLAZA_FIELDS(PlazaGoogleConnectionStart, url, expiresIn)
};

PLAZA_EXTERN_DECODERS(PlazaMailPerson, PlazaMailAccount, PlazaMailStatus, PlazaMailCard, PlazaMailSection, PlazaMailInbox, PlazaMailAttachment, PlazaMailMessage, PlazaMailThread, PlazaMailThreadResponse, PlazaMailQueued, PlazaMailCancelled, PlazaMailAccounts, PlazaMailDownloadedFile, PlazaGoogleConnectionStart)
