// The program's entry: the command line, then the show.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/marks.h"
#include "display/drivers.h"
#include "platform/platform.h"
#include "shell/record.h"
#include "shell/shell.h"
#include "shell/stats.h"

#ifndef VELMORA_VERSION
// The version that --version prints when the build defines none.
#define VELMORA_VERSION "0.0"
#endif

namespace {

// Printed alone on standard output for --help or -h, and after the error line on standard error
// for every usage error.
const char* const usage =
    "Usage: velmora [options]\n"
    "Plays the Velmora Passage demo. With no options the setup dialog comes first: choose the\n"
    "graphics driver (DirectDraw 7: full screen) and the sound, then Go. While it plays: Escape quits,\n"
    "Space pauses and resumes, F12 saves the frame on screen as PNG pictures in your pictures folder.\n"
    "\n"
    "  --driver NAME       skip the dialog and use driver NAME: win32gdi, dx7 or dx3\n"
    "  --window            the same as --driver win32gdi\n"
    "  --fullscreen        the same as --driver dx7\n"
    "  --depth N           full screen (dx7, dx3): offer only the display depth N, 16 or 32 bits\n"
    "  --windowed          dx7, dx3: open a 320x240 window instead of taking the whole screen\n"
    "  --stats             at the end, per part: frames, render/wait/show times, late frames, CPU share\n"
    "  --scale K           show the window's 320x240 pixels K times larger (default: fit the desktop)\n"
    "  --shot T1,T2,...    offline: write PNGs of the frames shown at show times T (seconds), then exit\n"
    "  --out DIR           the folder for --shot, made when missing (default: the current folder)\n"
    "  --record OUT        offline: render the whole show; OUT a folder, made when missing (PNG frames\n"
    "                      and music.wav), or a video file ending in .mp4 or .mkv (needs ffmpeg)\n"
    "  --fps N             frames per second of the offline clock (default 60)\n"
    "  --part N            start at part N (0-6), the music from where that part begins\n"
    "  --loop N            play the show N times in a row (0: for ever, until Escape)\n"
    "  --video-scale K     recordings to video (and F12's second picture) K times larger, sharp (default 4)\n"
    "  --video-quality Q   recordings to video: fast (default; faster than the show plays)\n"
    "                      or high (several times slower, finer detail, a file twice as large)\n"
    "  --mute              no sound device; the music keeps time silently\n"
    "  --help              this text\n"
    "  --version           the program's version\n";

// Prints "velmora: what", adding ": arg" only when arg is non-null, then the usage text, and
// returns 2, the exit status main gives for every command-line error.
int bad_usage(const char* what, const char* arg)
{
    std::fprintf(stderr, "velmora: %s%s%s\n%s", what, arg ? ": " : "", arg ? arg : "", usage);
    return 2;
}

// Accepts only a whole decimal number from low to high inclusive; an empty text, trailing
// characters (as in "4x") or a value out of range gives false and leaves out untouched. With
// 1..16, "17" fails. strtol skips leading white space and takes a sign, so " +5" passes.
bool parse_int(const char* text, int low, int high, int* out)
{
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high) return false;
    *out = static_cast<int>(v);
    return true;
}

// Appends each comma-separated time to out, so repeated --shot options add up. Any item that is
// empty ("1,,2" or a trailing comma), has characters after its number, is negative or NaN, or
// exceeds 86400 rejects the whole text. Items before it stay appended, but main then exits.
// "1,2.5" appends 1 and 2.5.
bool parse_times(const char* text, std::vector<double>* out)
{
    std::string s(text);
    size_t start = 0;
    // The loop also runs when start equals the size, so a trailing comma yields a final empty item
    // that is rejected.
    while (start <= s.size()) {
        size_t comma = s.find(',', start);
        std::string item = s.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        double t = std::strtod(item.c_str(), &end);
        if (item.empty() || *end || !(t >= 0) || t > 86400) return false;
        out->push_back(t);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return !out->empty();
}

// The absolute form of a folder, made first (with the folders above it) when missing; empty (with the
// reason printed) on failure.
std::string made_absolute(const char* dir)
{
    const std::string d = dir;
    const char* separators = plat_path_separators();
    for (size_t sep = d.find_first_of(separators, 1); sep != std::string::npos;
         sep = d.find_first_of(separators, sep + 1))
        plat_make_dir(d.substr(0, sep).c_str());
    plat_make_dir(dir);
    return plat_absolute_path(dir);
}

// What the end of the show does besides ending it: the statistics, the recording's last steps.
bool print_stats = false, recording = false;
// Returned by main once plat_main_loop returns; 0 until finish runs.
int exit_status = 0;
// The end callback of plat_main_loop. It keeps show_end's status unless finishing the recording
// fails, which makes it 1; statistics go to standard error after show_end.
void finish()
{
    exit_status = show_end();
    if (print_stats) stats_print(stderr);
    if (recording && !record_finish()) exit_status = 1;
}

} // namespace

