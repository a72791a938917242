// How the Books screens write money and days: the money library's US dollars from integer
// cents in the user's locale, a negative amount with the minus sign the money screens use
// ("−$94,250.00", U+2212), and days in the client's one day form.
#pragma once

#include <QString>
#include <optional>

QString plazaBooksMoney(qint64 cents);
// A stored day ("YYYY-MM-DD", or a timestamp that begins with one) as a list shows it: month
// and day within `today`'s year, with the year otherwise; the text unchanged when it is no day.
QString plazaBooksDay(const QString& stored, const QString& today);
// A journal entry's source type as people read it: "customer_receipt" gives "Customer Receipt",
// none or empty gives "Manual".
QString plazaBooksSourceLabel(const std::optional<QString>& sourceType);
