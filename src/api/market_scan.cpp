/*
 * Reads the scan index or a single scan; only the single read passes an id through urlPiece() and
 * asks for errorFieldIsData.
 */
#include "api/market_scan.h"

QCoro::Task<PlazaMarketScanIndex> marketScans(PlazaAPI& api) {
    co_return co_await api.request<PlazaMarketScanIndex>(QStringLiteral("/api/market-scan"));
}

QCoro::Task<PlazaMarketScan> marketScan(PlazaAPI& api, QString id) {
    co_return co_await api.request<PlazaMarketScan>(QStringLiteral("/api/market-scan/") + PlazaAPI::urlPiece(id),
                                                    QByteArrayLiteral("GET"), std::nullopt, /*errorFieldIsData=*/true);
}
