// Books records: the owner's books (accounting family). Money is integer cents throughout;
// days are "YYYY-MM-DD" text.
#pragma once

#include "records/decode.h"

#include <algorithm>
#include <limits>

// One account of the chart of accounts with the totals posted to it.
struct PlazaBooksAccount {
    QString id;
    QString code;
    QString name;
    QString type;  // "Asset", "Liability", "Equity", "Income", "Expense"
    qint64 debits = 0;
    qint64 credits = 0;
    qint64 bank = 0;  // 0/1 flag; any nonzero value is a bank account
    PLAZA_FIELDS(PlazaBooksAccount, id, code, name, type, debits, credits, bank)
    bool isBank() const { return bank != 0; }
    // Debit-normal accounts (assets, expenses) count debits up; the others count credits up.
    // Totals too large for the difference (no real books come near) give the nearest limit.
    qint64 balance() const {
        const bool debitNormal = type == QLatin1String("Asset") || type == QLatin1String("Expense");
        const qint64 up = debitNormal ? debits : credits, down = debitNormal ? credits : debits;
        qint64 out = 0;
        if (__builtin_sub_overflow(up, down, &out)) return up > down ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        return out;
    }
    const QString& listID() const { return id; }
};

// A Books contact: customer or vendor.
struct PlazaBooksParty {
    QString id;
    QString kind;  // "Customer" or "Vendor"
    QString name;
    QString email;
    QString phone;
    QString address;
    qint64 active = 0;  // 0/1 flag; any nonzero value is active
    PLAZA_FIELDS(PlazaBooksParty, id, kind, name, email, phone, address, active)
    bool isActive() const { return active != 0; }
    const QString& listID() const { return id; }
};

struct PlazaBooksEntry {
    QString id;
    QString entry_date;
    QString memo;
    std::optional<QString> source_type;
    std::optional<QString> source_id;
    qint64 amount = 0;
    PLAZA_FIELDS(PlazaBooksEntry, id, entry_date, memo, source_type, source_id, amount)
    bool isManual() const { return !source_type || source_type->isEmpty(); }
    const QString& listID() const { return id; }
};

struct PlazaBooksRegisterLine {
    QString entry_id;
    QString code;
    QString name;
    QString type;
    qint64 debit = 0;
    qint64 credit = 0;
    PLAZA_FIELDS(PlazaBooksRegisterLine, entry_id, code, name, type, debit, credit)
};

struct PlazaBooksRegisterEntry {
    QString id;
    QString entry_date;
    QString memo;
    std::optional<QString> source_type;
    std::optional<QString> reverses_id;
    qint64 amount = 0;
    QList<PlazaBooksRegisterLine> lines;
    PLAZA_FIELDS(PlazaBooksRegisterEntry, id, entry_date, memo, source_type, reverses_id, amount, lines)
    const QString& listID() const { return id; }
};

// One page of the ledger register.
struct PlazaBooksRegister {
    QString start;
    QString end;
    QString account_id;
    qint64 total = 0;
    qint64 limit = 0;
    qint64 offset = 0;
    QList<PlazaBooksRegisterEntry> entries;
    PLAZA_FIELDS(PlazaBooksRegister, start, end, account_id, total, limit, offset, entries)
};

// A vendor bill.
struct PlazaBooksBill {
    QString id;
    QString vendor;
    std::optional<QString> bill_number;
    QString due_date;
    qint64 amount = 0;
    qint64 remaining = 0;
    QString status;
    PLAZA_FIELDS(PlazaBooksBill, id, vendor, bill_number, due_date, amount, remaining, status)
    bool isOpen() const { return remaining > 0 && status != QLatin1String("Voided"); }
    bool canVoid() const { return status != QLatin1String("Voided") && remaining == amount; }
    const QString& listID() const { return id; }
};

// A customer invoice kept in the books.
struct PlazaBooksInvoice {
    QString id;
    QString customer;
    std::optional<QString> invoice_number;
    QString due_on;
    qint64 amount = 0;
    qint64 remaining = 0;
    QString status;
    PLAZA_FIELDS(PlazaBooksInvoice, id, customer, invoice_number, due_on, amount, remaining, status)
    bool isOpen() const { return remaining > 0 && status != QLatin1String("Voided"); }
    bool canVoid() const { return status != QLatin1String("Voided") && remaining == amount; }
    const QString& listID() const { return id; }
};

