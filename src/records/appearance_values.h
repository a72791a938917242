// The appearance values, under the name the screens include; they live with the records.
#pragma once

#include "records/appearance_values.h"
