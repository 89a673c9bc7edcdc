// The processor time of a desktop program, as the C library counts it.
#include <ctime>

#include "platform/platform.h"

double plat_cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }
