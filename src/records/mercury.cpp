/*
 * Expands the decoder macro for the types in the header's matching list.
 */
#include "records/mercury.h"

PLAZA_DECODERS(PlazaMercuryStatus, PlazaMercuryAccount, PlazaMercuryMonth, PlazaMercuryCategory, PlazaMercuryTransaction, PlazaMercurySummary::ThisMonth, PlazaMercurySummary)
