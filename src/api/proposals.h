// Proposal operations.
#pragma once

#include "api/plaza_api.h"
#include "records/proposals.h"

// GET /api/proposals/catalog
QCoro::Task<PlazaProposalCatalog> proposalCatalog(PlazaAPI& api);
// POST /api/proposals/site-check {url}: the address is sent exactly as given (not trimmed).
QCoro::Task<PlazaProposalSiteCheck> proposalSiteCheck(PlazaAPI& api, QString url);
