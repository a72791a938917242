// The one reader of the service's date-times: ISO 8601 internet date-times,
// "2024-05-01T10:20:30Z", "2024-05-01T10:20:30.123456+02:00". The result is the instant in
// UTC; anything that is not such a time (an impossible day or hour, a word, a day alone) reads
// as none. A few screens also take the looser forms their replies are known to carry.
#pragma once

#include <QDateTime>
#include <QStringView>
#include <optional>

struct PlazaServiceTimeForms {
    bool spaceSeparator = false;  // "2024-05-01 10:20:30" (SQL form) besides the "T"
    bool zoneless = false;        // no zone at all: UTC
    bool compactOffset = false;   // "+0200" besides "+02:00"
    bool hourOffset = false;      // "+02" besides "+02:00"
};

std::optional<QDateTime> plazaReadServiceTime(QStringView text, PlazaServiceTimeForms forms = {});
