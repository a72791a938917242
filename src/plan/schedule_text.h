// Text helpers of the work plan and calendar for links and places: which link text may be
// opened, the host a link names, the short place label of an event, and a client's website
// address from a bare domain. Pure; none fails.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace PlazaScheduleText {

// The place of an event as shown beside it: a label and the symbol drawn with it ("video" for a
// known meeting service, "link" for another web link, "mappin.and.ellipse" for anything else).
struct Place {
    QString label;
    QString symbol;
    bool operator==(const Place&) const = default;
};

// The trimmed text as a link when it parses, its scheme is "https" (any case) and it has a
// host; else none. Nothing else of the link is examined.
std::optional<QUrl> safeLink(const std::optional<QString>& text);
// The lower-cased host of a text that begins exactly with "http://" or "https://", without one
// leading "www."; else none.
std::optional<QString> linkHost(const QString& text);
// The place of an event: its trimmed location, or when that is empty its trimmed conference
// link. A link to a known meeting service gives the service's name, another http(s) link its
// host; any other text is the place itself. None when both are empty.
std::optional<Place> placeLabel(const QString& location, const std::optional<QString>& conference);
// "https://" and the domain (trimmed, lower-cased) when that is a safe link whose host is the
// domain itself, with no user part and no port; else none.
std::optional<QUrl> websiteURL(const QString& domain);

}  // namespace PlazaScheduleText
