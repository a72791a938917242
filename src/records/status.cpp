/*
 * Expands PLAZA_DECODERS for the nine types of status.h, nested ones before their holders.
 */
#include "records/status.h"

PLAZA_DECODERS(PlazaTeamSnapshot::Dialer, PlazaTeamSnapshot, PlazaStatusSnapshot::Sales::Period, PlazaStatusSnapshot::Sales, PlazaStatusSnapshot::Fulfillment, PlazaStatusSnapshot::Money, PlazaStatusSnapshot::Clients, PlazaStatusSnapshot::Quill, PlazaStatusSnapshot)
