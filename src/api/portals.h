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
