// Labelling the agent's timestamps (read with plazaReadServiceTime: ISO 8601 internet
// date-times, always with a zone). Also used by the call rows and the customer-conversation
// rows.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <optional>

namespace NativeQuillTime {

// The time alone (short locale format, local zone) for an instant of today; otherwise the
// abbreviated month, the day and the time ("May 1, 10:20 AM"). Empty when the text does
// not parse. `now` decides what "today" is.
QString label(const QString& text, const QDateTime& now);
QString label(const QString& text);

// An instant as ISO 8601 text in UTC without fractional seconds ("2024-05-01T10:20:30Z").
QString format(const QDateTime& instant);

}  // namespace NativeQuillTime
