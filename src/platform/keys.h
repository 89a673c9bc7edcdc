// Inside the platform layer: SDL's keys and buttons as the events and virtual-key codes the drivers read.
#pragma once
#include <SDL.h>

#include "platform/platform.h"

// The virtual-key code of an SDL key symbol (Escape 27, Enter 13, 'A'..'Z' 65..90, F1 112, ...); 0 for keys
// the program has no code for. Each driver's key layout decides which of them it reads.
int virtual_key(SDL_Keycode sym);

// A key or mouse-button event as the platform's event (virtual-key code; button 1 left, 2 right, 3 other);
// 0 for any other event and for keys without a code.
int key_or_button_event(const SDL_Event& e, plat_event* out);
