// Message boxes in a browser: the text on the console (standard error) and in the page, which shows it in
// place of the show with the same caption and text as a desktop's box.
#include <emscripten.h>

#include <cstdio>

#include "platform/platform.h"

namespace {

bool boxes_enabled = true;

EM_JS(void, page_message, (const char* caption, const char* text), {
    if (Module.showMessage) Module.showMessage(UTF8ToString(caption), UTF8ToString(text));
});

} // namespace

void plat_message_boxes_enabled(bool enabled) { boxes_enabled = enabled; }

void plat_message_box(const char* text, const char* caption)
{
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (boxes_enabled) page_message(caption, text);
}

int plat_stderr_is_terminal() { return 0; }
