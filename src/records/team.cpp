/*
 * Pairs with PLAZA_EXTERN_DECODERS in the header, which names the same three records.
 */
#include "records/team.h"

PLAZA_DECODERS(PlazaSessionsEnded, PlazaTeamAccessChanged, PlazaAccountNameChanged)
