// Payment desk records: history, open invoices, saved cards and card sessions, charges,
// terminal state, recurring plans and refunds. Money is integer cents.
#pragma once

#include "records/decode.h"

// One row of the payment history (GET /api/payments replies with an array).
struct PlazaPayment {
    QString id;
    std::optional<QString> client_id;
    std::optional<QString> document_id;
    qint64 amount = 0;
    QString currency;
    QString status;  // "Paid", "Pending", "Refunded"
    QString reference;
    QString paid_on;
    std::optional<QString> client_name;
    PLAZA_FIELDS(PlazaPayment, id, client_id, document_id, amount, currency, status, reference, paid_on, client_name)
    // A payment's id carries its origin: "provider-" and "saved-" came through the card
    // processor (verified by Maverick), "refund-" is a refund line of the ledger. Only the rest
    // were recorded by hand, and only those are edited by hand. Whether a payment may still be
    // refunded is the money rules' (PlazaPaymentRefundState::canRefund), which start from these.
    static bool isProcessorID(const QString& id) {
        return id.startsWith(QLatin1String("provider-")) || id.startsWith(QLatin1String("saved-"));
    }
    static bool isRefundLineID(const QString& id) { return id.startsWith(QLatin1String("refund-")); }
    static bool isHandRecordedID(const QString& id) { return !isProcessorID(id) && !isRefundLineID(id); }
    bool isEditable() const { return isHandRecordedID(id); }
    bool isVerifiedByProcessor() const { return isProcessorID(id); }
    bool isRefundLine() const { return isRefundLineID(id); }
    bool operator==(const PlazaPayment&) const = default;
    const QString& listID() const { return id; }
};

// An open invoice the card terminal can charge or mark paid.
struct PlazaOpenInvoice {
    QString id;
    QString title;
    QString client_id;
    QString client_name;
    qint64 amount = 0;
    bool sent = false;
    QString created_at;
    bool declined = false;
    qint64 cards = 0;
    PLAZA_FIELDS(PlazaOpenInvoice, id, title, client_id, client_name, amount, sent, created_at, declined, cards)
    bool operator==(const PlazaOpenInvoice&) const = default;
    const QString& listID() const { return id; }
};

struct PlazaOpenInvoices {
    QList<PlazaOpenInvoice> invoices;
    qint64 total = 0;
    PLAZA_FIELDS(PlazaOpenInvoices, invoices, total)
};

// A card saved for a client at the card processor; identified by its profile id.
struct PlazaPaymentCard {
    QString payment_profile_id;
    QString card_type;
    QString last4;
    QString expiration;
    std::optional<bool> saved;
    PLAZA_FIELDS(PlazaPaymentCard, payment_profile_id, card_type, last4, expiration, saved)
    bool operator==(const PlazaPaymentCard&) const = default;
    const QString& listID() const { return payment_profile_id; }
};

struct PlazaCardsResponse {
    QList<PlazaPaymentCard> cards;
    PLAZA_FIELDS(PlazaCardsResponse, cards)
};

// A hosted card-entry session: its id and the address of the processor's card page.
struct PlazaCardSessionStart {
    QString id;
    QString url;
    PLAZA_FIELDS(PlazaCardSessionStart, id, url)
};

struct PlazaCardSessionFinished {
    PlazaPaymentCard card;
    PLAZA_FIELDS(PlazaCardSessionFinished, card)
};

// The result of charging an open invoice to a card.
struct PlazaChargeReceipt {
    struct Card {
        QString brand;
        QString last4;
        PLAZA_FIELDS(Card, brand, last4)
    };
    QString status;
    bool approved = false;
    qint64 amount = 0;
    QString description;
    QString client_name;
    std::optional<Card> card;
    std::optional<QString> at;
    bool test = false;
    QString invoice_id;
    PLAZA_FIELDS(PlazaChargeReceipt, status, approved, amount, description, client_name, card, at, test, invoice_id)
};

struct PlazaTerminalStatus {
    QString provider;
    QString mode;  // "test": the processor's sandbox; anything else is live
    bool can_charge = false;
    bool can_add_card = false;
    bool autopay = false;
    QString today;
    PLAZA_FIELDS(PlazaTerminalStatus, provider, mode, can_charge, can_add_card, autopay, today)
    bool isSandbox() const { return mode == QLatin1String("test"); }
};

