// The show object: archive check and mount, music, driver choice, loading behind a progress screen, the
// seven parts driven by sync mark 1, and the end sequence, each a step that returns to its caller.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <zlib.h>

#include "display/display.h"
#include "io/io.h"
#include "platform/platform.h"
#include "shell/music.h"
#include "shell/record.h"
#include "shell/setup.h"
#include "shell/shell.h"
#include "shell/show.h"
#include "shell/stats.h"

namespace {

enum show_phase {
    PHASE_MOUNT,   // check and mount the archive, start the sound system
    PHASE_DIALOG,  // the setup dialog
    PHASE_OPEN,    // the driver, the module, the frame buffers and the display
    PHASE_RUN,     // a run of the show begins: the progress screen
    PHASE_LOAD,    // one loading step per call
    PHASE_PLAY,    // the music starts
    PHASE_FRAME,   // one frame per call
    PHASE_WAITING, // the first frame stays on screen until the music is heard
    PHASE_PAUSED,  // the frame on screen stays; the clock and the music stand still
    PHASE_OVER,    // ended; show_end hands everything back
};

struct show_state {
    show_options options;
    const show_part* parts = show_parts;
    show_phase phase = PHASE_OVER;
    pixmap* frame = nullptr;  // the frame the parts draw into
    pixmap* frozen = nullptr; // the frame on screen while the show waits or is paused
    int32_t frame_clock = 0;  // the clock of the frame on screen, and of the run's first frame
    int32_t run_clock = 0;
    bool first_frame = true;
    int loading = 0;          // the next loading step
    int part = 0;             // the part on screen
    int start_part = 0;       // the part this run (or jump) began at
    int32_t part_clock = 0;   // the clock of the current part's first frame
    int clock_part = -1;      // the part whose first frame part_clock is
    bool jumping = false;     // the run begins at a part the viewer jumped to
    int runs = 0;             // runs of the show begun
    uint64_t frequency = 0;   // ticks per second of the counter
    double tick_ms = 0;       // milliseconds per tick of the real counter (statistics)
};
show_state sh;

void present(pixmap* frame) { display_blit(0, 0, frame, 0, 0, frame->width, frame->height); }

void fail(const char* text, const char* caption)
{
    plat_message_box(text, caption);
    sh.phase = PHASE_OVER;
}

// The archive's CRC-32 read through the file system in 64 KiB steps, so a file of any size is checked
// without being held; 0 when it cannot be opened or read.
uint32_t archive_checksum()
{
    io_file* f = io_open(ARCHIVE_NAME, "rb");
    if (!f) return 0;
    constexpr int chunk = 65536;
    uint8_t* buffer = static_cast<uint8_t*>(mem_get(chunk));
    uLong sum = crc32(0, nullptr, 0);
    int got = 0;
    while (buffer && (got = io_read(buffer, 1, chunk, f)) > 0) sum = crc32(sum, buffer, static_cast<uInt>(got));
    if (!buffer || got < 0) sum = 0;
    mem_release_if(buffer);
    io_close(f);
    return static_cast<uint32_t>(sum);
}

// First the archive's checksum, then the archive mounted as the file system with its password.
bool mount_archive()
{
    const char* failure = nullptr;
    if (archive_checksum() != ARCHIVE_CRC_STORED + 1) {
        failure = "CRC Check on zip failed";
    } else {
        iodm_current();
        if (!iodm_add(&zip_driver))
            failure = "Error loading packed file sytem.";
        else if (!iodm_init_driver("zipdrv", ARCHIVE_NAME))
            failure = "Error initializing packed file sytem.";
    }
    if (failure) {
        fail(failure, "Error");
        return false;
    }
    iodm_select("zipdrv");
    // A password that cannot be set ends the program without a message.
    return zip_driver.control(nullptr, ZIP_SET_PASSWORD, const_cast<char*>(ARCHIVE_PASSWORD)) != -1;
}

// "MIDAS ..." texts carry the player's reason, cut to the 80-byte buffer.
void music_fatal(const char* format)
{
    char message[80];
    std::snprintf(message, sizeof message, format, music_error_text());
    fatal_message(message);
    sh.phase = PHASE_OVER;
}

void music_failure(const char* format)
{
    char message[80];
    std::snprintf(message, sizeof message, format, music_error_text());
    fail(message, "Failed");
}

// A failure once the display is open (a later run, a jump): a full-screen display is closed before the box
// and a window after it, as fatal_message does.
void fail_open(const char* text, const char* caption)
{
    if (sh.options.driver_choice != CHOICE_GDI) display_close();
    plat_message_box(text, caption);
    if (sh.options.driver_choice == CHOICE_GDI) display_close();
    sh.phase = PHASE_OVER;
}

// A request of the system to end (a signal at log-out, Ctrl+C) while the show loads: the program ends
// quietly, the display closed; the viewer's own Escape keeps its box.
bool quit_quietly()
{
    if (!plat_quit_requested()) return false;
    display_close();
    sh.phase = PHASE_OVER;
    return true;
}

void fatal(const char* text)
{
    fatal_message(text);
    sh.phase = PHASE_OVER;
}

// The music stopped and the display closed: the way out after the last part and on Escape.
void end_sequence()
{
    if (!music_stop()) return music_fatal("MIDAS error: %s");
    display_close();
    sh.phase = PHASE_OVER;
}

// Hands back what the loading steps made, in reverse order, and the frame buffers.
void release_run()
{
    for (int i = LOADING_STEPS - 1; i >= 0; --i)
        if (part_releaser release = show_loading_step(sh.parts, i).release) release();
    pixmap_release(sh.frame);
    pixmap_release(sh.frozen);
    pixmap_release(spare_frame);
    sh.frame = sh.frozen = spare_frame = nullptr;
}

// Both 320x240 buffers, cleared; on failure the box through `report` (before the display opens: fail).
bool make_buffers(void (*report)(const char* text, const char* caption) = fail)
{
    sh.frame = pixmap_create(SCREEN_W, SCREEN_H, PIXMAP_CLEAR);
    spare_frame = pixmap_create(SCREEN_W, SCREEN_H, PIXMAP_CLEAR);
    if (sh.frame && spare_frame) return true;
    report("Too little memory..\nAlready?!", "Failed");
    return false;
}

void step_open()
{
    // The display driver, from the dialog or named by the caller; a name outside the dialog's
    // three (offline capture, tests) is a windowed driver, so the display closes after a fatal box.
    show_options& o = sh.options;
    const driver_entry* entry = o.driver_name ? driver_by_name(o.driver_name) : driver_by_choice(o.driver_choice);
    if (entry) {
        o.driver_choice = entry->choice;
        if (o.depth) plat_fs_offer_depth(o.depth);
        if (!display_select(entry->name)) return fail(entry->failure, "Failed");
        if (o.driver_choice != CHOICE_GDI) display_control(o.full_screen ? DISPLAY_FULLSCREEN : DISPLAY_WINDOWED, nullptr);
    } else if (o.driver_name) {
        o.driver_choice = CHOICE_GDI;
        if (!display_select(o.driver_name)) {
            char message[80];
            std::snprintf(message, sizeof message, "Failed to use %s", o.driver_name);
            return fail(message, "Failed");
        }
    } else {
        sh.phase = PHASE_OVER;
        return;
    }

    // The module, from a plain file beside the program.
    if (!music_load(MUSIC_NAME, o.sound_detect)) return music_failure("Error initializing MIDAS: %s");
    if (o.first_part > 0 && !music_start_at_part(o.first_part)) {
        char message[80];
        std::snprintf(message, sizeof message, "The music has no start for part %d.", o.first_part);
        return fail(message, "Failed");
    }

    // Clock, beat, frame buffers, display.
    sh.frequency = plat_counter_frequency();
    if (sh.frequency == 0) return fail("No high preformance timer availible.", "Failed");
    beat_ms = static_cast<int32_t>(1000 * BEAT_SECONDS);
    if (!make_buffers()) return;
    if (!display_open(SCREEN_W, SCREEN_H, WINDOW_TITLE, DEPTH_32) &&
        !display_open(SCREEN_W, SCREEN_H, WINDOW_TITLE, DEPTH_24) &&
        !display_open(SCREEN_W, SCREEN_H, WINDOW_TITLE, DEPTH_16))
        return fail("Couldn't open 320x240 in 32,24 or 16 bits depth..", "Error");
    sh.phase = PHASE_RUN;
}

// A run begins as the first did: cleared buffers, the random sequence and the clock from their starts, no
// mark fired; then the progress screen, a white frame that turns black 30 rows per loading step.
void step_run()
{
    if (!sh.jumping) {
        stats_run_begins(sh.runs + 1);
        sh.start_part = sh.options.first_part;
    }
    if (sh.runs > 0) {
        // The module is loaded anew, so that nothing of the last run still sounds in the player.
        char message[80];
        if (!music_load(MUSIC_NAME, sh.options.sound_detect) || !music_start_at_part(sh.start_part)) {
            std::snprintf(message, sizeof message, "Error initializing MIDAS: %s", music_error_text());
            return fail_open(message, "Failed");
        }
        if (!make_buffers(fail_open)) return;
        demo_srand(1);
        plat_clock_restart();
        if (!sh.jumping) record_next_run();
    }
    if (!sh.jumping) ++sh.runs;
    sh.loading = 0;
    // A jump keeps the last frame on screen while the parts load.
    mem_set8(sh.frame->pixels, 255, SCREEN_W * SCREEN_H * 4);
    if (!sh.jumping) present(sh.frame);
    sh.phase = PHASE_LOAD;
}

void step_load()
{
    if (quit_quietly()) return;
    if (display_key(KEY_ESCAPE)) return fatal("User aborted..");
    part_initialiser init = show_loading_step(sh.parts, sh.loading).init;
    if (init && !init()) return fatal("Failed to initialize data..");
    ++sh.loading;
    mem_set8(sh.frame->pixels, 0, static_cast<uint32_t>(SCREEN_W * (SCREEN_H / LOADING_STEPS) * 4 * sh.loading));
    if (!sh.jumping) present(sh.frame);
    if (sh.loading == LOADING_STEPS) sh.phase = PHASE_PLAY;
}

void step_play()
{
    if (quit_quietly()) return;
    if (display_key(KEY_ESCAPE)) return fatal("User aborted..");
    if (!music_play()) {
        display_close();
        return music_fatal("MIDAS Error when playing: %s");
    }
    clock_ms = 0;
    sh.part = sh.start_part;
    sh.first_frame = true;
    if (display_key(KEY_ESCAPE)) return end_sequence();
    if (sh.runs == 1 && !sh.jumping) stats_start(plat_clock_fps() > 0 ? plat_clock_fps() : plat_display_refresh_hz());
    sh.jumping = false;
    sh.tick_ms = 1000.0 / static_cast<double>(plat_real_counter_frequency());
    sh.phase = PHASE_FRAME;
}

// F12: the frame on screen as a 320x240 PNG picture and one at the video scale, nearest-neighbour, in the
// user's pictures folder, named by show time; standard error says where.
// Writes the frame as a PNG picture with each pixel enlarged to scale x scale (nearest-neighbour).
bool write_picture(const std::string& path, const pixmap* frame, int scale)
{
    const int w = frame->width * scale, h = frame->height * scale;
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = frame->pixels[(y / scale) * frame->width + x / scale];
            *out++ = static_cast<uint8_t>(p);
            *out++ = static_cast<uint8_t>(p >> 8);
            *out++ = static_cast<uint8_t>(p >> 16);
        }
    return plat_write_png(path.c_str(), rgb.data(), w, h) != 0;
}

