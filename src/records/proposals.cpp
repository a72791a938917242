/*
 * Names the same five records as PLAZA_EXTERN_DECODERS in the header; change both lists together.
 */
#include "records/proposals.h"

PLAZA_DECODERS(PlazaProposalService, PlazaProposalCatalog, PlazaProposalSiteCheck::Facts, PlazaProposalSiteCheck, PlazaProposalBuilt)
