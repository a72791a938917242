/*
 * Turns free-form phone and e-mail texts into links and hands phone links to an application. A
 * call passes the number check, then the link builder, then one of two openers, while the web
 * links start from the shared settings object. A text that gives no usable link ends as an empty
 * optional.
 */
#include "crm/dialer.h"

#include "api/plaza_api.h"
#include "crm/crm_edit.h"
#include "platform/app_opener.h"
#include "platform/platform.h"

namespace NativeDialer {

Settings& settings() {
    static Settings s;
    return s;
}

QString digits(const QString& phone) {
    QString out;
    for (const char32_t c : phone.toUcs4()) {
        if (c == U'+' || QChar::isNumber(c)) out += QString::fromUcs4(&c, 1);
    }
    return out;
}

bool hasNumber(const QString& phone) {
    for (const char32_t c : phone.toUcs4())
        if (QChar::isNumber(c)) return true;
    return false;
}

std::optional<QUrl> url(const QString& scheme, const QString& phone) {
    const QString kept = digits(phone);
    if (kept.isEmpty()) return std::nullopt;
    // QUrl stores the scheme in lower case, so the comparison below also turns away a scheme
    // passed as "TEL".
    const QUrl link(scheme + QLatin1Char(':') + kept, QUrl::StrictMode);
    if (!link.isValid() || link.scheme() != scheme) return std::nullopt;
    return link;
}

std::optional<QUrl> gmailURL(const QString& to) {
    const QString address = PlazaCRMEdit::trimSpaces(to);
    if (!address.contains(QLatin1Char('@'))) return std::nullopt;
    QString base = settings().webmailURL;
    base += base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
    const QString text = base + QStringLiteral("view=cm&to=") + PlazaAPI::urlPiece(address);
    const QUrl link = QUrl::fromEncoded(text.toUtf8(), QUrl::StrictMode);
    if (!link.isValid()) return std::nullopt;
    return link;
}

QUrl meetURL() {
    // Built at the first call and kept, so the meeting setting has to be in place before then.
    static const QUrl link(settings().meetURL);
    return link;
}

QUrl calendarURL() { return QUrl(settings().calendarURL); }

QUrl appointmentScheduleURL() {
    QUrl link = calendarURL();
    link.setPath(QStringLiteral("/calendar/u/0/r/appointment"));
    return link;
}

void call(const QString& phone, PlazaUrlOpener& urls, PlazaAppOpener& apps) {
    // Needed besides the link test: a lone "+" would pass digits() and give "tel:+".
    if (!hasNumber(phone)) return;
    const auto link = url(QStringLiteral("tel"), phone);
    if (!link) return;
    const QString app = settings().phoneApp;
    if (!app.isEmpty() && apps.isInstalled(app)) {
        apps.openWith(app, *link);
        return;
    }
    urls.open(*link);
}

}  // namespace NativeDialer
