// Customer conversation records. The list row, the conversation and its entries are read
// tolerantly: only `id` is required, every other field falls back, flags take a boolean or an
// integer, and an unreadable element of one of their lists is skipped on its own (the rest of
// the history stays). The alert, the delivery and the board records are read strictly.
#pragma once

#include "records/decode.h"

#include <QList>
#include <QString>
#include <optional>

// One row of the conversation list, read by a handwritten fromJson because its keys need
// fallbacks. The defaults below apply to a row built in code; the reader sets every field itself.
struct PlazaInboxThreadSummary {
    QString id;
    QString kind = QStringLiteral("Text");
    std::optional<QString> client_id;
    QString customer_address;
    std::optional<QString> owner_name;
    std::optional<QString> client_name;
    QString preview;
    bool preview_draft = false;
    QString last_message_at;
    bool unreplied = false;

    static PlazaInboxThreadSummary fromJson(const QJsonValue& v);
    // Passes the same ten keys that fromJson reads, so a new field needs an entry in both. A time
    // taken from "updated_at" is still passed as "last_message_at".
    template <class V> void visitFields(V&& v) const {
        v("id", id); v("kind", kind); v("client_id", client_id); v("customer_address", customer_address);
        v("owner_name", owner_name); v("client_name", client_name); v("preview", preview);
        v("preview_draft", preview_draft); v("last_message_at", last_message_at); v("unreplied", unreplied);
    }
    // Compares every field, so two rows with the same listID differ once the preview or the
    // unreplied flag changes.
    bool operator==(const PlazaInboxThreadSummary&) const = default;
    const QString& listID() const { return id; }
};
PLAZA_HASHABLE(PlazaInboxThreadSummary)

struct PlazaInboxList {
    QList<PlazaInboxThreadSummary> threads;
    // Read from the reply rather than counted from `threads`, so code that changes a row's flag
    // must adjust this number itself.
    qint64 unreplied_count = 0;
    PLAZA_FIELDS(PlazaInboxList, threads, unreplied_count)
    bool operator==(const PlazaInboxList&) const = default;
};

// Used for both the assignees and the mention targets of a conversation.
struct PlazaInboxPerson {
    QString id;
    QString name;
    PLAZA_FIELDS(PlazaInboxPerson, id, name)
    bool operator==(const PlazaInboxPerson&) const = default;
};
PLAZA_HASHABLE(PlazaInboxPerson)

struct PlazaInboxAttachment {
    QString id;
    QString name;
    QString status;
    PLAZA_FIELDS(PlazaInboxAttachment, id, name, status)
    bool operator==(const PlazaInboxAttachment&) const = default;
};
PLAZA_HASHABLE(PlazaInboxAttachment)

struct PlazaInboxEntry {
    QString id;
    // Steers heading() and isDraft(): "note" and "outbound" are compared exactly, and everything
    // else is treated as coming from the customer.
    QString direction = QStringLiteral("inbound");
    QString body;
    std::optional<QString> author_name;
    std::optional<QString> message_id;
    std::optional<QString> provider_key;
    std::optional<QString> status;
    // Kept as the text received; nothing here parses it or checks its format.
    QString created_at;
    QList<QString> mentions;
    QList<PlazaInboxAttachment> attachments;
    bool can_discard = false;

    static PlazaInboxEntry fromJson(const QJsonValue& v);
    // Passes stored fields only; the heading and the draft state are derived and have no key.
    template <class V> void visitFields(V&& v) const {
        v("id", id); v("direction", direction); v("body", body); v("author_name", author_name);
        v("message_id", message_id); v("provider_key", provider_key); v("status", status); v("created_at", created_at);
        v("mentions", mentions); v("attachments", attachments); v("can_discard", can_discard);
    }
    // The lists take part in order, so the same mentions in another order make two entries
    // unequal.
    bool operator==(const PlazaInboxEntry&) const = default;
    const QString& listID() const { return id; }

