// The demo shell: the globals every part reads and the entry to the whole show.
#pragma once
#include <cstdint>

#include "common/constants.h"
#include "image/pixmap.h"

// The millisecond clock of the current frame: trunc(counter * 1000 / frequency), low 32 bits.
extern int32_t clock_ms;
// One beat at 156 beats per minute, in whole milliseconds (384).
extern int32_t beat_ms;
// A second 320x240 buffer, scratch space for the parts; never shown directly.
extern pixmap* spare_frame;

// Display driver chosen in the setup dialog: one of the control ids below.
enum { CHOICE_DX3 = 1002, CHOICE_DX7 = 1003, CHOICE_GDI = 1004 };
extern int driver_choice;
// 1: the sound library detects the sound card before initialising.
extern int sound_detect;
// The part the show starts with (0 unless asked otherwise); the music starts where that part begins.
extern int first_part;
// 1 (the default): a full-screen driver takes the whole screen; 0: it opens a window of its own instead.
extern int full_screen;

// Runs the whole show: start-up, loading, the parts, the end sequence. Every path returns exit code 0.
// A display driver name given here is selected in place of the dialog's choice (offline capture, tests);
// a table of parts given here is played in place of the show's (tests).
struct show_part;
int demo_main(const char* driver_name = nullptr, const show_part* parts = nullptr);

// Reports a fatal condition in a message box (caption = text), closing the display around it.
void fatal_message(const char* text);
