// The parts' timing idiom: a start-time latch that holds 0 until its first use, and beats counted from it.
#pragma once
#include <cstdint>

#include "shell/shell.h"

// Takes the current clock_ms into t unless t already holds a time (0 means "not yet taken").
inline void latch_time(int32_t& t)
{
    if (t == 0) t = clock_ms;
}

// Beats since time t: (clock_ms - t) / beat_ms, both converted to 32-bit floats.
inline float beats_since(int32_t t) { return static_cast<float>(clock_ms - t) / static_cast<float>(beat_ms); }
