/*
 * Expands PLAZA_DECODERS for the seven record types declared in sales.h.
 */
#include "records/sales.h"

PLAZA_DECODERS(PlazaSalesConfig, PlazaSalesLead, PlazaSalesLeads, PlazaSalesLeadDetail, PlazaSalesCallStarted, PlazaSalesOutcome, PlazaPipelineRecord)
