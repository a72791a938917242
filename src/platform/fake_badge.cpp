#include "platform/fake_badge.h"
