// The three booking-page links a staff member keeps on this computer, stored as one text of
// "key=link" lines. Pure; none fails.
#pragma once

#include <QMap>
#include <QString>
#include <array>
#include <optional>

namespace PlazaBookingLinks {

// The preference that holds the stored text (per desktop user, not per Plaza account).
inline constexpr const char* settingsKey = "schedule.bookingLinks";

// One kind of booking link, in display order.
struct Kind {
    const char* key;
    const char* title;
    const char* length;
};
inline constexpr std::array<Kind, 3> kinds{{
    {"intro", "Intro call", "15 min"},
    {"estimate", "Estimate appointment", "30 min"},
    {"consult", "Consultation", "60 min"},
}};

// The links of a stored text by key. Lines split at line feeds (empty ones dropped); leading
// "=" are skipped, the key runs to the next "=", the link is everything after it; both must be
// non-empty. Nothing is trimmed; a later line of the same key wins.
QMap<QString, QString> parse(const QString& stored);
// The stored text with the key's link set to the trimmed link, or removed when it is empty;
// lines sorted by code point and joined by line feeds. None when the link is not a safe https
// link with a host or holds a line feed.
std::optional<QString> saving(const QString& link, const QString& key, const QString& stored);

}  // namespace PlazaBookingLinks
