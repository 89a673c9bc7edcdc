// Inside the platform layer: what the code shared by every system and each system's own folder say to
// each other.
#pragma once
#include <cstdint>

// The running counter: the high-resolution counter less the time the process stood still (stopped and
// continued). Safe on any thread; it does not count as the main loop's reading.
uint64_t clock_running_counter();
// Called by a system's handler when the process goes on after being stopped: the time since the main
// loop last read the clock is taken out of the running counter. Safe inside a signal handler.
void clock_continued();
// While the music plays live (not offline): the show's counter, the play's start on the running counter
// plus the music's time at the loudspeaker, into *ticks, and true; else false.
bool music_show_ticks(uint64_t* ticks);
// The system keeps the program out of sight (1: a page in a hidden tab) or shows it again (0): the music
// stands meanwhile, and show time with it, as in a pause.
void music_out_of_sight(int out_of_sight);
// Called on the thread that feeds the sound device, once it runs: it is made to run before ordinary work
// where the system allows it.
void system_raise_audio_thread();
// Seconds between the sound handed to the system's audio output and the loudspeaker, where the system
// reports it (a browser's audio context); 0 elsewhere. Safe on the thread that feeds the device.
double system_output_latency();
// How late, in buffers of its own, the device may ask again before it has fallen silent: half a buffer on
// the desktops; a browser's audio node plays from a second buffer of its own, so one whole buffer there.
double system_audio_slack_buffers();
// 1 while the system holds the program's sound until the user acts (a browser's rule for pages that
// were not clicked): the device cannot start yet, and is not late.
int system_audio_held();
// The music waits for the sound device's first request (1) or no longer does (0): where the system holds
// the sound, the page asks the viewer for the click that lets it start.
void system_audio_waiting(int waiting);
// 1 when the system reports a mouse, else 0.
int system_mouse_present();
