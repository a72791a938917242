// Sandbox: the owner's books (accounting family).
//
// The data file keeps the books as the service would: the chart of accounts, a journal of
// balanced entries and the documents, payments, receipts and bank rows that point into it.
// Everything the client reads is derived from that on each request (account totals, recent
// entries, the register, the report, the matches offered for bank rows), so every write keeps
// the overview whole.
//
// PLAZA_SANDBOX_BOOKS_UNNAMED=1 starts the books without a legal name; --generate N serves an
// overview of N bills and invoices (three stored lines each), N payments and receipts, 2N/3
// unmatched bank rows and a journal of N entries.
#include "books_data.h"
#include "ops_records_util.h"

#include <QRegularExpression>
#include <algorithm>

// The route set lives in the helpers' namespace rather than importing it, so that compiled in one
// batch with route sets that use the chat family's helpers (namespace sandbox) no call can pick
// the other family's helper of the same name.
namespace sandbox_ops {

namespace {

// Hands out the stored books as a value, so a handler works on its own copy and nothing counts
// until putBooks() writes the whole object back. That is why handlers can refuse halfway through
// without undoing anything, and why each nested array has to be inserted into its parent again
// before that write. Journal entries are the base: post() adds them, and totals, register, report
// and reconciliation are computed from them on demand.
QJsonObject books(PlazaSandboxState& state) { return fileObject(state, "books"); }
void putBooks(PlazaSandboxState& state, const QJsonObject& b) { putFile(state, "books", b); }
// Amounts are whole cents. A missing value, a text such as "12", a fraction or a JSON boolean all
// read as 0, so callers that need a real amount test for at least 1.
qint64 num(const QJsonValue& v) { return v.toInteger(); }
QString str(const QJsonValue& v) { return v.toString(); }

PlazaHttpResponse refuse(int status, const QString& message) { return PlazaHttpResponse::error(status, message); }

// Days are compared as plain text throughout these books, which matches calendar order only in the
// fixed yyyy-MM-dd form. The pattern turns away short forms such as 2026-2-3, and the QDate check
// turns away days that do not exist, such as 2026-02-30.
bool validDay(const QString& s) {
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
    const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
    return re.match(s).hasMatch() && d.isValid() && d.toString(QStringLiteral("yyyy-MM-dd")) == s;
}

// Scans the chart of accounts and gives an empty object for an unknown id. Callers may pass that
// straight on: isBank() is false for it and its type reads as empty.
QJsonObject accountById(const QJsonObject& b, const QString& id) {
    for (const QJsonValue& a : b.value("accounts").toArray())
        if (str(a.toObject().value("id")) == id) return a.toObject();
    return {};
}
// The flag is a number, 1 or 0. A JSON true would read as 0 through num(), so code that stores an
// account has to write the number.
bool isBank(const QJsonObject& account) { return num(account.value("bank")) != 0; }

QJsonObject line(const QString& account, qint64 debit, qint64 credit) {
    return QJsonObject{{"account_id", account}, {"debit", debit}, {"credit", credit}};
}

// Appends a journal entry and returns its id.
QString post(QJsonObject& b, const QString& date, const QString& memo, const QJsonArray& lines,
             const QString& sourceType = {}, const QString& sourceID = {}, const QString& reverses = {}) {
    // Adds to the caller's b without checking balance, date or accounts, so those checks belong
    // before the call. The entry is kept only if the caller then runs putBooks().
    QJsonArray journal = b.value("journal").toArray();
    const QString id = newId("j");
    QJsonObject e{{"id", id}, {"entry_date", date}, {"memo", memo}, {"lines", lines}};
    // Empty links are left out instead of stored blank, because the presence of a key carries
    // meaning: an entry with reverses_id counts as a reversal.
    if (!sourceType.isEmpty()) e.insert("source_type", sourceType);
    if (!sourceID.isEmpty()) e.insert("source_id", sourceID);
    if (!reverses.isEmpty()) e.insert("reverses_id", reverses);
    journal.append(e);
    b.insert("journal", journal);
    return id;
}

// Sums one side only. In a balanced entry the credits repeat the same money: debits of 300 and 200
// against a credit of 500 give 500, not 1000.
qint64 entryAmount(const QJsonObject& e) {
    qint64 sum = 0;
    for (const QJsonValue& l : e.value("lines").toArray()) sum += num(l.toObject().value("debit"));
    return sum;
}

// The journal newest first (day, then id), as the register and the recent entries list it.
QList<QJsonObject> journalNewestFirst(const QJsonObject& b) {
    QList<QJsonObject> out;
    for (const QJsonValue& e : b.value("journal").toArray()) out.append(e.toObject());
    // Comparing days as text works because of their fixed form. The id, also descending, settles
    // the order within one day.
    std::stable_sort(out.begin(), out.end(), [](const QJsonObject& x, const QJsonObject& y) {
        const QString dx = str(x.value("entry_date")), dy = str(y.value("entry_date"));
        return dx != dy ? dx > dy : str(x.value("id")) > str(y.value("id"));
    });
    return out;
}

// The entry posted for a document, payment or receipt (by its source), or none.
QJsonObject entryFor(const QJsonObject& b, const char* sourceType, const QString& sourceID) {
    for (const QJsonValue& v : b.value("journal").toArray()) {
        const QJsonObject e = v.toObject();
        // The first hit in journal order wins. Reversals do not get in the way, since they are
        // posted with source types of their own (void, reversal).
        if (str(e.value("source_type")) == QLatin1String(sourceType) && str(e.value("source_id")) == sourceID) return e;
    }
    return {};
}

// Posts the reversing entry of `original` on `date`.
QString reverse(QJsonObject& b, const QJsonObject& original, const QString& date, const QString& sourceType,
                const QString& sourceID) {
    QJsonArray lines;
    for (const QJsonValue& l : original.value("lines").toArray()) {
        const QJsonObject o = l.toObject();
        // Credit is passed as debit and the other way round. A bill entry with a6000 debit 500 and
        // a2000 credit 500 becomes a6000 credit 500 and a2000 debit 500, so each account's balance
        // returns to where it was while the original entry stays in the journal.
        lines.append(line(str(o.value("account_id")), num(o.value("credit")), num(o.value("debit"))));
    }
    return post(b, date, QStringLiteral("Reversal: ") + str(original.value("memo")), lines, sourceType, sourceID,
                str(original.value("id")));
}

// Builds the client's view from scratch: account totals and open matches come from the journal,
// the document lists are passed on as stored. settleRow() also calls it to decide which match is
// acceptable, so a change to bank_matches alters what the server accepts as well as what it shows.
QJsonObject overviewOf(const QJsonObject& b) {
    QHash<QString, QPair<qint64, qint64>> totals;
    QSet<QString> bankAccounts;
    QJsonArray accounts;
    for (const QJsonValue& a : b.value("accounts").toArray())
        if (isBank(a.toObject())) bankAccounts.insert(str(a.toObject().value("id")));
    const QJsonArray journal = b.value("journal").toArray();
    for (const QJsonValue& e : journal)
        for (const QJsonValue& l : e.toObject().value("lines").toArray()) {
            auto& t = totals[str(l.toObject().value("account_id"))];
            t.first += num(l.toObject().value("debit"));
            t.second += num(l.toObject().value("credit"));
        }
    for (const QJsonValue& a : b.value("accounts").toArray()) {
        QJsonObject o = a.toObject();
        const auto t = totals.value(str(o.value("id")));
        o.insert("debits", t.first);
        o.insert("credits", t.second);
        accounts.append(o);
    }
    const QList<QJsonObject> newest = journalNewestFirst(b);
    QJsonArray entries;
    // Only the 20 newest entries go out here; entry_count below still holds the size of the whole
    // journal.
    for (qsizetype i = 0; i < newest.size() && i < 20; ++i) {
        const QJsonObject& e = newest.at(i);
        QJsonObject s{{"id", e.value("id")}, {"entry_date", e.value("entry_date")}, {"memo", e.value("memo")},
                      {"amount", entryAmount(e)}};
        if (e.contains("source_type")) s.insert("source_type", e.value("source_type"));
        if (e.contains("source_id")) s.insert("source_id", e.value("source_id"));
        entries.append(s);
    }
    // Ledger entries on a bank account that no bank row is matched to yet.
    QSet<QString> matchedEntries;
    for (const QJsonValue& m : b.value("bank_matched").toArray()) matchedEntries.insert(str(m.toObject().value("entry_id")));
    QJsonArray matches;
    for (const QJsonObject& e : newest) {
        if (matches.size() >= 200) break;
        if (matchedEntries.contains(str(e.value("id")))) continue;
        for (const QJsonValue& l : e.value("lines").toArray()) {
            const QString acct = str(l.toObject().value("account_id"));
            if (!bankAccounts.contains(acct)) continue;
            // The amount is signed as the bank sees it: a receipt that debits the account with 500
            // gives 500, a payment that credits it gives -500. settleRow() compares it directly
            // with the amount of a bank row.
            matches.append(QJsonObject{{"id", e.value("id")}, {"entry_date", e.value("entry_date")},
                                       {"memo", e.value("memo")}, {"bank_account_id", acct},
                                       {"amount", num(l.toObject().value("debit")) - num(l.toObject().value("credit"))}});
            // One offer per entry: the first line on a bank account sets both the account and the
            // amount.
            break;
        }
    }
    QJsonObject o;
    for (const char* key : {"company", "source_linked", "parties", "bills", "bill_payments", "customer_invoices",
                            "document_lines", "customer_receipts", "bank_rows", "bank_matched"})
        o.insert(QLatin1String(key), b.value(QLatin1String(key)));
    if (b.value("source_linked").toBool()) o.insert("source_review", b.value("source_review"));
    o.insert("accounts", accounts);
    o.insert("entries", entries);
    o.insert("entry_count", journal.size());
    o.insert("bank_matches", matches);
    return o;
}

// Quantity text × unit cents to the nearest cent (a half cent up), or -1 for a bad quantity.
qint64 lineAmount(const QString& quantity, qint64 unit) {
    // Allows one to five digits and up to three decimals, with no sign or exponent. Three decimals
    // are what the whole-number arithmetic below can hold without loss.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,5})(?:\\.([0-9]{1,3}))?")));
    const auto m = re.match(quantity.trimmed());
    if (!m.hasMatch()) return -1;
    // Padding on the right turns the decimals into thousandths: 1.5 gives 1000 + 500 = 1500, 2.25
    // gives 2250, and a quantity without decimals adds 000.
    const qint64 thousandths = m.captured(1).toLongLong() * 1000 + m.captured(2).leftJustified(3, u'0').toLongLong();
    // Adding 500 before the division rounds to the nearest cent. For 1.5 at 333 cents: 1500 * 333
    // = 499500, plus 500 is 500000, divided by 1000 is 500, where the exact value is 499.5.
    return (thousandths * unit + 500) / 1000;
}

// Of an amount of 1000, a remaining 0 means paid, 400 partially paid and 1000 open. It overwrites
// whatever status was there, Voided included, so settle() rules out voided documents before
// calling it.
void setStatus(QJsonObject& doc) {
    const qint64 amount = num(doc.value("amount")), remaining = num(doc.value("remaining"));
    doc.insert("status", remaining <= 0 ? "Paid" : remaining < amount ? "Partially paid" : "Open");
}

// POST of a bill ("bills") or a customer invoice ("customer_invoices").
PlazaHttpResponse createDocument(PlazaSandboxState& state, const PlazaHttpRequest& req, bool bill) {
    // One path serves both documents; the flag picks the key names, the account type and the side
    // of the entry. All work happens on local copies, so a refusal at any point, even in the
    // middle of the lines, leaves the stored books as they were.
    const QJsonObject in = req.json();
    QJsonObject b = books(state);
    if (str(b.value("company")).isEmpty()) return refuse(409, QStringLiteral("Set the legal business name first."));
    const char* partyKey = bill ? "vendor" : "customer";
    const char* numberKey = bill ? "bill_number" : "invoice_number";
    const char* dateKey = bill ? "bill_date" : "issued_on";
    const char* dueKey = bill ? "due_date" : "due_on";
    const char* collection = bill ? "bills" : "customer_invoices";
    const QString party = str(in.value(QLatin1String(partyKey))).trimmed();
    const QString number = str(in.value(QLatin1String(numberKey))).trimmed();
    if (party.isEmpty() || number.isEmpty()) return refuse(400, QStringLiteral("Enter the party and the document number."));
    if (!validDay(str(in.value(QLatin1String(dateKey)))) || !validDay(str(in.value(QLatin1String(dueKey)))))
        return refuse(400, QStringLiteral("Enter valid dates."));
    QJsonArray docs = b.value(QLatin1String(collection)).toArray();
    // The number has to be unique per party, not overall. Both are compared trimmed and
    // case-sensitively, and voided documents still hold their number.
    for (const QJsonValue& d : docs)
        if (str(d.toObject().value(QLatin1String(partyKey))).trimmed() == party &&
            str(d.toObject().value(QLatin1String(numberKey))).trimmed() == number)
            return refuse(409, QStringLiteral("%1 already has number %2.").arg(party, number));
    const QJsonArray lines = in.value("lines").toArray();
    if (lines.isEmpty() || lines.size() > 50) return refuse(400, QStringLiteral("Add 1 to 50 lines."));
    const QString docID = newId(bill ? "b" : "ci");
    QJsonArray stored = b.value("document_lines").toArray();
    QJsonArray entryLines;
    qint64 total = 0;
    int position = 0;
    for (const QJsonValue& v : lines) {
        const QJsonObject l = v.toObject();
        const QJsonObject account = accountById(b, str(l.value("account_id")));
        if (account.isEmpty() || str(account.value("type")) != QLatin1String(bill ? "Expense" : "Income"))
            return refuse(400, QStringLiteral("Each line needs an %1 account.").arg(bill ? "expense" : "income"));
        const qint64 amount = lineAmount(str(l.value("quantity")), num(l.value("unit_price_cents")));
        // Catches the -1 for an unreadable quantity as well as amounts that round away: 0.001 at
        // 100 cents is (100 + 500) / 1000 = 0.
        if (amount < 1) return refuse(400, QStringLiteral("Each line needs a positive amount."));
        total += amount;
        stored.append(QJsonObject{{"id", newId("l")}, {"document_kind", bill ? "bill" : "invoice"}, {"document_id", docID},
                                  {"position", ++position}, {"description", str(l.value("description")).trimmed()},
                                  {"quantity", str(l.value("quantity"))}, {"unit_price_cents", l.value("unit_price_cents")},
                                  {"amount_cents", amount}, {"account_id", l.value("account_id")}});
        // One journal line for each document line: a bill debits its expense accounts, an invoice
        // credits its income accounts. The other side follows after the loop, when the total is
        // known.
        entryLines.append(bill ? line(str(l.value("account_id")), amount, 0) : line(str(l.value("account_id")), 0, amount));
    }
    // The stored total is the sum of the rounded lines. The client has to arrive at the same
    // figure, which catches a different way of rounding before anything is written.
    if (total != num(in.value("amount"))) return refuse(400, QStringLiteral("The amount does not match the lines."));
    // The single line that balances the entry: bill lines of 300 and 200 are met by a credit of
    // 500 on a2000. settle() later posts to the other side of the same account, so these ids must
    // stay the same in both functions.
    entryLines.append(bill ? line(QStringLiteral("a2000"), 0, total) : line(QStringLiteral("a1100"), total, 0));
    // A new document has its full amount remaining. voidIn() relies on this: equal amount and
    // remaining tell it that no money is applied.
    QJsonObject doc{{"id", docID}, {QLatin1String(partyKey), party}, {QLatin1String(numberKey), number},
                    {QLatin1String(dateKey), in.value(QLatin1String(dateKey))}, {QLatin1String(dueKey), in.value(QLatin1String(dueKey))},
                    {"amount", total}, {"remaining", total}, {"status", "Open"}, {"memo", in.value("memo")}};
    if (in.contains("party_id")) doc.insert("party_id", in.value("party_id"));
    docs.append(doc);
    b.insert(QLatin1String(collection), docs);
    b.insert("document_lines", stored);
    // The source type and docID are how entryFor() finds this entry again. The void routes look
    // for exactly these texts, so changing one here means changing it there.
    post(b, str(in.value(QLatin1String(dateKey))),
         QStringLiteral("%1 %2 \u2014 %3").arg(bill ? "Bill" : "Invoice", number, party), entryLines,
         bill ? QStringLiteral("bill") : QStringLiteral("customer_invoice"), docID);
    putBooks(state, b);
    return PlazaHttpResponse::json(QJsonObject{{"id", docID}});
}

// A payment on a bill or a receipt on an invoice.
PlazaHttpResponse settle(PlazaSandboxState& state, const PlazaHttpRequest& req, bool bill) {
    const QJsonObject in = req.json();
    QJsonObject b = books(state);
    const char* collection = bill ? "bills" : "customer_invoices";
    QJsonArray docs = b.value(QLatin1String(collection)).toArray();
    const qsizetype i = indexOf(docs, req.params.at(0));
    if (i < 0) return notFound(bill ? QStringLiteral("This bill") : QStringLiteral("This invoice"));
    QJsonObject doc = docs.at(i).toObject();
    const qint64 amount = num(in.value("amount"));
    const QString day = str(in.value(bill ? "paid_on" : "received_on"));
    const QString accountID = str(in.value(bill ? "bank_account_id" : "deposit_account_id"));
    const QJsonObject account = accountById(b, accountID);
    // Tested on its own because voiding leaves remaining untouched: by its balance alone a voided
    // document would still look payable.
    if (str(doc.value("status")) == QLatin1String("Voided")) return refuse(409, QStringLiteral("This document is voided."));
    // Part payments are fine as long as they stay within what is left: after 400 of 1000, the next
    // may be at most 600.
    if (amount < 1 || amount > num(doc.value("remaining"))) return refuse(400, QStringLiteral("The amount is more than the unpaid balance."));
    if (!validDay(day)) return refuse(400, QStringLiteral("Enter a valid date."));
    // Payments have to leave from a bank account. A receipt may also go to the account with code
    // 1010, which is compared by its code, not its id.
    if (account.isEmpty() || !(isBank(account) || (!bill && str(account.value("code")) == QLatin1String("1010"))))
        return refuse(400, QStringLiteral("Choose a bank account."));
    doc.insert("remaining", num(doc.value("remaining")) - amount);
    setStatus(doc);
    docs.replace(i, doc);
    b.insert(QLatin1String(collection), docs);
    const QString id = newId(bill ? "bp" : "cr");
    const char* list = bill ? "bill_payments" : "customer_receipts";
    QJsonArray records = b.value(QLatin1String(list)).toArray();
    records.append(bill ? QJsonObject{{"id", id}, {"bill_id", doc.value("id")}, {"paid_on", day}, {"amount", amount},
                                      {"bank_account_id", accountID}, {"reference", in.value("reference")}}
                        : QJsonObject{{"id", id}, {"invoice_id", doc.value("id")}, {"received_on", day}, {"amount", amount},
                                      {"deposit_account_id", accountID}, {"reference", in.value("reference")}});
    b.insert(QLatin1String(list), records);
    // Undoes the balancing line of createDocument(): a payment debits a2000 and credits the bank,
    // a receipt debits the bank and credits a1100. Once fully settled, the document's part of that
    // account nets to zero.
    const QJsonArray lines = bill ? QJsonArray{line("a2000", amount, 0), line(accountID, 0, amount)}
                                  : QJsonArray{line(accountID, amount, 0), line("a1100", 0, amount)};
    // The source is the payment's own id, not the document's, so each of several part payments can
    // be found and reversed by itself.
    post(b, day, QStringLiteral("%1 %2").arg(bill ? "Payment" : "Receipt", str(in.value("reference"))), lines,
         bill ? QStringLiteral("bill_payment") : QStringLiteral("customer_receipt"), id);
    putBooks(state, b);
    return PlazaHttpResponse::json(QJsonObject{{"id", id}});
}

// Voids a bill or invoice (status "Voided"), or a payment or receipt (a voided entry id).
PlazaHttpResponse voidIn(PlazaSandboxState& state, const PlazaHttpRequest& req, const char* collection,
                         const char* sourceType) {
    QJsonObject b = books(state);
    QJsonArray list = b.value(QLatin1String(collection)).toArray();
    const qsizetype i = indexOf(list, req.params.at(0));
    if (i < 0) return notFound(QStringLiteral("This record"));
    QJsonObject doc = list.at(i).toObject();
    const QString date = str(req.json().value("date"));
    if (!validDay(date)) return refuse(400, QStringLiteral("Choose a date."));
    const bool document = QLatin1String(collection) == QLatin1String("bills") ||
                          QLatin1String(collection) == QLatin1String("customer_invoices");
    const QJsonObject original = entryFor(b, sourceType, str(doc.value("id")));
    if (document) {
        if (str(doc.value("status")) == QLatin1String("Voided")) return refuse(409, QStringLiteral("This document is already voided."));
        // A document can be voided only with nothing applied to it. Voiding its payments first
        // brings remaining back up to amount, and then this test passes.
        if (doc.value("remaining") != doc.value("amount")) return refuse(409, QStringLiteral("Void the payments on this document first."));
        doc.insert("status", "Voided");
    } else if (doc.contains("voided_entry_id")) {
        // The key is the mark of a voided payment or receipt. Without this stop a second void
        // would add the same money to the document again.
        return refuse(409, QStringLiteral("This is already voided."));
    }
    // If no entry was posted for the record, nothing is reversed and a fresh id fills the place of
    // the entry, so a payment still gets its voided mark. The source type void keeps entryFor()
    // from taking the reversal for the original.
    const QString entry = original.isEmpty() ? newId("j") : reverse(b, original, date, QStringLiteral("void"), str(doc.value("id")));
    if (!document) {
        doc.insert("voided_entry_id", entry);
        // The money goes back onto its document.
        const bool payment = QLatin1String(collection) == QLatin1String("bill_payments");
        const char* docs = payment ? "bills" : "customer_invoices";
        QJsonArray parents = b.value(QLatin1String(docs)).toArray();
        const qsizetype p = indexOf(parents, str(doc.value(payment ? "bill_id" : "invoice_id")));
        // A payment whose document is gone can still be voided; only the balance update is left
        // out.
        if (p >= 0) {
            QJsonObject parent = parents.at(p).toObject();
            // A bill of 1000 with 400 paid has 600 remaining; voiding that payment makes it 600 +
            // 400 = 1000 and setStatus() turns it back to Open.
            parent.insert("remaining", num(parent.value("remaining")) + num(doc.value("amount")));
            setStatus(parent);
            parents.replace(p, parent);
            b.insert(QLatin1String(docs), parents);
        }
    }
    list.replace(i, doc);
    b.insert(QLatin1String(collection), list);
    putBooks(state, b);
    return PlazaHttpResponse::json(QJsonObject{{"entry_id", entry}});
}

QJsonObject registerLine(const QJsonObject& b, const QString& entryID, const QJsonObject& l) {
    const QJsonObject a = accountById(b, str(l.value("account_id")));
    return QJsonObject{{"entry_id", entryID}, {"code", a.value("code").toString()}, {"name", a.value("name").toString()},
                       {"type", a.value("type").toString()}, {"debit", num(l.value("debit"))}, {"credit", num(l.value("credit"))}};
}

// Where a bank account stands through `date`, and the statement's counts.
QJsonObject reconciliationOf(const QJsonObject& b, const QString& bank, const QString& date) {
    qint64 balance = 0;
    QHash<QString, QString> entryDates;
    for (const QJsonValue& v : b.value("journal").toArray()) {
        const QJsonObject e = v.toObject();
        // Has to come before the date test: the count of future matches below needs the days of
        // entries after the statement date too.
        entryDates.insert(str(e.value("id")), str(e.value("entry_date")));
        if (str(e.value("entry_date")) > date) continue;
        for (const QJsonValue& l : e.value("lines").toArray())
            if (str(l.toObject().value("account_id")) == bank)
                balance += num(l.toObject().value("debit")) - num(l.toObject().value("credit"));
    }
    QString lastClosed;
    // The latest statement day closed for this account, found as the greatest text; it stays empty
    // if none was closed, and the empty text sorts before any day.
    for (const QJsonValue& r : b.value("reconciliations").toArray())
        if (str(r.toObject().value("bank_account_id")) == bank) lastClosed = std::max(lastClosed, str(r.toObject().value("statement_date")));
    qint64 imported = 0, unmatched = 0, future = 0;
    for (const QJsonValue& r : b.value("bank_rows").toArray()) {
        const QJsonObject o = r.toObject();
        const QString day = str(o.value("row_date"));
        // Counts days after the last closed one up to and including date. With 2026-01-31 closed,
        // a statement for 2026-02-28 takes rows from 2026-02-01 on; without a closed statement
        // there is no lower end.
        if (str(o.value("bank_account_id")) != bank || day > date || (!lastClosed.isEmpty() && day <= lastClosed)) continue;
        ++imported;
        // Each row in bank_rows is open by definition: settleRow() moves a row to bank_matched
        // once it is dealt with.
        ++unmatched;
    }
    for (const QJsonValue& r : b.value("bank_matched").toArray()) {
        const QJsonObject o = r.toObject();
        const QString day = str(o.value("row_date"));
        if (str(o.value("bank_account_id")) != bank || day > date || (!lastClosed.isEmpty() && day <= lastClosed)) continue;
        ++imported;
        // The bank shows this money within the statement, but its entry is dated later and so
        // missing from balance. An entry id that is not in the journal gives an empty text and is
        // not counted.
        if (entryDates.value(str(o.value("entry_id"))) > date) ++future;
    }
    // The outstanding total is fixed at 0, so the adjusted balance is the ledger balance itself.
    QJsonObject out{{"bank_account_id", bank}, {"statement_date", date}, {"ledger_balance", balance},
                    {"outstanding_total", 0}, {"adjusted_balance", balance}, {"imported_count", imported},
                    {"unmatched_count", unmatched}, {"future_match_count", future}};
    if (!lastClosed.isEmpty()) out.insert("last_closed_date", lastClosed);
    return out;
}

// The --generate data set: big lists for the benchmarks, deterministic.
QJsonObject generated(const QJsonObject& base, int n) {
    // Starts from a copy, so what is not replaced at the end, such as the company, parties and
    // chart of accounts, carries over from base.
    QJsonObject b = base;
    QJsonArray bills, invoices, lines, payments, receipts, rows, journal;
    const QJsonArray accounts = base.value("accounts").toArray();
    for (int i = 0; i < n; ++i) {
        const bool bill = i % 2 == 0;
        const QString id = QStringLiteral("%1%2").arg(bill ? "gb" : "gi").arg(i);
        const qint64 amount = 30000 + (i % 97) * 100;
        // Month and day cycle separately, and stopping at 28 keeps each date valid in any month: i
        // = 13 gives month 02 and day 14, so 2026-02-14.
        const QString day = QStringLiteral("2026-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        QJsonObject doc{{"id", id}, {"amount", amount}, {"remaining", i % 3 == 0 ? 0 : amount},
                        {"status", i % 3 == 0 ? "Paid" : "Open"}};
        if (bill) {
            doc.insert("vendor", QStringLiteral("Vendor %1").arg(i % 40));
            doc.insert("bill_number", QStringLiteral("G-%1").arg(i));
            doc.insert("due_date", day);
            bills.append(doc);
        } else {
            doc.insert("customer", QStringLiteral("Customer %1").arg(i % 50));
            doc.insert("invoice_number", QStringLiteral("%1").arg(5000 + i));
            doc.insert("due_on", day);
            invoices.append(doc);
        }
        // Lines are stored from position 3 down to 1, so a reader that wants them in order has to
        // sort by position.
        for (int k = 3; k >= 1; --k)
            lines.append(QJsonObject{{"id", QStringLiteral("gl%1-%2").arg(i).arg(k)}, {"document_kind", bill ? "bill" : "invoice"},
                                     {"document_id", id}, {"position", k}, {"description", QStringLiteral("Line %1").arg(k)},
                                     {"quantity", "1"}, {"unit_price_cents", amount / 3}, {"amount_cents", amount / 3},
                                     {"account_id", bill ? "a6000" : "a4000"}});
        const QString pid = QStringLiteral("gp%1").arg(i);
        if (bill) payments.append(QJsonObject{{"id", pid}, {"bill_id", id}, {"paid_on", day}, {"amount", amount},
                                              {"bank_account_id", "a1000"}, {"reference", QStringLiteral("ACH %1").arg(i)}});
        else receipts.append(QJsonObject{{"id", pid}, {"invoice_id", id}, {"received_on", day}, {"amount", amount},
                                         {"deposit_account_id", "a1000"}, {"reference", QStringLiteral("Check %1").arg(i)}});
        // Leaves out each third i, which gives the two thirds: for i = 0 to 5, rows exist for 0,
        // 1, 3 and 4.
        if (i % 3 < 2)
            rows.append(QJsonObject{{"id", QStringLiteral("gr%1").arg(i)}, {"bank_account_id", i % 5 ? "a1000" : "a1005"},
                                    {"row_date", day}, {"description", QStringLiteral("CARD %1").arg(i)},
                                    {"amount", i % 2 ? -amount : amount}, {"source", "CSV"}});
        // Both kinds balance and have one line on a1000. There is no source on the entry, so
        // entryFor() finds nothing for a generated document.
        journal.append(QJsonObject{{"id", QStringLiteral("gj%1").arg(i)}, {"entry_date", day},
                                   {"memo", QStringLiteral("Generated entry %1").arg(i)},
                                   {"lines", QJsonArray{line(bill ? "a6000" : "a1000", amount, 0),
                                                        line(bill ? "a1000" : "a4000", 0, amount)}}});
    }
    b.insert("bills", bills);
    b.insert("customer_invoices", invoices);
    b.insert("document_lines", lines);
    b.insert("bill_payments", payments);
    b.insert("customer_receipts", receipts);
    b.insert("bank_rows", rows);
    // Emptied because the journal is replaced as well, and old matches would point to entry ids
    // that are no longer in it.
    b.insert("bank_matched", QJsonArray{});
    b.insert("journal", journal);
    b.insert("accounts", accounts);
    return b;
}

// Filters and sorts the whole journal on each call, then cuts the page out of the result. offset
// has to be 0 or more, since it is used as an index; the register route clamps it.
QJsonObject registerOf(const QJsonObject& b, const QString& start, const QString& end, const QString& account,
                       qint64 offset, qint64 limit) {
    QList<QJsonObject> inRange;
    for (const QJsonObject& e : journalNewestFirst(b)) {
        const QString day = str(e.value("entry_date"));
        if (day < start || day > end) continue;
        // An empty account id means no filter. With one, an entry qualifies if at least one of its
        // lines is on that account, and it is then shown with all its lines, so the amounts still
        // balance.
        if (!account.isEmpty()) {
            bool touches = false;
            for (const QJsonValue& l : e.value("lines").toArray()) touches = touches || str(l.toObject().value("account_id")) == account;
            if (!touches) continue;
        }
        inRange.append(e);
    }
    QJsonArray page;
    // An offset of 40 with a limit of 20 shows entries 40 to 59. An offset past the end gives an
    // empty page, while total still holds the count over all pages.
    for (qint64 i = offset; i < inRange.size() && i < offset + limit; ++i) {
        const QJsonObject& e = inRange.at(i);
        QJsonArray lines;
        for (const QJsonValue& l : e.value("lines").toArray()) lines.append(registerLine(b, str(e.value("id")), l.toObject()));
        QJsonObject r{{"id", e.value("id")}, {"entry_date", e.value("entry_date")}, {"memo", e.value("memo")},
                      {"amount", entryAmount(e)}, {"lines", lines}};
        if (e.contains("source_type")) r.insert("source_type", e.value("source_type"));
        if (e.contains("reverses_id")) r.insert("reverses_id", e.value("reverses_id"));
        page.append(r);
    }
    return QJsonObject{{"start", start}, {"end", end}, {"account_id", account}, {"total", inRange.size()},
                       {"limit", limit}, {"offset", offset}, {"entries", page}};
}

}  // namespace
}  // namespace sandbox_ops

