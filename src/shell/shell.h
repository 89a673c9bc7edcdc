// The demo shell: the main sequence and the globals every part reads.
#pragma once
#include <cstdint>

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

// Constants of the show.
constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 240;
constexpr uint32_t ARCHIVE_CRC_STORED = 0xAB066D8C;  // the archive's CRC-32 must be this plus one
constexpr const char* ARCHIVE_NAME = "data.wef";
constexpr const char* ARCHIVE_PASSWORD = "tarnivoplendus";
constexpr int PART_COUNT = 7;
constexpr int INIT_COUNT = 8;

// A part's renderer, called once per frame with the frame buffer, and an initialiser run once while loading.
using part_renderer = void (*)(pixmap* frame);
using part_initialiser = int (*)();
// The parts in show order and the initialisers in loading order; an empty slot is passed over.
extern part_renderer part_renderers[PART_COUNT];
extern part_initialiser part_initialisers[INIT_COUNT];

// Runs the whole show: start-up, loading, the parts, the end sequence. Every path returns exit code 0.
// A display driver name given here is selected in place of the dialog's choice (offline capture, tests).
int demo_main(const char* driver_name = nullptr);

// Reports a fatal condition in a message box (caption = text), closing the display around it.
void fatal_message(const char* text);