void save_picture(const pixmap* frame)
{
    const std::string dir = plat_pictures_dir();
    if (dir.empty()) return;
    const double seconds =
        static_cast<int32_t>(static_cast<uint32_t>(sh.frame_clock) - static_cast<uint32_t>(sh.run_clock)) / 1000.0;
    char name[64];
    std::snprintf(name, sizeof name, "/velmora-%07.3fs", seconds);
    const std::string base = dir + name;
    const int k = sh.options.video_scale;
    const std::string larger = k > 1 ? base + "-" + std::to_string(k) + "x.png" : "";
    const bool ok = write_picture(base + ".png", frame, 1) && (larger.empty() || write_picture(larger, frame, k));
    if (ok)
        std::fprintf(stderr, "velmora: the frame at %.3f s saved as %s.png%s%s\n", seconds, base.c_str(),
                     larger.empty() ? "" : " and ", larger.c_str());
    else
        std::fprintf(stderr, "velmora: could not save the frame at %.3f s in %s\n", seconds, dir.c_str());
}

// Keeps a copy of the frame on screen, to show again while the show stands; false when there is no room.
bool freeze(const pixmap* frame)
{
    if (!sh.frozen) sh.frozen = pixmap_create(SCREEN_W, SCREEN_H, 0);
    if (!sh.frozen) return false;
    mem_copy32(sh.frozen->pixels, frame->pixels, static_cast<uint32_t>(SCREEN_W * SCREEN_H));
    return true;
}