// One itemized line of a bill ("bill") or a customer invoice ("invoice").
struct PlazaBooksDocumentLine {
    QString id;
    QString document_kind;
    QString document_id;
    qint64 position = 0;
    QString description;
    QString quantity;  // decimal text such as "1.5"
    qint64 unit_price_cents = 0;
    qint64 amount_cents = 0;
    QString account_id;
    PLAZA_FIELDS(PlazaBooksDocumentLine, id, document_kind, document_id, position, description, quantity,
                 unit_price_cents, amount_cents, account_id)
    bool belongsTo(const QString& kind, const QString& documentID) const {
        return document_kind == kind && document_id == documentID;
    }
    const QString& listID() const { return id; }
};

struct PlazaBooksBillPayment {
    QString id;
    QString bill_id;
    QString paid_on;
    qint64 amount = 0;
    QString bank_account_id;
    QString reference;
    std::optional<QString> voided_entry_id;
    PLAZA_FIELDS(PlazaBooksBillPayment, id, bill_id, paid_on, amount, bank_account_id, reference, voided_entry_id)
    bool isVoided() const { return voided_entry_id.has_value(); }
    const QString& listID() const { return id; }
};

struct PlazaBooksCustomerReceipt {
    QString id;
    QString invoice_id;
    QString received_on;
    qint64 amount = 0;
    QString deposit_account_id;
    QString reference;
    std::optional<QString> voided_entry_id;
    PLAZA_FIELDS(PlazaBooksCustomerReceipt, id, invoice_id, received_on, amount, deposit_account_id, reference,
                 voided_entry_id)
    bool isVoided() const { return voided_entry_id.has_value(); }
    const QString& listID() const { return id; }
};

// An imported bank statement row not yet matched to the ledger.
struct PlazaBooksBankRow {
    QString id;
    QString bank_account_id;
    QString row_date;
    QString description;
    qint64 amount = 0;
    QString source;  // "Mercury" for the Mercury bank feed
    std::optional<QString> mercury_status;
    PLAZA_FIELDS(PlazaBooksBankRow, id, bank_account_id, row_date, description, amount, source, mercury_status)
    // A Mercury row may be matched or posted only once Mercury reports it "sent".
    bool canPost() const {
        return source != QLatin1String("Mercury") || mercury_status == QStringLiteral("sent");
    }
    const QString& listID() const { return id; }
};

// A ledger entry offered as a match for a bank row.
struct PlazaBooksBankMatch {
    QString id;
    QString entry_date;
    QString memo;
    QString bank_account_id;
    qint64 amount = 0;
    PLAZA_FIELDS(PlazaBooksBankMatch, id, entry_date, memo, bank_account_id, amount)
    bool fits(const PlazaBooksBankRow& row) const {
        return bank_account_id == row.bank_account_id && amount == row.amount;
    }
    const QString& listID() const { return id; }
};

// An imported bank row already matched or posted.
struct PlazaBooksMatchedRow {
    QString id;
    QString row_date;
    QString description;
    qint64 amount = 0;
    std::optional<QString> source_type;  // "bank": posted as its own entry
    PLAZA_FIELDS(PlazaBooksMatchedRow, id, row_date, description, amount, source_type)
    bool isPosted() const { return source_type == QStringLiteral("bank"); }
    const QString& listID() const { return id; }
};

// Preview of a bank reconciliation.
struct PlazaBooksReconciliation {
    QString bank_account_id;
    QString statement_date;
    std::optional<QString> last_closed_date;
    qint64 ledger_balance = 0;
    qint64 outstanding_total = 0;
    qint64 adjusted_balance = 0;
    qint64 imported_count = 0;
    qint64 unmatched_count = 0;
    qint64 future_match_count = 0;
    PLAZA_FIELDS(PlazaBooksReconciliation, bank_account_id, statement_date, last_closed_date, ledger_balance,
                 outstanding_total, adjusted_balance, imported_count, unmatched_count, future_match_count)
    // A statement closes only with rows imported, everything matched, no match after the
    // statement day, an ending balance equal to the adjusted balance, and for the account and
    // day this preview was taken for (a preview of another account or day never closes the
    // typed one), while no other write runs and no post result is unclear.
    bool canClose(qint64 statementBalanceCents, const QString& bankAccountID, const QString& statementDate, bool busy,
                  bool uncertain) const {
        return !busy && !uncertain && imported_count > 0 && unmatched_count == 0 && future_match_count == 0 &&
               statementBalanceCents == adjusted_balance && bankAccountID == bank_account_id &&
               statementDate == statement_date;
    }
};

