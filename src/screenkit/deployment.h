// Deployment settings the feature screens read, fixed when the client is built (CMake cache
// entries; the defaults point at the local sandbox).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace PlazaDeployment {
// Where a new video meeting starts (PLAZA_MEETING_URL).
QUrl meetingURL();
// The host of video meetings, lower case (the meeting address's host).
QString meetingHost();
// The webmail pages (PLAZA_WEBMAIL_URL).
QUrl webmailURL();
// Mercury's web application, opened from the bookkeeping pages (PLAZA_MERCURY_URL).
QUrl mercuryURL();
// The desktop entry id of the phone application for tel: links (PLAZA_PHONE_DESKTOP_ID).
QString phoneDesktopID();
}  // namespace PlazaDeployment

// One hosted website of the support board: display name, public host, editor host.
struct PlazaHostedWebsite {
    QString name;
    QString host;
    QString editorHost;
    bool operator==(const PlazaHostedWebsite&) const = default;
};

namespace PlazaHostedWebsites {
// The installation's hosted websites, in the configured order: the build setting
// PLAZA_HOSTED_WEBSITES, rows of "name|public host|editor host" separated by commas.
QList<PlazaHostedWebsite> configured();
QList<PlazaHostedWebsite> parse(const QStringList& rows);
}  // namespace PlazaHostedWebsites
