// Inside the platform layer: what the code shared by every system and each system's own folder say to
// each other.
#pragma once
#include <cstdint>

// The running counter: the high-resolution counter less the time the process stood still (stopped and
// continued). Safe on any thread; it does not count as the main loop's reading.
uint64_t clock_running_counter();
// Called by a system's handler when the process goes on after being stopped: the time since the main
// loop last read the clock, or since the sound given to the device ran out when that came later, is taken
// out of the clock. Safe inside a signal handler.
void clock_continued();
// Where the sound given to the device so far runs out, on the running counter (0: no device plays).
void clock_sound_until(uint64_t running_ticks);
// Called on the thread that feeds the sound device, once it runs: it is made to run before ordinary work
// where the system allows it.
void system_raise_audio_thread();
// 1 when the system reports a mouse, else 0.
int system_mouse_present();
