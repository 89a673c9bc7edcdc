// The browser's system services: the page puts the data in the working folder of an in-memory file
// system before the program starts; there are no other programs to start and no virtual machine's host to ask.
#include <emscripten.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/system.h"

// The page ends the show itself (Escape, leaving its full screen); no signals come.
void plat_start() {}

int plat_quit_requested() { return 0; }

void plat_enter_program_dir() {}

const char* plat_path_separators() { return "/"; }

std::string plat_find_program(const char*) { return ""; }

FILE* plat_pipe_open(const std::string&, const std::vector<std::string>&, const char*) { return nullptr; }

int plat_pipe_close(FILE*) { return -1; }

int plat_run(const std::string&, const std::vector<std::string>&, const char*) { return -1; }

// A fine pointer: a mouse, a trackpad or a pen, not only a finger.
int system_mouse_present()
{
    return EM_ASM_INT({ return typeof matchMedia == 'function' && matchMedia('(any-pointer: fine)').matches ? 1 : 0; });
}

double plat_stolen_seconds() { return -1; }

long plat_peak_memory_kb() { return -1; }

void plat_peak_memory_reset() {}

void system_raise_audio_thread() {}

// A page's clock() runs with the wall clock: the page's own statistics say how busy the show kept it.
double plat_cpu_seconds() { return -1; }

// A page has no folder of the user's to write pictures into.
std::string plat_pictures_dir() { return ""; }

// The page's audio context, made by SDL when the device opens: the latency it reports, and whether the
// browser holds it until the viewer acts (its rule for pages that were not clicked).
EM_JS(double, page_output_latency, (), {
    const c = Module.SDL2 && Module.SDL2.audioContext;
    return c ? (c.outputLatency || 0) + (c.baseLatency || 0) : 0;
});
EM_JS(int, page_audio_held, (), {
    const c = Module.SDL2 && Module.SDL2.audioContext;
    return c && c.state === "suspended" && !Module.gestureSeen ? 1 : 0;
});
EM_JS(void, page_audio_waiting, (int waiting), {
    if (Module.audioWaiting) Module.audioWaiting(!!waiting);
});

double system_output_latency() { return page_output_latency(); }

double system_audio_slack_buffers() { return 1.0; }

int system_audio_held() { return page_audio_held(); }

void system_audio_waiting(int waiting) { page_audio_waiting(waiting); }

// The page tells when it is hidden (another tab in front, the phone's screen off) and shown again: the show
// pauses meanwhile, picture and music together, and goes on in step.
extern "C" EMSCRIPTEN_KEEPALIVE void web_page_hidden(int page_hidden) { music_out_of_sight(page_hidden); }