// The frozen frame shown again at the display's pace, so that the window stays drawn; Escape ends the show.
bool show_frozen()
{
    if (display_key(KEY_ESCAPE)) {
        end_sequence();
        return false;
    }
    display_control(DISPLAY_WAIT, nullptr);
    present(sh.frozen);
    return true;
}

// Space: the frame on screen stays, and the music stands still until Space again; show time, the music's,
// stands with it.
void pause_on(const pixmap* frame)
{
    if (!freeze(frame)) return;
    plat_music_pause(1);
    sh.phase = PHASE_PAUSED;
}

void step_paused()
{
    if (!show_frozen()) return;
    if (display_key_pressed(VKEY_F12)) save_picture(sh.frozen);
    // The music plays on; the pictures go on with it as it is heard again.
    if (display_key_pressed(VKEY_SPACE)) {
        plat_music_pause(0);
        sh.phase = PHASE_FRAME;
    }
}

// Until the music is heard, show time stands at the start: the first frame stays on screen. A player that
// gives up a device which never starts goes on silently, so this ends.
void step_waiting()
{
    if (!show_frozen()) return;
    if (!music_poll()) {
        display_close();
        return music_fatal("MIDAS error: %s");
    }
    if (plat_music_started()) sh.phase = PHASE_FRAME;
}