QJsonObject PlazaSandboxBooks::generated(const QJsonObject& base, int n) { return sandbox_ops::generated(base, n); }
QJsonObject PlazaSandboxBooks::overview(const QJsonObject& books) { return sandbox_ops::overviewOf(books); }
QJsonObject PlazaSandboxBooks::registerPage(const QJsonObject& books, qint64 offset, qint64 limit) {
    // The range covers all of 2026, the year that generated() spreads its days over.
    return sandbox_ops::registerOf(books, QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31"), QString(), offset,
                                   limit);
}

namespace sandbox_ops {

PLAZA_SANDBOX_ROUTES(books) {
    // Runs once while the routes are installed, before any request. The name is cleared first and
    // generated() keeps the company of its base, so both settings can be used together.
    if (qEnvironmentVariableIntValue("PLAZA_SANDBOX_BOOKS_UNNAMED") == 1) {
        QJsonObject b = books(state);
        b.insert("company", QString());
        putBooks(state, b);
    }
    if (state.generateRows > 0) putBooks(state, generated(books(state), state.generateRows));

    server.route("GET", "/api/accounting", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return PlazaHttpResponse::json(overviewOf(books(state)));
    });
    server.route("GET", "/api/accounting/report", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString start = req.queryValue("start"), end = req.queryValue("end");
        // The text comparison of end with start is meaningful only because both have passed
        // validDay() by then.
        if (!validDay(start) || !validDay(end) || end < start) return refuse(400, QStringLiteral("Choose a valid range."));
        const QJsonObject b = books(state);
        QHash<QString, QString> types;
        for (const QJsonValue& a : b.value("accounts").toArray()) types.insert(str(a.toObject().value("id")), str(a.toObject().value("type")));
        qint64 revenue = 0, expenses = 0;
        for (const QJsonValue& v : b.value("journal").toArray()) {
            const QJsonObject e = v.toObject();
            const QString day = str(e.value("entry_date"));
            if (day < start || day > end) continue;
            for (const QJsonValue& l : e.value("lines").toArray()) {
                const QJsonObject o = l.toObject();
                const QString type = types.value(str(o.value("account_id")));
                // Income grows on the credit side and expenses on the debit side; other account
                // types add nothing. The opposite side is subtracted, so a reversal inside the
                // range takes its original back out.
                if (type == QLatin1String("Income")) revenue += num(o.value("credit")) - num(o.value("debit"));
                if (type == QLatin1String("Expense")) expenses += num(o.value("debit")) - num(o.value("credit"));
            }
        }
        return PlazaHttpResponse::json(QJsonObject{{"start", start}, {"end", end}, {"revenue", revenue},
                                                   {"expenses", expenses}, {"net_income", revenue - expenses}});
    });
    server.route("GET", "/api/accounting/register", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString start = req.queryValue("start"), end = req.queryValue("end");
        if (!validDay(start) || !validDay(end) || end < start) return refuse(400, QStringLiteral("Choose a valid range."));
        // Text that is no number reads as 0, which becomes a limit of 1 here and an offset of 0
        // below. registerOf() counts on both being in range.
        const qint64 limit = std::clamp<qint64>(req.queryValue("limit").toLongLong(), 1, 500);
        const qint64 offset = std::max<qint64>(0, req.queryValue("offset").toLongLong());
        return PlazaHttpResponse::json(registerOf(books(state), start, end, req.queryValue("account_id"), offset, limit));
    });
    server.route("POST", "/api/accounting/bills", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return createDocument(state, req, true);
    });
    server.route("POST", "/api/accounting/customer-invoices", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return createDocument(state, req, false);
    });
    server.route("POST", "/api/accounting/bills/:id/payments", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return settle(state, req, true);
    });
    server.route("POST", "/api/accounting/customer-invoices/:id/receipts", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return settle(state, req, false);
    });
    server.route("POST", "/api/accounting/entries", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        QJsonObject b = books(state);
        if (str(b.value("company")).isEmpty()) return refuse(409, QStringLiteral("Set the legal business name first."));
        if (!validDay(str(in.value("date")))) return refuse(400, QStringLiteral("Enter a valid date."));
        if (str(in.value("memo")).trimmed().isEmpty()) return refuse(400, QStringLiteral("Describe what happened."));
        QJsonArray lines;
        qint64 debits = 0, credits = 0;
        for (const QJsonValue& v : in.value("lines").toArray()) {
            const QJsonObject l = v.toObject();
            if (accountById(b, str(l.value("account_id"))).isEmpty()) return refuse(400, QStringLiteral("Unknown account."));
            debits += num(l.value("debit"));
            credits += num(l.value("credit"));
            lines.append(line(str(l.value("account_id")), num(l.value("debit")), num(l.value("credit"))));
        }
        // Several lines per side are fine: 300 and 200 against 500 pass. Zero sums are equal too,
        // so they need the separate test.
        if (lines.size() < 2 || debits != credits || debits <= 0)
            return refuse(400, QStringLiteral("The debits and credits must be equal."));
        const QString id = post(b, str(in.value("date")), str(in.value("memo")), lines);
        putBooks(state, b);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });
    server.route("POST", "/api/accounting/entries/:id/reverse", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject b = books(state);
        const QJsonArray journal = b.value("journal").toArray();
        const qsizetype i = indexOf(journal, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This entry"));
        const QJsonObject original = journal.at(i).toObject();
        const QString date = str(req.json().value("date"));
        if (!validDay(date)) return refuse(400, QStringLiteral("Choose a date."));
        if (original.contains("reverses_id")) return refuse(409, QStringLiteral("A reversal cannot be reversed."));
        // Looks through the whole journal, so an entry already reversed by voiding its document or
        // payment is caught too: voidIn() sets the same reverses_id.
        for (const QJsonValue& e : journal)
            if (str(e.toObject().value("reverses_id")) == str(original.value("id")))
                return refuse(409, QStringLiteral("This entry is already reversed."));
        const QString id = reverse(b, original, date, QStringLiteral("reversal"), str(original.value("id")));
        putBooks(state, b);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });
    server.route("POST", "/api/accounting/bills/:id/void", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        // The two texts belong together: the list that holds the record, and the source type under
        // which its entry was posted. With a wrong pair the entry would not be found and nothing
        // reversed.
        return voidIn(state, req, "bills", "bill");
    });
    server.route("POST", "/api/accounting/customer-invoices/:id/void", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return voidIn(state, req, "customer_invoices", "customer_invoice");
    });
    server.route("POST", "/api/accounting/bill-payments/:id/void", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return voidIn(state, req, "bill_payments", "bill_payment");
    });
    server.route("POST", "/api/accounting/customer-receipts/:id/void", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return voidIn(state, req, "customer_receipts", "customer_receipt");
    });
    server.route("PATCH", "/api/accounting/source-link", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject b = books(state);
        if (str(b.value("company")).isEmpty()) return refuse(409, QStringLiteral("Set the legal business name first."));
        // Anything but a JSON true switches the link off. Only the flag changes: source_review
        // stays stored, and overviewOf() shows it again once the link is back on.
        b.insert("source_linked", req.json().value("enabled").toBool());
        putBooks(state, b);
        return PlazaHttpResponse::json(QJsonObject{{"source_linked", b.value("source_linked")}});
    });
    server.route("POST", "/api/accounting/source-post", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        const QString kind = str(in.value("kind"));
        if (kind != QLatin1String("invoice") && kind != QLatin1String("payment"))
            return refuse(400, QStringLiteral("Unknown record kind."));
        QJsonObject b = books(state);
        if (!b.value("source_linked").toBool()) return refuse(409, QStringLiteral("Connect Plaza activity first."));
        QJsonObject review = b.value("source_review").toObject();
        const char* key = kind == QLatin1String("invoice") ? "invoices" : "payments";
        QJsonArray list = review.value(QLatin1String(key)).toArray();
        // Being in the review list is what marks a record as not yet posted. It is taken out when
        // posted, so a repeated request ends in the 409 below and cannot post twice.
        const qsizetype i = indexOf(list, str(in.value("id")));
        if (i < 0) return refuse(409, QStringLiteral("This record is already in Books."));
        const QJsonObject record = list.at(i).toObject();
        const qint64 amount = num(record.value("amount"));
        QJsonArray lines;
        if (kind == QLatin1String("invoice")) {
            lines = {line("a1100", amount, 0), line("a4000", 0, amount)};
        } else if (record.contains("document_id")) {
            // A payment tied to a document credits a1100, the account the invoice case above
            // debits, so no income is counted a second time.
            lines = {line("a1000", amount, 0), line("a1100", 0, amount)};
        } else {
            const QJsonObject income = accountById(b, str(in.value("income_account_id")));
            // An unknown id gives an empty account, whose type fails this test as well.
            if (str(income.value("type")) != QLatin1String("Income")) return refuse(400, QStringLiteral("Choose an income account."));
            lines = {line("a1000", amount, 0), line(str(income.value("id")), 0, amount)};
        }
        list.removeAt(i);
        review.insert(QLatin1String(key), list);
        b.insert("source_review", review);
        const QString id = post(b, str(record.value("date")),
                                kind == QLatin1String("invoice") ? str(record.value("title")) : str(record.value("reference")),
                                lines, kind == QLatin1String("invoice") ? QStringLiteral("workspace_invoice") : QStringLiteral("payment"),
                                str(record.value("id")));
        putBooks(state, b);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });
    server.route("POST", "/api/accounting/accounts", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        QJsonObject b = books(state);
        static const QRegularExpression code(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9-]{1,12}")));
        const QString c = str(in.value("code")), type = str(in.value("type"));
        if (!code.match(c).hasMatch() || str(in.value("name")).trimmed().isEmpty())
            return refuse(400, QStringLiteral("Enter a code and a name."));
        if (!QStringList{"Asset", "Liability", "Equity", "Income", "Expense"}.contains(type))
            return refuse(400, QStringLiteral("Choose an account type."));
        if (in.value("bank").toBool() && type != QLatin1String("Asset"))
            return refuse(400, QStringLiteral("Only an asset can be a bank account."));
        QJsonArray accounts = b.value("accounts").toArray();
        for (const QJsonValue& a : accounts)
            if (str(a.toObject().value("code")) == c) return refuse(409, QStringLiteral("Account code %1 is already used.").arg(c));
        // bank is written as 1 or 0, not as a boolean, because isBank() reads it as a number.
        accounts.append(QJsonObject{{"id", newId("a")}, {"code", c}, {"name", in.value("name")}, {"type", type},
                                    {"bank", in.value("bank").toBool() ? 1 : 0}});
        b.insert("accounts", accounts);
        putBooks(state, b);
        return PlazaHttpResponse::json(ok());
    });
    server.route("POST", "/api/accounting/parties", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        const QString kind = str(in.value("kind"));
        if (kind != QLatin1String("Customer") && kind != QLatin1String("Vendor")) return refuse(400, QStringLiteral("Choose customer or vendor."));
        if (str(in.value("name")).trimmed().isEmpty()) return refuse(400, QStringLiteral("Enter a name."));
        QJsonObject b = books(state);
        QJsonArray parties = b.value("parties").toArray();
        const QString id = newId("p");
        parties.append(QJsonObject{{"id", id}, {"kind", kind}, {"name", in.value("name")}, {"email", str(in.value("email"))},
                                   {"phone", str(in.value("phone"))}, {"address", str(in.value("address"))}, {"active", 1}});
        b.insert("parties", parties);
        putBooks(state, b);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}});
    });
    server.route("PATCH", "/api/accounting/parties/:id", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        QJsonObject b = books(state);
        QJsonArray parties = b.value("parties").toArray();
        const qsizetype i = indexOf(parties, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This contact"));
        if (str(in.value("name")).trimmed().isEmpty()) return refuse(400, QStringLiteral("Enter a name."));
        QJsonObject p = parties.at(i).toObject();
        // Although this is a PATCH, all four fields are replaced: one left out of the body becomes
        // empty, and a missing active below switches the contact off. Clients have to send the
        // whole contact.
        for (const char* k : {"name", "email", "phone", "address"}) p.insert(QLatin1String(k), str(in.value(QLatin1String(k))));
        p.insert("active", in.value("active").toBool() ? 1 : 0);
        parties.replace(i, p);
        b.insert("parties", parties);
        putBooks(state, b);
        return PlazaHttpResponse::json(ok());
    });
    server.route("POST", "/api/accounting/bank-import", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        QJsonObject b = books(state);
        const QString bank = str(in.value("bank_account_id"));
        if (!isBank(accountById(b, bank))) return refuse(400, QStringLiteral("Choose a bank account."));
        QJsonArray rows = b.value("bank_rows").toArray();
        // Two rows are the same when account, day, amount and description agree; the reference
        // plays no part. Values are compared as JSON, so an amount sent as text does not equal the
        // same number.
        auto same = [&bank](const QJsonObject& x, const QJsonObject& r) {
            return str(x.value("bank_account_id")) == bank && x.value("row_date") == r.value("date") &&
                   x.value("amount") == r.value("amount") && x.value("description") == r.value("description");
        };
        // Rows already matched or posted count as well, so importing a file again after working
        // through it does not bring them back.
        const QJsonArray reviewed = b.value("bank_matched").toArray();
        qint64 imported = 0, duplicates = 0;
        for (const QJsonValue& v : in.value("rows").toArray()) {
            const QJsonObject r = v.toObject();
            bool dup = false;
            // rows grows during the loop, so repeats within one import are caught too: two equal
            // lines count as one imported and one duplicate.
            for (const QJsonValue& e : rows) dup = dup || same(e.toObject(), r);
            for (const QJsonValue& e : reviewed) dup = dup || same(e.toObject(), r);
            if (dup) { ++duplicates; continue; }
            rows.append(QJsonObject{{"id", newId("br")}, {"bank_account_id", bank}, {"row_date", r.value("date")},
                                    {"description", r.value("description")}, {"amount", r.value("amount")},
                                    {"reference", r.value("reference")}, {"source", "CSV"}});
            ++imported;
        }
        b.insert("bank_rows", rows);
        putBooks(state, b);
        return PlazaHttpResponse::json(QJsonObject{{"imported", imported}, {"duplicates", duplicates}});
    });
    // Posts a row as its own entry, or matches it to an existing one.
    auto settleRow = [&state](const PlazaHttpRequest& req, bool posted) {
        // Both cases end the same way: the row moves from bank_rows to bank_matched with the id of
        // its entry. They differ in whether that entry is posted now or has to exist already.
        QJsonObject b = books(state);
        QJsonArray rows = b.value("bank_rows").toArray();
        const qsizetype i = indexOf(rows, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This bank row"));
        const QJsonObject row = rows.at(i).toObject();
        const QString bank = str(row.value("bank_account_id"));
        const qint64 amount = num(row.value("amount"));
        QString entryID;
        if (posted) {
            const QJsonObject account = accountById(b, str(req.json().value("account_id")));
            if (account.isEmpty() || isBank(account)) return refuse(400, QStringLiteral("Choose a ledger category."));
            const QString other = str(account.value("id"));
            // Lines hold positive amounts, so the sign picks the sides. A row of -1250 debits the
            // chosen account with 1250 and credits the bank with 1250; a row of 1250 does the
            // reverse.
            const QJsonArray lines = amount >= 0 ? QJsonArray{line(bank, amount, 0), line(other, 0, amount)}
                                                 : QJsonArray{line(other, -amount, 0), line(bank, 0, -amount)};
            entryID = post(b, str(row.value("row_date")), str(row.value("description")), lines, QStringLiteral("bank"),
                           str(row.value("id")));
        } else {
            entryID = str(req.json().value("entry_id"));
            bool found = false;
            // Accepts just what the overview offers: an entry not matched yet, with its bank line
            // on the same account and the same signed amount. Being in the journal is not enough.
            for (const QJsonValue& m : overviewOf(b).value("bank_matches").toArray())
                found = found || (str(m.toObject().value("id")) == entryID &&
                                  str(m.toObject().value("bank_account_id")) == bank && num(m.toObject().value("amount")) == amount);
            if (!found) return refuse(409, QStringLiteral("That entry does not match this bank row."));
        }
        rows.removeAt(i);
        QJsonArray matched = b.value("bank_matched").toArray();
        QJsonObject m{{"id", row.value("id")}, {"bank_account_id", bank}, {"row_date", row.value("row_date")},
                      {"description", row.value("description")}, {"amount", amount}, {"entry_id", entryID}};
        // Marks the row as one with an entry of its own, which is what the unmatch route looks
        // for.
        if (posted) m.insert("source_type", "bank");
        matched.prepend(m);
        b.insert("bank_rows", rows);
        b.insert("bank_matched", matched);
        putBooks(state, b);
        return PlazaHttpResponse::json(QJsonObject{{"entry_id", entryID}});
    };
    // settleRow is captured by copy, since it is a local that is gone by the time a request
    // arrives. state is held by reference and has to outlive the server.
    server.route("POST", "/api/accounting/bank-rows/:id/match", [&state, settleRow](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return settleRow(req, false);
    });
    server.route("POST", "/api/accounting/bank-rows/:id/post", [&state, settleRow](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        return settleRow(req, true);
    });
    server.route("POST", "/api/accounting/bank-rows/:id/unmatch", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        QJsonObject b = books(state);
        QJsonArray matched = b.value("bank_matched").toArray();
        const qsizetype i = indexOf(matched, req.params.at(0));
        if (i < 0) return notFound(QStringLiteral("This bank row"));
        const QJsonObject m = matched.at(i).toObject();
        // The entry of a posted row exists only because of that row. With the row back in the open
        // list it could be posted again and the money would count twice.
        if (str(m.value("source_type")) == QLatin1String("bank"))
            return refuse(409, QStringLiteral("A posted row cannot be unmatched; reverse its entry instead."));
        matched.removeAt(i);
        QJsonArray rows = b.value("bank_rows").toArray();
        // Keeps the row's old id, so the client can go on using it.
        rows.append(QJsonObject{{"id", m.value("id")}, {"bank_account_id", m.value("bank_account_id")},
                                {"row_date", m.value("row_date")}, {"description", m.value("description")},
                                {"amount", m.value("amount")}, {"source", "CSV"}});
        b.insert("bank_rows", rows);
        b.insert("bank_matched", matched);
        putBooks(state, b);
        return PlazaHttpResponse::json(ok());
    });
    server.route("GET", "/api/accounting/reconciliation", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString bank = req.queryValue("bank_account_id"), date = req.queryValue("statement_date");
        const QJsonObject b = books(state);
        if (!isBank(accountById(b, bank))) return refuse(400, QStringLiteral("Choose a bank account."));
        if (!validDay(date)) return refuse(400, QStringLiteral("Enter the statement date as YYYY-MM-DD."));
        return PlazaHttpResponse::json(reconciliationOf(b, bank, date));
    });
    server.route("POST", "/api/accounting/reconciliations", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QJsonObject in = req.json();
        QJsonObject b = books(state);
        const QString bank = str(in.value("bank_account_id")), date = str(in.value("statement_date"));
        if (!isBank(accountById(b, bank)) || !validDay(date)) return refuse(400, QStringLiteral("Choose a bank account and a date."));
        // Computed again on the server, with the same function as the preview the client sees, so
        // the checks hold for the books as they are now.
        const QJsonObject preview = reconciliationOf(b, bank, date);
        // Closing needs at least one row, no open row, no match to a later entry, and a statement
        // balance equal to the ledger to the cent.
        if (num(preview.value("imported_count")) == 0 || num(preview.value("unmatched_count")) != 0 ||
            num(preview.value("future_match_count")) != 0 || num(in.value("statement_balance")) != num(preview.value("adjusted_balance")))
            return refuse(409, QStringLiteral("This statement does not balance yet."));
        QJsonArray recs = b.value("reconciliations").toArray();
        const QString id = newId("rec");
        // From now on statement_date is the lower end in reconciliationOf(). Closing the same day
        // twice fails, because no rows are left after it and imported_count is 0.
        recs.append(QJsonObject{{"id", id}, {"bank_account_id", bank}, {"statement_date", date},
                                {"statement_balance", in.value("statement_balance")}});
        b.insert("reconciliations", recs);
        putBooks(state, b);
        return PlazaHttpResponse::json(QJsonObject{{"id", id}, {"preview", preview}});
    });
    server.route("PATCH", "/api/accounting/company", [&state](const PlazaHttpRequest& req) {
        SANDBOX_AUTH(state, req);
        const QString name = str(req.json().value("name")).trimmed();
        if (name.isEmpty()) return refuse(400, QStringLiteral("Enter the legal business name."));
        QJsonObject b = books(state);
        const QString current = str(b.value("company"));
        // The name can be changed as long as no entry exists. Sending the current name again is
        // accepted at any time.
        if (!current.isEmpty() && current != name && !b.value("journal").toArray().isEmpty())
            return refuse(409, QStringLiteral("These books already have financial activity for %1.").arg(current));
        b.insert("company", name);
        putBooks(state, b);
        return PlazaHttpResponse::json(QJsonObject{{"company", name}});
    });
}

}  // namespace sandbox_ops
