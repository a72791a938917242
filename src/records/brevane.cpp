/*
 * Lists the same five types as the header's PLAZA_EXTERN_DECODERS line.
 */
#include "records/brevane.h"

PLAZA_DECODERS(PlazaBrevaneHandoff, BrevaneCloudMember, BrevaneCloudSession, BrevaneCloudProjectSummary, BrevaneCloudVideo)