// After the last part: another run when the options ask for one (the music from its start, the parts
// loaded anew), else the end.
void run_over()
{
    const int loops = sh.options.loop_count;
    if (loops > 0 && sh.runs >= loops) return end_sequence();
    if (!music_stop()) return music_fatal("MIDAS error: %s");
    release_run();
    sh.phase = PHASE_RUN;
}

// The viewer's jump to the start of part `to` (0..6) during a live show: the show begins anew there, as a
// start at that part does (the parts loaded anew, the music and its marks from that part), with the last
// frame kept on screen meanwhile.
void jump_to(int to)
{
    stats_part_cut(clock_ms);
    if (!music_stop()) return music_fatal("MIDAS error: %s");
    release_run();
    sh.start_part = to;
    sh.jumping = true;
    sh.phase = PHASE_RUN;
}

// The part a jump key asks for, or -1: right arrow or Page Down the next part's start, left arrow or Page
// Up the current part's start, or the part before's within the first two seconds of a part.
int jump_asked()
{
    if (plat_clock_fps() > 0) return -1;
    if (display_key_pressed(VKEY_RIGHT) || display_key_pressed(VKEY_NEXT))
        return sh.part + 1 < PART_COUNT ? sh.part + 1 : -1;
    if (display_key_pressed(VKEY_LEFT) || display_key_pressed(VKEY_PRIOR))
        return ms_since(sh.part_clock) < 2000 && sh.part > 0 ? sh.part - 1 : sh.part;
    return -1;
}