    // An unsent reply draft: direction "outbound" and status exactly "Draft".
    bool isDraft() const;
    // "Internal note · <author>", "Reply · <author>" ("Teammate" without one), else
    // "Customer · <author>" or `customer` without one.
    QString heading(const QString& customer) const;
};
PLAZA_HASHABLE(PlazaInboxEntry)

struct PlazaInboxThread {
    QString id;
    QString kind = QStringLiteral("Text");
    std::optional<QString> client_id;
    QString customer_address;
    QString business_address;
    std::optional<QString> owner_id;
    std::optional<QString> snoozed_until;
    // Never empty merely because the key is missing, so it can't tell whether a client is matched;
    // `client_id` stays absent in that case.
    QString client_name = QStringLiteral("Unmatched customer");
    QList<PlazaInboxEntry> entries;
    bool can_edit = false;
    bool can_send = false;
    bool ai_configured = false;
    // Absent and empty mean the same to fromAddress(), which then uses `business_address`.
    std::optional<QString> sending_address;
    QList<PlazaInboxPerson> assignees;
    QList<PlazaInboxPerson> mention_targets;

    static PlazaInboxThread fromJson(const QJsonValue& v);
    // Passes values as they stand after the fallbacks: a conversation read without a client name
    // passes "Unmatched customer", not an absent value.
    template <class V> void visitFields(V&& v) const {
        v("id", id); v("kind", kind); v("client_id", client_id); v("customer_address", customer_address);
        v("business_address", business_address); v("owner_id", owner_id); v("snoozed_until", snoozed_until);
        v("client_name", client_name); v("entries", entries); v("can_edit", can_edit); v("can_send", can_send);
        v("ai_configured", ai_configured); v("sending_address", sending_address); v("assignees", assignees);
        v("mention_targets", mention_targets);
    }
    bool operator==(const PlazaInboxThread&) const = default;
    // Exact and case-sensitive, so a conversation without a kind, which falls back to "Text", is
    // not email.
    bool isEmail() const { return kind == QLatin1String("Email"); }
    // The address replies go out from: the sending address when given and not empty.
    QString fromAddress() const;
};

// Carries its own copy of the text and client name beside the two ids, so it can be shown without
// the conversation loaded.
struct PlazaInboxNotification {
    QString entry_id;
    QString thread_id;
    QString reason;
    QString body;
    std::optional<QString> client_name;
    PLAZA_FIELDS(PlazaInboxNotification, entry_id, thread_id, reason, body, client_name)
    bool operator==(const PlazaInboxNotification&) const = default;
};

// `status` is plain text with no fixed set of values here, and `note` may be absent.
struct PlazaMessageDelivery {
    QString status;
    std::optional<QString> note;
    PLAZA_FIELDS(PlazaMessageDelivery, status, note)
    bool operator==(const PlazaMessageDelivery&) const = default;
};

// `access` is optional, so code using it has to handle a board that states none.
struct PlazaBoardSummary {
    QString id;
    QString name;
    std::optional<QString> access;
    PLAZA_FIELDS(PlazaBoardSummary, id, name, access)
    bool operator==(const PlazaBoardSummary&) const = default;
};

// Declares no equality of its own; compare the `boards` lists instead.
struct PlazaBoardList {
    QList<PlazaBoardSummary> boards;
    PLAZA_FIELDS(PlazaBoardList, boards)
};
// Holds nothing but the id, so the conversation's other fields have to come from elsewhere.
struct PlazaInboxCreated {
    QString id;
    PLAZA_FIELDS(PlazaInboxCreated, id)
};
// The client id is a plain string here, unlike the optional one in a row or conversation.
struct PlazaInboxCustomer {
    QString client_id;
    PLAZA_FIELDS(PlazaInboxCustomer, client_id)
};
// Bare text, not a PlazaInboxEntry, so isDraft() has no bearing on it.
struct PlazaInboxAssist {
    QString draft;
    PLAZA_FIELDS(PlazaInboxAssist, draft)
};
