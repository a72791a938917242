/*
 * Lists the five shared reply types the header names in PLAZA_EXTERN_DECODERS.
 */
#include "records/common.h"

PLAZA_DECODERS(PlazaOK, PlazaCreatedID, PlazaErrorBody, PlazaPostRead, PlazaPostDecision)
