/*
 * Keeps the one generator state that demo_rand advances and demo_srand resets.
 */
#include "math/random.h"

#include <cstdint>

namespace {
uint32_t state = 1;
}

int demo_rand()
{
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

void demo_srand(unsigned s) { state = s; }
