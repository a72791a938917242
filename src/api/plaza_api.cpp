// Transport: see plaza_api.h. (Being written.)
#include "api/plaza_api.h"
