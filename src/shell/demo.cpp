// The main sequence: archive check and mount, music, driver choice, loading behind a progress screen,
// the seven parts driven by sync mark 1, and the end sequence.
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "display/display.h"
#include "io/io.h"
#include "platform/platform.h"
#include "shell/music.h"
#include "shell/setup.h"
#include "shell/shell.h"
#include "shell/show.h"
#include "shell/stats.h"

int32_t clock_ms = 0;
int32_t beat_ms = 0;
pixmap* spare_frame = nullptr;
int driver_choice = CHOICE_DX7;
int sound_detect = 1;
int first_part = 0;
int full_screen = 1;

namespace {

// The frame the parts draw into. Kept here, not on demo_main's stack, so it stays reachable to the end
// of the program like every other buffer of the show (nothing is released before exit).
pixmap* frame_buffer = nullptr;

struct driver_entry {
    int choice;
    const char* name;
    const char* failure;
};
constexpr driver_entry driver_table[] = {
    {CHOICE_DX3, "dx3", "Failed to use DirectDraw3"},
    {CHOICE_DX7, "dx7", "Failed to use DirectDraw7"},
    {CHOICE_GDI, "win32gdi", "Failed to use GDI"},
};

void show(pixmap* frame) { display_blit(0, 0, frame, 0, 0, frame->width, frame->height); }

int fail(const char* text, const char* caption)
{
    plat_message_box(text, caption);
    return 0;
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
    if (buffer) mem_release(buffer);
    io_close(f);
    return static_cast<uint32_t>(sum);
}

// First the archive's checksum, then the archive mounted as the file system with its password.
bool mount_archive()
{
    uint32_t sum = archive_checksum();
    if (sum != ARCHIVE_CRC_STORED + 1) return fail("CRC Check on zip failed", "Error");
    iodm_current();
    if (!iodm_add(&zip_driver)) return fail("Error loading packed file sytem.", "Error");
    if (!iodm_init_driver("zipdrv", ARCHIVE_NAME)) return fail("Error initializing packed file sytem.", "Error");
    iodm_select("zipdrv");
    return zip_driver.control(nullptr, ZIP_SET_PASSWORD, const_cast<char*>(ARCHIVE_PASSWORD)) != -1;
}

// "MIDAS ..." texts carry the player's reason, cut to the 80-byte buffer.
void music_fatal(const char* format)
{
    char message[80];
    std::snprintf(message, sizeof message, format, music_error_text());
    fatal_message(message);
}

int music_failure(const char* format)
{
    char message[80];
    std::snprintf(message, sizeof message, format, music_error_text());
    return fail(message, "Failed");
}

int end_sequence()
{
    if (!music_stop()) {
        music_fatal("MIDAS error: %s");
        return 0;
    }
    display_close();
    return 0;
}

} // namespace

void fatal_message(const char* text)
{
    if (driver_choice != CHOICE_GDI) display_close();
    plat_message_box(text, text);
    if (driver_choice == CHOICE_GDI) display_close();
}