// One recurring charge plan.
struct PlazaPaymentSchedule {
    QString id;
    QString client_name;
    QString title;
    qint64 amount = 0;
    QString cadence;  // "weekly", "monthly", "quarterly", "yearly"
    QString next_date;
    QString status;  // "Active", "Paused"
    bool terminal = false;
    PLAZA_FIELDS(PlazaPaymentSchedule, id, client_name, title, amount, cadence, next_date, status, terminal)
    bool operator==(const PlazaPaymentSchedule&) const = default;
    const QString& listID() const { return id; }
};

struct PlazaSchedules {
    QString today;
    QList<PlazaPaymentSchedule> plans;
    PLAZA_FIELDS(PlazaSchedules, today, plans)
};

struct PlazaPlanCreated {
    QString id;
    QString next_date;
    bool autopay = false;
    PLAZA_FIELDS(PlazaPlanCreated, id, next_date, autopay)
};

// A request to refund (part of) a payment, with its decision.
struct PlazaRefundRequest {
    QString id;
    QString payment_id;
    std::optional<QString> client_id;
    qint64 amount = 0;
    QString reason;
    QString status;  // "Requested", "Refunded", "Declined"
    QString requested_by_name;
    QString requested_at;
    std::optional<QString> decided_by_name;
    std::optional<QString> decided_at;
    std::optional<QString> note;
    QString client_name;
    QString reference;
    qint64 paid_amount = 0;
    bool mine = false;
    PLAZA_FIELDS(PlazaRefundRequest, id, payment_id, client_id, amount, reason, status, requested_by_name,
                 requested_at, decided_by_name, decided_at, note, client_name, reference, paid_amount, mine)
    bool operator==(const PlazaRefundRequest&) const = default;
    const QString& listID() const { return id; }
};

struct PlazaRefundRequests {
    QList<PlazaRefundRequest> requests;
    bool can_decide = false;
    PLAZA_FIELDS(PlazaRefundRequests, requests, can_decide)
};

// The result of deciding a refund request.
struct PlazaRefundAction {
    QString status;
    PLAZA_FIELDS(PlazaRefundAction, status)
};

// The tracked balance of the outside bank account that trades transfers with Mercury
// (GET /api/external-balance, and the reply of its baseline and reconcile writes).
struct PlazaExternalBalance {
    struct Baseline {
        qint64 amount_cents = 0;
        QString as_of;
        QString source;
        qint64 confirmed = 0;
        QString updated_at;
        PLAZA_FIELDS(Baseline, amount_cents, as_of, source, confirmed, updated_at)
    };
    struct Transfer {
        QString transaction_id;
        QString occurred_at;
        QString counterparty;
        qint64 mercury_amount_cents = 0;  // negative: money left Mercury towards the outside account
        QString status;                   // only "sent" counts
        PLAZA_FIELDS(Transfer, transaction_id, occurred_at, counterparty, mercury_amount_cents, status)
    };
    struct Adjustment {
        QString id;
        qint64 amount_cents = 0;
        QString as_of;
        QString note;
        QString recorded_at;
        PLAZA_FIELDS(Adjustment, id, amount_cents, as_of, note, recorded_at)
    };
    std::optional<qint64> balance_cents;
    std::optional<Baseline> baseline;
    std::optional<QString> last_checked_at;
    qint64 matched_count = 0;
    QList<Transfer> transfers;
    QList<Adjustment> adjustments;
    bool estimated = false;
    PLAZA_FIELDS(PlazaExternalBalance, balance_cents, baseline, last_checked_at, matched_count, transfers, adjustments,
                 estimated)
};

PLAZA_EXTERN_DECODERS(PlazaExternalBalance::Baseline, PlazaExternalBalance::Transfer, PlazaExternalBalance::Adjustment,
                      PlazaExternalBalance)
PLAZA_EXTERN_DECODERS(PlazaPayment, PlazaOpenInvoice, PlazaOpenInvoices, PlazaPaymentCard, PlazaCardsResponse, PlazaCardSessionStart, PlazaCardSessionFinished, PlazaChargeReceipt::Card, PlazaChargeReceipt, PlazaTerminalStatus, PlazaPaymentSchedule, PlazaSchedules, PlazaPlanCreated, PlazaRefundRequest, PlazaRefundRequests, PlazaRefundAction)
