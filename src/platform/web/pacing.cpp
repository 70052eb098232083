#include "platform/web/pacing.h"

#include <cmath>

int64_t frameTimeNanoseconds(double milliseconds) { return std::llround(milliseconds * 1e6); }