// Started at a part that draws over the last frame of the part before: that part's frames, rendered unseen
// at the clocks the whole show gives them (frame j of the whole show comes at j/fps seconds, and a part's
// first frame is the first one after its mark 1 is heard), leave the frame as the whole show has it.
void draw_part_before(int32_t first_clock)
{
    const int n = sh.start_part;
    if (n < 1 || !(sh.parts[n].flags & PART_DRAWS_OVER) || !sh.parts[n - 1].render) return;
    const double fps = plat_clock_fps() > 0 ? plat_clock_fps() : 60.0;
    const double from_s = music_part_seconds(n - 1), to_s = music_part_seconds(n);
    if (from_s < 0 || to_s < from_s) return;
    const int64_t first = static_cast<int64_t>(std::ceil(from_s * fps - 1e-9));
    const int64_t start = static_cast<int64_t>(std::ceil(to_s * fps - 1e-9));
    const auto frame_ms = [&](int64_t j) { return static_cast<int64_t>(std::floor(static_cast<double>(j) * 1000.0 / fps)); };
    for (int64_t j = first; j < start; ++j) {
        clock_ms = static_cast<int32_t>(static_cast<uint32_t>(first_clock) - static_cast<uint32_t>(frame_ms(start) - frame_ms(j)));
        sh.parts[n - 1].render(sh.frame);
        if (sh.parts[n - 1].flags & PART_CLEAR_AFTER) mem_set32(sh.frame->pixels, 0, static_cast<uint32_t>(SCREEN_W * SCREEN_H));
    }
    clock_ms = first_clock;
}

// One iteration of the main loop: one frame, the part index advancing on sync mark 1.
void step_frame()
{
    double count = static_cast<double>(plat_counter());
    clock_ms = static_cast<int32_t>(static_cast<uint32_t>(
        static_cast<uint64_t>(static_cast<int64_t>(count * 1000.0 / static_cast<double>(sh.frequency)))));
    const show_part& p = sh.parts[sh.part];
    pixmap* frame = sh.frame;
    stats_show_clock(sh.part, clock_ms);
    if (sh.first_frame || sh.part != sh.clock_part) {
        sh.part_clock = clock_ms;
        sh.clock_part = sh.part;
    }
    if (sh.first_frame) {
        sh.run_clock = clock_ms;
        draw_part_before(clock_ms);
        // Started at a part: the marks heard before it, as the whole show has them there.
        unsigned takes[PART_COUNT];
        for (int i = 0; i < PART_COUNT; ++i) takes[i] = sh.parts[i].takes_marks;
        music_heard_before_start(clock_ms, takes);
    }
    sh.first_frame = false;
    sh.frame_clock = clock_ms;
    uint64_t t0 = plat_real_counter();
    if (p.render) p.render(frame);
    uint64_t t1 = plat_real_counter();
    const plat_pacing_totals rendered = plat_present_pacing_totals();
    if (!(p.flags & PART_NO_WAIT)) display_control(DISPLAY_WAIT, nullptr);
    uint64_t t2 = plat_real_counter();
    const plat_pacing_totals waited = plat_present_pacing_totals();
    present(frame);
    uint64_t t3 = plat_real_counter();
    const plat_pacing_totals shown = plat_present_pacing_totals();
    // The window paces inside its present: that sleep is waiting for the display too, not showing.
    const double slept_showing = shown.slept_ms - waited.slept_ms;
    const double tick = sh.tick_ms;
    stats_frame(sh.part, static_cast<double>(t1 - t0) * tick, static_cast<double>(t2 - t1) * tick + slept_showing,
                static_cast<double>(t3 - t2) * tick - slept_showing, shown.woke_late_ms - rendered.woke_late_ms);
    // The viewer's keys see the frame as it was shown, before a part clears it for the next.
    if (display_key_pressed(VKEY_F12)) save_picture(frame);
    if (display_key_pressed(VKEY_SPACE)) pause_on(frame);
    const int jump = sh.phase == PHASE_FRAME ? jump_asked() : -1;
    stats_music_gap(sh.part, plat_music_drift_ms());
    // The first frame waits on screen for the music to be heard.
    const bool waiting = sh.phase == PHASE_FRAME && !plat_music_started() && freeze(frame);
    if (p.flags & PART_CLEAR_AFTER) mem_set32(frame->pixels, 0, static_cast<uint32_t>(frame->width * frame->height));
    if (sh.phase == PHASE_PAUSED) return;
    if (jump >= 0) return jump_to(jump);
    if (sync_fired(MARK_NEXT_PART)) ++sh.part;
    if (sh.part == PART_COUNT) {
        stats_show_clock(PART_COUNT, clock_ms);  // the last part's end, for its length
        return run_over();
    }
    if (!music_poll()) {
        display_close();
        return music_fatal("MIDAS error: %s");
    }
    if (display_key(KEY_ESCAPE)) return end_sequence();
    if (waiting) sh.phase = PHASE_WAITING;
}

} // namespace

