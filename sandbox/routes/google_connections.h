// The sandbox's per-user Google connections: the one store behind GET /api/google/status, the
// mail status (GET /api/plaza-mail/status), the calendar procedures and the connection start
// page's "Allow". Data: google.json {configured, connections: {<user id>: {email, services:
// {gmail, calendar, …}, organize, email_sending, calendar_writes, last_sync}}}; a user without
// an entry has nothing connected.
#pragma once

#include "core/registry.h"

#include <QJsonObject>

namespace sandbox::google {

// The user's connection as GET /api/google/status answers it.
QJsonObject status(const PlazaSandboxState& state, const QString& userID);
// The same connection in the mail status form ({configured, email, gmail, organize, calendar, sending}).
QJsonObject mailStatus(const PlazaSandboxState& state, const QString& userID);
// Whether one service ("gmail", "calendar", …) is connected for the user.
bool connected(const PlazaSandboxState& state, const QString& userID, const QString& service);
// Connects or disconnects one service for the user; connecting gives the user an address (their
// e-mail from users.json) when they had none.
void setConnected(PlazaSandboxState& state, const QString& userID, const QString& service, bool on);
// Disconnects every service of the user and forgets the address.
void disconnectAll(PlazaSandboxState& state, const QString& userID);

}  // namespace sandbox::google
