// NativeDialer: phone texts to call and text links, the webmail compose link of an address,
// the video meeting link, and calls handed to the phone application.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

class PlazaUrlOpener;
class PlazaAppOpener;

namespace NativeDialer {

// Where the links go. Deployment settings; the defaults are Gmail, Google Meet and JustCall.
struct Settings {
    QString webmailURL = QStringLiteral("https://mail.google.com/mail/");
    QString meetURL = QStringLiteral("https://meet.google.com/new");
    QString calendarURL = QStringLiteral("https://calendar.google.com/");
    QString phoneApp = QStringLiteral("justcall.desktop");  // desktop entry id
};
// The settings in use (the application sets them once at start-up).
Settings& settings();

// The number characters (any Unicode numeric character) and "+" signs of a phone text, in order.
QString digits(const QString& phone);
// True when the phone holds at least one number character (a lone "+" is no number to call).
bool hasNumber(const QString& phone);
// "<scheme>:<digits>", or none when the phone holds no number character and no "+".
std::optional<QUrl> url(const QString& scheme, const QString& phone);
// The webmail compose link (view=cm, to=<address>) of an address trimmed of spaces and tabs;
// none without "@".
std::optional<QUrl> gmailURL(const QString& to);
// The video meeting page that starts a new meeting.
QUrl meetURL();
// The calendar's web page, and its appointment-schedule page (booking pages are made there).
QUrl calendarURL();
QUrl appointmentScheduleURL();
// Opens the "tel" link of the phone with the phone application when it is installed, else with
// the desktop's default handler; does nothing for a phone without a number character.
void call(const QString& phone, PlazaUrlOpener& urls, PlazaAppOpener& apps);

}  // namespace NativeDialer
