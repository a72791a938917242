// Day arithmetic of the support board's task queries. Pure; never fails.
#pragma once

#include <QString>

namespace PlazaSupportTaskQuery {

// `day` ("YYYY-MM-DD", each part read as a decimal number) moved by `days` in the Gregorian
// calendar, written "%04d-%02d-%02d"; a text that does not give exactly three numbers, or a
// day that cannot be formed or moved, comes back unchanged.
QString addDays(const QString& day, qint64 days);

}  // namespace PlazaSupportTaskQuery
