// Show time: the clock every part reads, the beat length, start-time latches and "time since" in wrap-safe
// arithmetic, and the spare frame buffer. The shell sets them; the parts and the sync marks read them.
#pragma once
#include <cstdint>

struct pixmap;

// The millisecond clock of the current frame: trunc(counter * 1000 / frequency), low 32 bits. The shell sets
// it at the start of every frame; a part may overwrite it for the rest of its frame.
extern int32_t clock_ms;
// One beat at 156 beats per minute, in whole milliseconds (384). Set by the shell before the parts load.
extern int32_t beat_ms;
// A second 320x240 buffer, scratch space for the parts; never shown directly. Owned by the shell.
extern pixmap* spare_frame;

// Milliseconds from time t to clock_ms: the difference modulo 2^32 read as signed, so a counter that passes
// 2^31 (or wraps) between the two still gives the true distance.
inline int32_t ms_since(int32_t t) { return static_cast<int32_t>(static_cast<uint32_t>(clock_ms) - static_cast<uint32_t>(t)); }
// Takes the current clock_ms into t unless t already holds a time (0 means "not yet taken").
inline void latch_time(int32_t& t)
{
    if (t == 0) t = clock_ms;
}
// Beats since time t as a 32-bit float: ms_since(t) / beat_ms, both converted to float first.
inline float beats_since(int32_t t) { return static_cast<float>(ms_since(t)) / static_cast<float>(beat_ms); }
// Beats since time t in double precision: ms_since(t) / beat_ms.
inline double beats_since_exact(int32_t t) { return static_cast<double>(ms_since(t)) / beat_ms; }
