// Messages on Win32: a message box with an OK button and no owner, and the text on standard error too.
#include <windows.h>
#include <io.h>

#include <cstdio>

#include "platform/platform.h"
#include "platform/windows/win32.h"

namespace {
bool boxes_enabled = true;
}

void plat_message_boxes_enabled(bool enabled) { boxes_enabled = enabled; }

void plat_message_box(const char* text, const char* caption)
{
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (boxes_enabled) MessageBoxW(nullptr, win_wide(text).c_str(), win_wide(caption).c_str(), MB_OK);
}

int plat_stderr_is_terminal() { return _isatty(_fileno(stderr)) ? 1 : 0; }
