/*
 * Lists the two CRM types the header names in PLAZA_EXTERN_DECODERS.
 */
#include "records/crm_contacts.h"

PLAZA_DECODERS(PlazaCRMContact, PlazaClientSearchHit)
