/*
 * Checks link text and derives short labels from it. safeLink is the strict test and websiteURL
 * builds on it; linkHost also takes plain http, because placeLabel uses it just to describe a
 * place. A failed test gives an empty optional, not an error.
 */
#include "plan/schedule_text.h"

namespace PlazaScheduleText {

std::optional<QUrl> safeLink(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // Strict mode refuses malformed text that QUrl's default mode would try to repair.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https")) return std::nullopt;
    if (url.host().isEmpty()) return std::nullopt;
    return url;
}

std::optional<QString> linkHost(const QString& text) {
    // The prefix test is case-sensitive and the text is not trimmed here; placeLabel passes text
    // it has already trimmed.
    if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://"))) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    QString host = url.host().toLower();
    if (host.startsWith(QLatin1String("www."))) host = host.mid(4);
    return host;
}

namespace {

struct Service {
    QLatin1String fragment;
    QLatin1String label;
};

// Tested in this order: the first fragment found inside a link's host names the service.
constexpr Service kServices[] = {
    {QLatin1String("meet.google"), QLatin1String("Google Meet")},
    {QLatin1String("zoom.us"), QLatin1String("Zoom")},
    {QLatin1String("calendly"), QLatin1String("Calendly")},
    {QLatin1String("teams.microsoft"), QLatin1String("Microsoft Teams")},
    {QLatin1String("webex"), QLatin1String("Webex")},
    {QLatin1String("whereby"), QLatin1String("Whereby")},
};

}  // namespace

std::optional<Place> placeLabel(const QString& location, const std::optional<QString>& conference) {
    const QString place = location.trimmed();
    // The conference text counts only when the location is blank, so a typed room name wins over a
    // meeting link.
    const QString text = place.isEmpty() ? conference.value_or(QString()).trimmed() : place;
    if (text.isEmpty()) return std::nullopt;
    const auto host = linkHost(text);
    if (!host) return Place{text, QStringLiteral("mappin.and.ellipse")};
    // The fragment may stand anywhere in the host, so subdomains of a service match too. linkHost
    // has lower-cased the host, as the fragments are.
    for (const auto& service : kServices)
        if (host->contains(service.fragment)) return Place{service.label, QStringLiteral("video")};
    return Place{*host, QStringLiteral("link")};
}

std::optional<QUrl> websiteURL(const QString& domain) {
    const QString d = domain.trimmed().toLower();
    if (d.isEmpty()) return std::nullopt;
    const auto url = safeLink(QStringLiteral("https://") + d);
    if (!url) return std::nullopt;
    // A path, port, user part, query or stray character makes the host differ from the domain.
    if (url->host().toLower() != d || !url->userInfo().isEmpty() || url->port() != -1) return std::nullopt;
    // The address must print back exactly as it was put together, so a domain that QUrl would
    // write differently gives none.
    if (url->toString() != QStringLiteral("https://") + d) return std::nullopt;
    return url;
}

}  // namespace PlazaScheduleText
