// Money and day texts of the money screens. Amounts are integer cents and never pass through a
// floating-point number: the currency formatter is given the exact decimal text.
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// US dollars in the user's current locale (symbol, grouping, minus sign, two decimals):
// 123450 gives "$1,234.50" in US English. The C locale reads as US English.
QString plazaMoneyText(qint64 cents);
QString plazaMoneyText(qint64 cents, const QLocale& locale);

// A money line's amount: "+" before the absolute amount above zero, "−" (U+2212) otherwise
// (zero included).
QString plazaSignedMoneyText(qint64 cents);
QString plazaSignedMoneyText(qint64 cents, const QLocale& locale);

// A day in the locale's abbreviated form without time ("Jan 5, 2025" in US English). The day is
// a calendar day, never an instant: it is written as it is, whatever the time zone.
QString plazaAbbreviatedDay(const QDate& day);
QString plazaAbbreviatedDay(const QDate& day, const QLocale& locale);
