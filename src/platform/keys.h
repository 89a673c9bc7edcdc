// Inside the platform layer: SDL's key symbols as the Windows virtual-key codes the display drivers read.
#pragma once
#include <SDL.h>

// The virtual-key code of an SDL key symbol (Escape 27, Enter 13, 'A'..'Z' 65..90, F1 112, ...); 0 for keys
// the program has no code for. Each driver's key layout decides which of them it reads.
int virtual_key(SDL_Keycode sym);
