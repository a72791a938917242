// Text helpers of the work plan and calendar for links: which link text may be opened, the host
// a link names, and a client's website address from a bare domain. Pure; none fails.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace PlazaScheduleText {

// The trimmed text as a link when it parses, its scheme is "https" (any case) and it has a
// host; else none. Nothing else of the link is examined.
std::optional<QUrl> safeLink(const std::optional<QString>& text);
// The lower-cased host of a text that begins exactly with "http://" or "https://", without one
// leading "www."; else none.
std::optional<QString> linkHost(const QString& text);
// "https://" and the domain (trimmed, lower-cased) when that is a safe link whose host is the
// domain itself, with no user part and no port; else none.
std::optional<QUrl> websiteURL(const QString& domain);

}  // namespace PlazaScheduleText
