// The invoice sheet's rules: issue and due days as New York calendar days, the one income
// account its lines post to, the running total of the lines being typed, and the number
// proposed for a new invoice. Pure: no request, no state, no failure.
#pragma once

#include "books/books_rules.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

struct PlazaInvoiceForm {
    PlazaInvoiceForm() = delete;

    // The time zone of the sheet's days.
    static QTimeZone zone();
    // The calendar day of `instant` in New York, "YYYY-MM-DD".
    static QString today(const QDateTime& instant);
    // A real day written "YYYY-MM-DD" (it survives a read and a write unchanged).
    static std::optional<QDate> readDay(const QString& text);
    // `days` calendar days after (before, when negative) the issue day; the issue text unchanged
    // when it is no day or the result falls outside the calendar.
    static QString dueDate(const QString& issued, qint64 days);
    // The first "Income" account whose name holds "service" or "sales" (any case), else the
    // first "Income" account; none without one.
    static std::optional<PlazaBooksAccount> incomeAccount(const QList<PlazaBooksAccount>& accounts);
    // The total of the lines that pass the line rules (saturating at the 64-bit limit).
    static qint64 runningTotal(const QList<PlazaBooksLineDraft>& lines, const QSet<QString>& allowedAccountIDs);
    // The number after the largest trailing number of the existing ones, keeping its prefix and
    // its width ("INV-0099" gives "INV-0100"); "1001" when none has a readable trailing number.
    static QString nextNumber(const QList<std::optional<QString>>& numbers);
};
