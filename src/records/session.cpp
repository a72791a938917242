/*
 * Expands PLAZA_DECODERS for the eight record types of session.h.
 */
#include "records/session.h"

PLAZA_DECODERS(PlazaSession, PlazaAppearanceSaved, PlazaAccount, PlazaTeamMember, PlazaTeamArea::Item, PlazaTeamArea, PlazaTeamOverview, PlazaGoogleConnectionStatus)
