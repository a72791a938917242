// The money rules every money and document screen shares: month keys and titles, today's day,
// one month's table of credits and debits with a running total, and the kinds and stages of
// document summaries. Pure functions over the service's lists; amounts are integer cents.
#pragma once

#include "records/documents.h"
#include "records/payments.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class PlazaClock;

struct PlazaMoneyHome {
    PlazaMoneyHome() = delete;

    // One line of a month's table.
    struct ScheduleLine {
        enum class Kind { credit, debit };
        QString id;      // the payment's id, "<id>#refund" for a full refund's debit, "plan-<id>"
        QString date;    // "YYYY-MM-DD"
        QString title;   // who
        QString detail;  // what
        Kind kind = Kind::credit;
        qint64 cents = 0;  // credits positive, debits negative
        bool scheduled = false;
        qint64 running = 0;  // the month's running total up to and including this line
        bool operator==(const ScheduleLine&) const = default;
        const QString& listID() const { return id; }
    };

    struct Totals {
        qint64 credits = 0;
        qint64 debits = 0;  // without its sign
        qint64 net() const;
        bool operator==(const Totals&) const = default;
    };

    enum class DocumentKind { worksheet, invoice, workOrderChange, cancellation };
    // signed_ is "Signed" (signed is a C++ keyword).
    enum class DocumentStage { draft, sent, opened, signed_ };
    using StageColumn = std::pair<DocumentStage, QList<PlazaDocumentSummary>>;

    // ---- days and months ----
    // The day of an instant in this machine's time zone, "YYYY-MM-DD".
    static QString todayString(const QDateTime& instant);
    // Today from the clock (none: the system clock).
    static QString todayString(const PlazaClock* clock);
    // "YYYY-MM" of the first seven characters, or empty.
    static QString monthKey(const QString& text);
    // "March 2024" ("Mar 2024" when short); the text unchanged when it is no month.
    static QString monthTitle(const QString& month, bool shortName = false);
    // The months of the payments, the active plans' next charges and today, newest first.
    static QStringList months(const QList<PlazaPayment>& payments, const QList<PlazaPaymentSchedule>& plans,
                              const QString& today);
    // The month's lines, sorted (day, credits before debits, id), with running totals.
    static QList<ScheduleLine> scheduleLines(const QList<PlazaPayment>& payments,
                                             const QList<PlazaPaymentSchedule>& plans, const QString& month);
    static Totals totals(const QList<ScheduleLine>& lines);

    // ---- documents ----
    static const QList<DocumentKind>& allDocumentKinds();
    static const QList<DocumentStage>& allDocumentStages();
    // "Worksheet", "Invoice", "Work order change", "Cancellation form".
    static QString kindLabel(DocumentKind kind);
    // "Worksheets", "Invoices", "Work orders", "Cancellations".
    static QString kindPageTitle(DocumentKind kind);
    static std::optional<DocumentKind> kindFromLabel(const QString& label);
    static std::optional<DocumentKind> kindFromPage(const QString& pageTitle);
    static QStringList keywords(DocumentKind kind);
    // "Draft", "Sent", "Opened", "Signed".
    static QString stageLabel(DocumentStage stage);

    // The first non-builder template that names one of the kind's keywords (keyword order first).
    static std::optional<PlazaDocumentTemplate> templateFor(DocumentKind kind,
                                                            const QList<PlazaDocumentTemplate>& templates);
    static std::optional<DocumentKind> documentKind(const QString& kind, const QString& templateName);
    // Always four columns, draft to signed, newest first within each.
    static QList<StageColumn> board(const QList<PlazaDocumentSummary>& summaries, std::optional<DocumentKind> kind,
                                    const QString& query);
    static QList<DocumentKind> documentKinds(bool booksAccess);
    // "Mar 5", with ", 2023" when today lies in another year; empty when the day does not read.
    static QString shortDate(const QString& day, const QString& today);
    static QString typeLabel(const PlazaDocumentSummary& summary);
    static bool isTest(const QString& title);
};