int demo_main(const char* driver_name, const show_part* parts)
{
    if (!parts) parts = show_parts;
    if (!mount_archive()) return 0;

    // The sound system.
    if (!music_startup()) return music_failure("Error initializing MIDAS: %s");

    // The setup dialog, unless the caller named the driver; anything but "Go" ends the program quietly.
    if (!driver_name && setup_dialog() != SETUP_GO) return 0;

    // The display driver, from the dialog or named by the caller; a name outside the dialog's
    // three (offline capture, tests) is a windowed driver, so the display closes after a fatal box.
    const driver_entry* entry = nullptr;
    for (const driver_entry& e : driver_table)
        if (driver_name ? std::strcmp(e.name, driver_name) == 0 : e.choice == driver_choice) entry = &e;
    if (entry) {
        driver_choice = entry->choice;
        if (!display_select(entry->name)) return fail(entry->failure, "Failed");
        if (driver_choice != CHOICE_GDI) display_control(full_screen ? DISPLAY_FULLSCREEN : DISPLAY_WINDOWED, nullptr);
    } else if (driver_name) {
        driver_choice = CHOICE_GDI;
        if (!display_select(driver_name)) {
            char message[80];
            std::snprintf(message, sizeof message, "Failed to use %s", driver_name);
            return fail(message, "Failed");
        }
    } else {
        return 0;
    }

    // The module, from a plain file beside the program.
    if (!music_load(MUSIC_NAME, sound_detect)) return music_failure("Error initializing MIDAS: %s");
    if (first_part > 0 && !music_start_at_part(first_part)) {
        char message[80];
        std::snprintf(message, sizeof message, "The music has no start for part %d.", first_part);
        return fail(message, "Failed");
    }

    // Clock, beat, frame buffers, display.
    uint64_t frequency = plat_counter_frequency();
    if (frequency == 0) return fail("No high preformance timer availible.", "Failed");
    beat_ms = static_cast<int32_t>(1000 * BEAT_SECONDS);
    if (frame_buffer) pixmap_release(frame_buffer);  // from an earlier run of the show in the same process
    frame_buffer = pixmap_create(SCREEN_W, SCREEN_H, PIXMAP_CLEAR);
    pixmap* frame = frame_buffer;
    spare_frame = pixmap_create(SCREEN_W, SCREEN_H, PIXMAP_CLEAR);
    if (!frame || !spare_frame) return fail("Too little memory..\nAlready?!", "Failed");
    if (!display_open(SCREEN_W, SCREEN_H, WINDOW_TITLE, DEPTH_32) &&
        !display_open(SCREEN_W, SCREEN_H, WINDOW_TITLE, DEPTH_24) &&
        !display_open(SCREEN_W, SCREEN_H, WINDOW_TITLE, DEPTH_16))
        return fail("Couldn't open 320x240 in 32,24 or 16 bits depth..", "Error");

    // Loading behind the progress screen, a white frame that turns black 30 rows per step.
    mem_set8(frame->pixels, 255, SCREEN_W * SCREEN_H * 4);
    show(frame);
    for (int i = 0; i < LOADING_STEPS; ++i) {
        if (display_key(KEY_ESCAPE)) {
            fatal_message("User aborted..");
            return 0;
        }
        part_initialiser init = show_loading_step(parts, i);
        if (init && !init()) {
            fatal_message("Failed to initialize data..");
            return 0;
        }
        mem_set8(frame->pixels, 0, static_cast<uint32_t>(SCREEN_W * (SCREEN_H / LOADING_STEPS) * 4 * (i + 1)));
        show(frame);
    }
    if (display_key(KEY_ESCAPE)) {
        fatal_message("User aborted..");
        return 0;
    }

    // The music starts.
    if (!music_play()) {
        display_close();
        music_fatal("MIDAS Error when playing: %s");
        return 0;
    }

    // The main loop: one frame per iteration, the part index advancing on sync mark 1.
    clock_ms = 0;
    int part = first_part;
    if (display_key(KEY_ESCAPE)) return end_sequence();
    stats_start(plat_clock_fps() > 0 ? plat_clock_fps() : plat_display_refresh_hz());
    const double tick_ms = 1000.0 / static_cast<double>(plat_real_counter_frequency());
    for (;;) {
        double count = static_cast<double>(plat_counter());
        clock_ms = static_cast<int32_t>(static_cast<uint32_t>(
            static_cast<uint64_t>(static_cast<int64_t>(count * 1000.0 / static_cast<double>(frequency)))));
        const show_part& p = parts[part];
        uint64_t t0 = plat_real_counter();
        if (p.render) p.render(frame);
        uint64_t t1 = plat_real_counter();
        const plat_pacing_totals rendered = plat_present_pacing_totals();
        if (!(p.flags & PART_NO_WAIT)) display_control(DISPLAY_WAIT, nullptr);
        uint64_t t2 = plat_real_counter();
        const plat_pacing_totals waited = plat_present_pacing_totals();
        show(frame);
        uint64_t t3 = plat_real_counter();
        const plat_pacing_totals shown = plat_present_pacing_totals();
        // The window paces inside its present: that sleep is waiting for the display too, not showing.
        const double slept_showing = shown.slept_ms - waited.slept_ms;
        stats_frame(part, static_cast<double>(t1 - t0) * tick_ms, static_cast<double>(t2 - t1) * tick_ms + slept_showing,
                    static_cast<double>(t3 - t2) * tick_ms - slept_showing, shown.woke_late_ms - rendered.woke_late_ms);
        if (p.flags & PART_CLEAR_AFTER) mem_set32(frame->pixels, 0, static_cast<uint32_t>(frame->width * frame->height));
        if (sync_fired(MARK_NEXT_PART)) ++part;
        if (part == PART_COUNT) return end_sequence();
        if (!music_poll()) {
            display_close();
            music_fatal("MIDAS error: %s");
            return 0;
        }
        if (display_key(KEY_ESCAPE)) return end_sequence();
    }
}