void fatal_message(const char* text)
{
    if (sh.options.driver_choice != CHOICE_GDI) display_close();
    plat_message_box(text, text);
    if (sh.options.driver_choice == CHOICE_GDI) display_close();
}

void show_start(const show_options& options, const show_part* parts)
{
    sh = show_state{};
    sh.options = options;
    sh.parts = parts ? parts : show_parts;
    sh.phase = PHASE_MOUNT;
}

bool show_step()
{
    switch (sh.phase) {
    case PHASE_MOUNT:
        if (!mount_archive()) {
            sh.phase = PHASE_OVER;
            break;
        }
        // The sound system.
        if (!music_startup()) {
            music_failure("Error initializing MIDAS: %s");
            break;
        }
        // The setup dialog, unless the caller named the driver.
        sh.phase = sh.options.driver_name ? PHASE_OPEN : PHASE_DIALOG;
        break;
    case PHASE_DIALOG: {
        // Anything but "Go" ends the program quietly; a dialog that does not block is asked again.
        const intptr_t result = setup_dialog(sh.options);
        if (result != PLAT_DIALOG_PENDING) sh.phase = result == SETUP_GO ? PHASE_OPEN : PHASE_OVER;
        break;
    }
    case PHASE_OPEN: step_open(); break;
    case PHASE_RUN: step_run(); break;
    case PHASE_LOAD: step_load(); break;
    case PHASE_PLAY: step_play(); break;
    case PHASE_FRAME: step_frame(); break;
    case PHASE_WAITING: step_waiting(); break;
    case PHASE_PAUSED: step_paused(); break;
    case PHASE_OVER: break;
    }
    return sh.phase != PHASE_OVER;
}

int show_end()
{
    // Ended by its caller part-way: while it played, as on Escape; while it loaded, the display closed.
    if (sh.phase == PHASE_FRAME || sh.phase == PHASE_WAITING || sh.phase == PHASE_PAUSED) end_sequence();
    else if (sh.phase == PHASE_RUN || sh.phase == PHASE_LOAD || sh.phase == PHASE_PLAY)
        display_close();
    sh.phase = PHASE_OVER;
    release_run();
    return 0;
}

int demo_main(const show_options& options, const show_part* parts)
{
    show_start(options, parts);
    while (show_step()) {
    }
    return show_end();
}
