// People search for the command search.
#pragma once

#include "api/plaza_api.h"
#include "records/people.h"

// GET /api/people-search?q=<text>.
QCoro::Task<PlazaPeopleSearch> peopleSearch(PlazaAPI& api, QString text);
