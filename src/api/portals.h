// Client portal administration operations.
#pragma once

#include "api/plaza_api.h"
#include "records/common.h"
#include "records/portals.h"

QCoro::Task<PlazaPortalAccounts> portalAccounts(PlazaAPI& api);
// GET /api/portal-admin/accounts/<id>: one portal in detail with its health and reports.
QCoro::Task<PlazaPortalAccountDetail> portalAccountDetail(PlazaAPI& api, QString accountID);
QCoro::Task<PlazaPortalAccess> portalAccess(PlazaAPI& api);
// days is 7, 30 or 90; anything else fails with invalidResponse before sending.
QCoro::Task<PlazaPortalDashboard> portalDashboard(PlazaAPI& api, QString accountID, int days);
QCoro::Task<void> acknowledgePortalAlert(PlazaAPI& api, QString alertID);
// Builds the month's report ("YYYY-MM"); returns the new report's id.
QCoro::Task<PlazaCreatedID> createPortalReport(PlazaAPI& api, QString accountID, QString month);
QCoro::Task<PlazaPortalReport> portalReport(PlazaAPI& api, QString reportID);
QCoro::Task<void> setPortalReportPublished(PlazaAPI& api, QString reportID, bool published);
QCoro::Task<PlazaPortalInvite> invitePortalPerson(PlazaAPI& api, QString accountID, QString name, QString email);
// Removes person `personID` from the portal `accountID`.
QCoro::Task<void> removePortalPerson(PlazaAPI& api, QString personID, QString accountID);

// Every operation below refuses an empty id before sending. Writes without a body of their
// own send an empty JSON object.
// GET /api/portal-admin/profiles/<id>: the client's account links.
QCoro::Task<PlazaClientProfile> clientProfile(PlazaAPI& api, QString accountID);
// Asks the service to check the portal's data sources again.
QCoro::Task<void> refreshPortal(PlazaAPI& api, QString accountID);
// days is 7, 28 or 90; anything else fails with invalidResponse before sending.
QCoro::Task<PlazaClientPerformance> clientPerformance(PlazaAPI& api, QString accountID, int days);
// Pulls fresh numbers from Google for `days` (sent as given).
QCoro::Task<void> syncClientPerformance(PlazaAPI& api, QString accountID, int days);
// PATCH /api/portal-admin/performance/<id>/settings with the three settings and the range
// (7, 28 or 90, checked before sending).
QCoro::Task<PlazaClientPerformance> savePortalPerformanceSettings(PlazaAPI& api, QString accountID, QString ga4Property,
                                                                  QString gscSite, QString gbpLocation, int days);
QCoro::Task<PlazaPortalLeadKey> issuePortalLeadKey(PlazaAPI& api, QString accountID);
// The new Quill dashboard key; a reply without a key (or with an empty one) fails with
// invalidResponse.
QCoro::Task<QString> issuePortalQuillKey(PlazaAPI& api, QString accountID);
QCoro::Task<void> revokePortalQuillKey(PlazaAPI& api, QString accountID);
// PATCH /api/portal-admin/accounts/<id> with the changed settings; the fresh portal.
QCoro::Task<PlazaPortalAccountDetail> updatePortalAccount(PlazaAPI& api, QString accountID, QJsonObject fields);
// Adds a work-log entry; the new entry's id.
QCoro::Task<PlazaCreatedID> createPortalWork(PlazaAPI& api, QString accountID, QString title, QString detail,
                                             QString category, QString day);
QCoro::Task<void> deletePortalWork(PlazaAPI& api, QString workID, QString accountID);
// Saves (or, with an empty body, removes) the note of `month`.
QCoro::Task<void> savePortalNote(PlazaAPI& api, QString accountID, QString month, QString body, bool published);
QCoro::Task<void> deletePortalReport(PlazaAPI& api, QString reportID);
QCoro::Task<PlazaPortalLink> portalPersonLink(PlazaAPI& api, QString personID, QString accountID);