struct PlazaBooksReconciliationClosed {
    QString id;
    PlazaBooksReconciliation preview;
    PLAZA_FIELDS(PlazaBooksReconciliationClosed, id, preview)
};

struct PlazaBooksImportResult {
    qint64 imported = 0;
    qint64 duplicates = 0;
    PLAZA_FIELDS(PlazaBooksImportResult, imported, duplicates)
};

struct PlazaBooksSourceInvoice {
    QString id;
    QString title;
    QString status;
    QString date;
    qint64 amount = 0;
    PLAZA_FIELDS(PlazaBooksSourceInvoice, id, title, status, date, amount)
    const QString& listID() const { return id; }
};

struct PlazaBooksSourcePayment {
    QString id;
    std::optional<QString> document_id;
    qint64 amount = 0;
    QString reference;
    QString status;
    QString date;
    PLAZA_FIELDS(PlazaBooksSourcePayment, id, document_id, amount, reference, status, date)
    const QString& listID() const { return id; }
};

struct PlazaBooksSourceReview {
    QList<PlazaBooksSourceInvoice> invoices;
    QList<PlazaBooksSourcePayment> payments;
    PLAZA_FIELDS(PlazaBooksSourceReview, invoices, payments)
};

// GET /api/accounting: the whole state of the books.
struct PlazaBooksOverview {
    QString company;
    bool source_linked = false;
    std::optional<PlazaBooksSourceReview> source_review;
    std::optional<QList<PlazaBooksParty>> parties;
    QList<PlazaBooksAccount> accounts;
    QList<PlazaBooksEntry> entries;
    qint64 entry_count = 0;
    QList<PlazaBooksBill> bills;
    std::optional<QList<PlazaBooksBillPayment>> bill_payments;
    QList<PlazaBooksInvoice> customer_invoices;
    std::optional<QList<PlazaBooksDocumentLine>> document_lines;
    std::optional<QList<PlazaBooksCustomerReceipt>> customer_receipts;
    QList<PlazaBooksBankRow> bank_rows;
    std::optional<QList<PlazaBooksBankMatch>> bank_matches;
    std::optional<QList<PlazaBooksMatchedRow>> bank_matched;
    PLAZA_FIELDS(PlazaBooksOverview, company, source_linked, source_review, parties, accounts, entries, entry_count,
                 bills, bill_payments, customer_invoices, document_lines, customer_receipts, bank_rows, bank_matches,
                 bank_matched)

    // The lines of one bill ("bill") or invoice ("invoice"), in ascending position.
    QList<PlazaBooksDocumentLine> linesOf(const QString& kind, const QString& documentID) const {
        QList<PlazaBooksDocumentLine> out;
        for (const auto& l : document_lines.value_or(QList<PlazaBooksDocumentLine>{}))
            if (l.belongsTo(kind, documentID)) out.append(l);
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
        return out;
    }
};

// Profit and loss for a range of days.
struct PlazaBooksReport {
    QString start;
    QString end;
    qint64 revenue = 0;
    qint64 expenses = 0;
    qint64 net_income = 0;
    PLAZA_FIELDS(PlazaBooksReport, start, end, revenue, expenses, net_income)
};

PLAZA_EXTERN_DECODERS(PlazaBooksAccount, PlazaBooksParty, PlazaBooksEntry, PlazaBooksRegisterLine, PlazaBooksRegisterEntry, PlazaBooksRegister, PlazaBooksBill, PlazaBooksInvoice, PlazaBooksDocumentLine, PlazaBooksBillPayment, PlazaBooksCustomerReceipt, PlazaBooksBankRow, PlazaBooksBankMatch, PlazaBooksMatchedRow, PlazaBooksReconciliation, PlazaBooksReconciliationClosed, PlazaBooksImportResult, PlazaBooksSourceInvoice, PlazaBooksSourcePayment, PlazaBooksSourceReview, PlazaBooksOverview, PlazaBooksReport)
