// Inside the platform layer: SDL's events as the events and virtual-key codes the drivers read, and the one
// loop that hands a window's waiting events to a driver.
#pragma once
#include <SDL.h>

#include "platform/platform.h"

// The virtual-key code of an SDL key symbol (Escape 27, Enter 13, 'A'..'Z' 65..90, F1 112, ...); 0 for keys
// the program has no code for. Each driver's key layout decides which of them it reads.
int virtual_key(SDL_Keycode sym);

// A key or mouse-button event as the platform's event (virtual-key code; button 1 left, 2 right, 3 other);
// 0 for any other event and for keys without a code.
int key_or_button_event(const SDL_Event& e, plat_event* out);

// What differs between the windows that pump events: where a pointer position lands in the picture they
// show, and what their window events mean. Both operations are required.
struct event_view {
    // A position in the window's pixels as the position a driver sees.
    void (*place)(int window_x, int window_y, int* x, int* y);
    // Takes one window event; true when it is to be reported as PLAT_CLOSE.
    bool (*window_event)(const SDL_WindowEvent& e);
};

// Hands the handler, without waiting, each waiting event that has a meaning for the drivers: keys and
// buttons as key_or_button_event gives them, pointer moves placed by the view, the quit request as
// PLAT_CLOSE, and the window events the view reports.
void pump_events(plat_event_handler handler, const event_view& view);