int main(int argc, char** argv)
{
    show_options options;
    const char* out_dir = ".";
    const char* record = nullptr;
    bool mute = false;
    bool stats = false;
    std::vector<double> shots;
    int fps = 60;
    int video_quality = RECORD_QUALITY_FAST;
    // Options are read left to right, and a later one overrides an earlier one: "--driver dx3
    // --window" ends with win32gdi. --help and --version return at once, but only after every
    // earlier option has passed.
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Takes the argument after the option and moves i past it. At the end of argv it prints
        // the usage error and yields null, which each caller turns into exit status 2.
        auto value = [&](const char* name) -> const char* { return i + 1 < argc ? argv[++i] : (bad_usage("missing value for", name), nullptr); };
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            std::fputs(usage, stdout);
            return 0;
        } else if (!std::strcmp(a, "--version")) {
            std::printf("velmora %s\n", VELMORA_VERSION);
            return 0;
        } else if (!std::strcmp(a, "--driver")) {
            if (!(options.driver_name = value(a))) return 2;
        } else if (!std::strcmp(a, "--window")) {
            options.driver_name = "win32gdi";
        } else if (!std::strcmp(a, "--fullscreen")) {
            options.driver_name = "dx7";
        } else if (!std::strcmp(a, "--stats")) {
            stats = true;
        } else if (!std::strcmp(a, "--windowed")) {
            options.full_screen = false;
        } else if (!std::strcmp(a, "--depth")) {
            const char* v = value(a);
            if (!v) return 2;
            // Only the exact texts "16" and "32" get past this check, so atoi only ever sees one
            // of them.
            if (std::strcmp(v, "16") && std::strcmp(v, "32")) return bad_usage("--depth takes 16 or 32", v);
            options.depth = std::atoi(v);
        } else if (!std::strcmp(a, "--scale")) {
            const char* v = value(a);
            int k = 0;
            if (!v) return 2;
            if (!parse_int(v, 1, 16, &k)) return bad_usage("--scale takes a whole number from 1 to 16", v);
            // The scale goes to the platform at once rather than into options.
            plat_window_scale(k);
        } else if (!std::strcmp(a, "--shot")) {
            const char* v = value(a);
            if (!v) return 2;
            if (!parse_times(v, &shots)) return bad_usage("--shot takes show times in seconds, e.g. 1,2.5", v);
        } else if (!std::strcmp(a, "--record")) {
            if (!(record = value(a))) return 2;
        } else if (!std::strcmp(a, "--mute")) {
            mute = true;
        } else if (!std::strcmp(a, "--part")) {
            const char* v = value(a);
            if (!v) return 2;
            // The upper bound is PART_COUNT - 1, while the message names 6.
            if (!parse_int(v, 0, PART_COUNT - 1, &options.first_part))
                return bad_usage("--part takes a part number from 0 to 6", v);
        } else if (!std::strcmp(a, "--video-scale")) {
            const char* v = value(a);
            if (!v) return 2;
            if (!parse_int(v, 1, 16, &options.video_scale))
                return bad_usage("--video-scale takes a whole number from 1 to 16", v);
        } else if (!std::strcmp(a, "--video-quality")) {
            const char* v = value(a);
            if (!v) return 2;
            if (!std::strcmp(v, "fast")) video_quality = RECORD_QUALITY_FAST;
            else if (!std::strcmp(v, "high")) video_quality = RECORD_QUALITY_HIGH;
            else return bad_usage("--video-quality takes fast or high", v);
        } else if (!std::strcmp(a, "--loop")) {
            const char* v = value(a);
            if (!v) return 2;
            // 0 is allowed and means the show repeats until Escape.
            if (!parse_int(v, 0, 1000000, &options.loop_count))
                return bad_usage("--loop takes a number of runs, 0 for ever", v);
        } else if (!std::strcmp(a, "--out")) {
            if (!(out_dir = value(a))) return 2;
        } else if (!std::strcmp(a, "--fps")) {
            const char* v = value(a);
            if (!v) return 2;
            if (!parse_int(v, 1, 1000, &fps)) return bad_usage("--fps takes a whole number from 1 to 1000", v);
        } else {
            return bad_usage("unknown option", a);
        }
    }

    // Checked after every option is read, so the order of --shot and --record makes no difference.
    if (!shots.empty() && record) return bad_usage("--shot and --record go one at a time", nullptr);

    // Offline outputs are named relative to where the program was started: make them absolute first.
    std::string out_path, record_path;
    // The --out folder is made only when shots were asked for; otherwise --out has no effect.
    if (!shots.empty() && !(out_path = made_absolute(out_dir)).size()) return 2;
    if (record) {
        std::string r = record;
        // The same suffix test that record_start makes: a name no longer than its suffix, such as
        // ".mp4" alone, is taken as a folder.
        bool video = r.size() > 4 && (r.compare(r.size() - 4, 4, ".mp4") == 0 || r.compare(r.size() - 4, 4, ".mkv") == 0);
        // For a video only the folder that holds the file is made. "out/clip.mp4" makes "out", and
        // record_path becomes its absolute form plus "/clip.mp4"; a bare name uses the current
        // folder.
        if (video) {
            size_t slash = r.find_last_of(plat_path_separators());
            // The root keeps its separator ("/", "C:\\").
            std::string dir = slash == std::string::npos                       ? "."
                              : slash == 0 || r[slash - 1] == ':' ? r.substr(0, slash + 1)
                                                                  : r.substr(0, slash);
            std::string base = slash == std::string::npos ? r : r.substr(slash + 1);
            if (!(record_path = made_absolute(dir.c_str())).size()) return 2;
            record_path += "/" + base;
        } else if (!(record_path = made_absolute(record)).size()) {
            return 2;
        }
    }

    plat_start();
    // This runs after the output paths are made absolute, because those paths are relative to
    // where the program started.
    plat_enter_program_dir();
    // For offline runs record_go_offline then replaces this choice with the offline output.
    plat_music_output(mute ? PLAT_AUDIO_SILENT : PLAT_AUDIO_DEVICE);
    if (!shots.empty() || record) {
        // Offline: a virtual clock, frames to the capture driver, music in lock-step, no boxes to click.
        record_go_offline(fps);
        if (record) {
            // Fails for a video when no ffmpeg is found; main then exits with 1.
            if (!record_start(record_path.c_str(), fps, options.first_part, options.video_scale, video_quality)) {
                std::fprintf(stderr, "velmora: cannot record to %s\n", record_path.c_str());
                return 1;
            }
            // Music frames go to record_audio, which keeps them for music.wav or for the video's
            // sound track.
            plat_music_sink(record_audio);
        } else {
            // Each time becomes frame floor(t * fps), so 2.5 s at 60 fps is frame 150. After those
            // frames are handled, the show ends if at least one picture was written.
            record_shots(out_path.c_str(), shots.data(), static_cast<int>(shots.size()), fps);
        }
        // Overrides any --driver, --window or --fullscreen, so offline runs never show the dialog
        // or open a real display.
        options.driver_name = "capture";
    }
    // With no driver named the setup dialog asks for one. The show runs in steps on the system's main loop;
    // in a browser this returns at once and the end comes later.
    print_stats = stats;
    // Set before show_start so that finish, which may run later from the main loop, sees them.
    recording = record != nullptr;
    show_start(options);
    plat_main_loop(show_step, finish);
    // Where plat_main_loop returns before the show ends, this is still the initial 0.
    return exit_status;
}
