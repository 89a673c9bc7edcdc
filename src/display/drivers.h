// The display drivers of the program.
#pragma once
#include <initializer_list>

#include "display/display.h"

// A window on the desktop with a bottom-up 32-bit bitmap.
extern const display_driver win32gdi_driver;
// Full screen (or a window) through the full-screen service, DirectDraw 7 and DirectDraw 3 flavours.
extern const display_driver dx7_driver;
extern const display_driver dx3_driver;
// Offline: keeps the shown frame and hands every frame of the show to a sink.
extern const display_driver capture_driver;

// The drivers registered on the first selection, in this order.
inline const std::initializer_list<const display_driver*> builtin_display_drivers = {&win32gdi_driver, &dx3_driver,
                                                                                      &dx7_driver};

// The window driver's bitmap (width*height words, bottom row first, blue in byte 0); null while closed.
const uint32_t* win32gdi_bits();

// Told of every frame of the show as it is shown, by its number k (shown at show time k*1000/fps ms); it
// reads the picture with capture_frame when it wants it. Loading screens are not passed on.
using capture_sink = void (*)(int64_t index);
// Sets the sink (null for none) and clears the end of the show.
void capture_set_sink(capture_sink sink);
// From now on the driver reports Escape held, so the show ends through its normal path.
void capture_end_show();
// The last frame shown, as 8-bit RGB rows (width*height*3 bytes), and its size; null before the first blit.
const uint8_t* capture_frame(int* width, int* height);
