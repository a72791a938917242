#include "records/common.h"
