// Market scan operations.
#pragma once

#include "api/plaza_api.h"
#include "records/market.h"

// GET /api/market-scan: the user's scans and the daily allowance.
QCoro::Task<PlazaMarketScanIndex> marketScans(PlazaAPI& api);
// GET /api/market-scan/<id>. The scan's own `error` is data of the scan: a 2xx reply that
// carries one decodes into the record instead of failing.
QCoro::Task<PlazaMarketScan> marketScan(PlazaAPI& api, QString id);
