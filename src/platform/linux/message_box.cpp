/*
 * Writes each message to stderr and, unless plat_message_boxes_enabled(false) was called, also
 * shows an SDL error box.
 */
#include <SDL.h>
#include <unistd.h>

#include <cstdio>

#include "platform/platform.h"

namespace {
bool boxes_enabled = true;
}

void plat_message_boxes_enabled(bool enabled) { boxes_enabled = enabled; }

void plat_message_box(const char* text, const char* caption)
{
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (boxes_enabled) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

int plat_stderr_is_terminal() { return isatty(2) ? 1 : 0; }
