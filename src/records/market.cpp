/*
 * Gives the report and scan-index decoders one home; PlazaMarketScan reads itself inline.
 */
#include "records/market.h"

PLAZA_DECODERS(PlazaMarketReport::Market, PlazaMarketReport::Opportunity, PlazaMarketReport::Prospect, PlazaMarketReport::Competitor, PlazaMarketReport::Source, PlazaMarketReport, PlazaMarketScan::ReportMarker, PlazaMarketScanIndex, PlazaMarketScanStarted)
