// The display drivers of the program.
#pragma once
#include <initializer_list>

#include "display/display.h"

// A window on the desktop with a bottom-up 32-bit bitmap.
extern const display_driver win32gdi_driver;
// Offline: keeps every shown frame and writes the requested ones as PNG files.
extern const display_driver capture_driver;

// The drivers registered on the first selection, in this order.
inline const std::initializer_list<const display_driver*> builtin_display_drivers = {&win32gdi_driver};

// The window driver's bitmap (width*height words, bottom row first, blue in byte 0); null while closed.
const uint32_t* win32gdi_bits();

// Offline capture: the shots to write (show times in seconds, frames at fps) into folder out_dir.
// Once every shot is written the driver reports Escape held, so the show ends through its normal path.
void capture_setup(const char* out_dir, const double* times, int count, int fps);
// Offline recording: every frame of the show and its sound go to out, a folder (PNG frames and music.wav)
// or a video file named .mp4 or .mkv (encoded by ffmpeg when the driver closes). 0 when out cannot be made.
int capture_record(const char* out, int fps);
// Sound for the recording: interleaved stereo 16-bit frames at rate.
void capture_audio(const int16_t* frames, int count);
// The last frame shown, as 8-bit RGB rows (width*height*3 bytes), and its size; null before the first blit.
const uint8_t* capture_frame(int* width, int* height);
// How many PNG files have been written.
int capture_written();
