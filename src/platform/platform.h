// Every service of the operating system the program uses. Only the files of this folder talk to SDL,
// GTK, libopenmpt or libpng; the rest of the program sees these functions.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// ---- the system ---------------------------------------------------------------------------------
// Prepares the program's dealings with the system, once at its start: requests to end (signals) end the
// show as Escape does, time the process stood still is kept out of the clock, and a display that goes
// away ends the program at once with a line on standard error.
void plat_start();
// 1 once the system has asked the program to end: Ctrl+C at its terminal, a log-out's SIGTERM, its
// terminal closing (SIGHUP). A second such request ends the program the system's way.
int plat_quit_requested();

// ---- clock --------------------------------------------------------------------------------------
// The show's counter. While the music plays live it is the music's time at the loudspeaker: with a sound
// device, the music the device has taken less what still waits before it is heard, advanced evenly by the
// real counter between the device's requests, never ahead of the music given to the device and never
// backwards (standing before the device first asks and while it does not ask); without one, the silent
// clock, at the music's own rate. Otherwise the high-resolution counter less the time the process stood
// still (stopped and continued); offline the virtual counter.
uint64_t plat_counter();
// Ticks per second of plat_counter; 0 when the machine has no such counter.
uint64_t plat_counter_frequency();
// The machine's real counter and its ticks per second, virtual clock or not (how long offline work takes).
uint64_t plat_real_counter();
uint64_t plat_real_counter_frequency();
// Offline mode: from now on the counter is virtual. Read number k (k = 0, 1, ...) returns a fixed non-zero
// origin plus k frames at fps frames per second, so the main loop's k-th frame sees show time k*1000/fps ms.
void plat_clock_virtual(int fps);
// Offline mode: the virtual counter starts again at its origin (the next read is read 0), so a new run of
// the show sees the same clock as the first. Nothing in real-time mode.
void plat_clock_restart();
// Offline mode: how many times the virtual counter has been read (-1 in real-time mode).
int64_t plat_clock_reads();
// Offline mode: the virtual clock's frames per second (0 in real-time mode).
int plat_clock_fps();
// Sleeps for ms milliseconds.
void plat_sleep_ms(int ms);
// The processor time the host of this virtual machine has kept from it since the machine started, in
// seconds summed over its processors (the system's "steal"); -1 where the system does not say.
double plat_stolen_seconds();
// How many processors the program can run on.
int plat_processor_count();
// The processor time the process has used so far, in seconds; -1 where the system does not say (a browser).
double plat_cpu_seconds();
// The most memory the process has held at once since the last reset, in KiB; -1 where the system does not say.
long plat_peak_memory_kb();
// Starts the next measure of plat_peak_memory_kb from the memory held now.
void plat_peak_memory_reset();

// ---- main loop -----------------------------------------------------------------------------------
// Runs step until it returns false, then finish (may be null). On the desktop a plain loop that returns
// after finish; in a browser, step runs once per animation frame and this returns at once, finish later.
void plat_main_loop(bool (*step)(), void (*finish)());

// ---- message box --------------------------------------------------------------------------------
// Shows a modal box with an OK button (when a display is available and boxes are allowed) and always
// writes caption and text to standard error.
void plat_message_box(const char* text, const char* caption);
// Offline runs never block on a box: they only write to standard error.
void plat_message_boxes_enabled(bool enabled);
// 1 when standard error is a terminal (a person watching), 0 when it goes to a file or a pipe.
int plat_stderr_is_terminal();

// ---- window -------------------------------------------------------------------------------------
// Window events, translated to Windows virtual-key codes (Escape 27, Enter 13, 'A'..'Z' 65..90, ...).
enum plat_event_kind { PLAT_KEY_DOWN, PLAT_KEY_UP, PLAT_MOUSE_MOVE, PLAT_BUTTON_DOWN, PLAT_BUTTON_UP, PLAT_CLOSE };
struct plat_event {
    plat_event_kind kind;
    int key;     // virtual-key code for key events; button number (1 left, 2 right, 3 middle) for buttons
    int x, y;    // pointer position in client pixels (unscaled) for mouse moves
};
using plat_event_handler = void (*)(const plat_event&);

// Opens a window whose client area shows width x height pixels scaled by a whole factor; 0 on failure.
int plat_window_open(int width, int height, const char* title);
// Makes the renderer of the open window ("device context"); 0 on failure.
int plat_window_context();
// Makes the back buffer texture of width x height pixels ("bitmap"); 0 on failure.
int plat_window_bitmap(int width, int height);
// Shows a width x height bitmap stored bottom row first, 4 bytes per pixel in the order blue, green, red, x.
// Presents with vsync, or paces to the display's refresh rate where the system gives no vsync. Returns 1.
int plat_window_present(const uint32_t* bits, int width, int height);
// Destroys the window, its renderer and bitmap.
void plat_window_close();
// Hands every pending window event to the handler without waiting: pointer positions in the bitmap's
// pixels (window pixels over the scale), the close box and the quit request as PLAT_CLOSE.
void plat_window_pump(plat_event_handler handler);
// 1 while Caps Lock is toggled on.
int plat_caps_lock();
// The desktop's refresh rate in Hz (60 when the system does not say).
double plat_display_refresh_hz();
// Whole scale factor of the window: 0 = the largest that fits about two thirds of the desktop.
void plat_window_scale(int factor);
// Benchmarks: 0 presents, in the window and full screen, without waiting for the display's refresh;
// 1 (the default) paces them as described.
void plat_present_pacing(int on);
// What the pacing of presents has cost so far, in milliseconds: the time slept waiting for refreshes, and
// the part of those sleeps that ran on past the refresh they waited for (the system woke the program late).
struct plat_pacing_totals {
    double slept_ms;
    double woke_late_ms;
};
plat_pacing_totals plat_present_pacing_totals();

// ---- music player ----
// How the music is heard: through the sound device (a silent real-time clock when there is none), a
// silent real-time clock, or rendered in lock-step with the virtual clock (offline).
enum plat_audio_mode { PLAT_AUDIO_DEVICE, PLAT_AUDIO_SILENT, PLAT_AUDIO_OFFLINE };
void plat_music_output(plat_audio_mode mode);
// Starts the sound system; 1 (a missing device is not an error: the music then runs silently).
int plat_music_startup();
// Loads a module file; 0 on failure, with the reason in plat_music_error().
int plat_music_load(const char* path);
// Loads a module from memory, the same way.
int plat_music_load_bytes(const void* data, size_t size);
// The last failure's reason.
const char* plat_music_error();
// A sync mark of the loaded module: effect W at (order, row) with its value, and when its row is heard,
// in seconds from the module's start.
struct plat_mark {
    int order, row, value;
    double seconds;
};
// The marks of the loaded module in playing order.
int plat_music_mark_count();
plat_mark plat_music_mark(int index);
// Called for every mark reached, at the time its row is heard (from plat_music_poll, on the main thread).
using plat_mark_handler = void (*)(uint32_t value, uint32_t order, uint32_t row);
// Starts playing at (order, row); the marks of that first row are reported only when report_first_row is
// set. 0 on failure.
int plat_music_play(int order, int row, bool report_first_row, plat_mark_handler handler);
// Reports the marks that are due; silent and offline playing render up to the current time. 1, or 0 on failure.
int plat_music_poll();
// Stops playing and closes the device; 1.
int plat_music_stop();
// Pauses the music (nonzero) or lets it play on (0): the device or the silent clock stands, and show time
// with it; after a pause it goes on with the music as it is heard again.
void plat_music_pause(int paused);
// 1 once the music is heard (at once without a device): until then show time stands at the start. A device
// that does not start within a bounded time after the system lets it is given up for the silent clock.
int plat_music_started();
// How far show time is from the music's heard position as last estimated, in milliseconds (0 without a
// device).
double plat_music_drift_ms();
// Offline: receives the rendered sound, interleaved stereo 16-bit frames at PLAT_MUSIC_RATE.
constexpr int PLAT_MUSIC_RATE = 48000;
void plat_music_sink(void (*sink)(const int16_t* frames, int count));
// The sound output chosen in the sound set-up: a device by name (empty: the system's default), or no
// sound at all; the mixing rate and the device's buffer in frames.
// The device's buffer unless the set-up chose another: 2048 frames (43 ms at 48 kHz) keep a busy machine
// from starving the device.
constexpr int PLAT_SOUND_BUFFER_FRAMES = 2048;
struct plat_sound_choice {
    std::string device;
    bool none = false;
    int rate = PLAT_MUSIC_RATE;
    int buffer_frames = PLAT_SOUND_BUFFER_FRAMES;
};
// The output devices the sound system offers (after plat_music_startup), by name.
std::vector<std::string> plat_music_devices();
// Where plat_music_play sends the sound: detect 1 (the default) takes the system's default device, 0 the
// choice kept last.
void plat_music_detect(int detect);
void plat_music_keep_choice(const plat_sound_choice& choice);
plat_sound_choice plat_music_choice();
// What is playing the music now: nothing (not playing), a device, or the silent clock.
enum { PLAT_OUTPUT_NONE, PLAT_OUTPUT_DEVICE, PLAT_OUTPUT_SILENT };
int plat_music_output_in_use();
// The rate the music was last rendered at, in frames per second: the device's own where one played.
int plat_music_rate();
// How many times the sound device fell silent because the music came too late for it (underruns).
int plat_music_underruns();

// ---- files --------------------------------------------------------------------------------------
// Makes the folder of the running executable the working directory.
void plat_enter_program_dir();
// Makes a folder unless it exists (its parent must exist); 1 when it is there afterwards.
int plat_make_dir(const char* path);
// The absolute form of an existing path, links resolved; "" (the reason on standard error) on failure.
std::string plat_absolute_path(const char* path);
// The user's folder for pictures (the desktop's pictures folder, else the home folder); "" where there is none.
std::string plat_pictures_dir();
// Writes an 8-bit RGB picture (width*height*3 bytes, top row first) as PNG; 1 on success.
int plat_write_png(const char* path, const uint8_t* rgb, int width, int height);

// The characters that separate folders in a path: "/", and on Windows "\\" as well.
const char* plat_path_separators();

// Other programs, started without a shell: their arguments reach them exactly as given.
// The full path of the program called name ("ffmpeg"; on Windows ffmpeg.exe): the one beside this program,
// else the first on the PATH; "" when there is none.
std::string plat_find_program(const char* name);
// Starts program (a full path) with the arguments args; what this program writes to the returned stream
// (binary, nothing translated) is the program's standard input, and its standard output and error are
// added to the file log_path. Null when it cannot be started.
FILE* plat_pipe_open(const std::string& program, const std::vector<std::string>& args, const char* log_path);
// Closes such a stream and waits for the program to end: its exit code (0 for success), or -1 when it did
// not end by itself (a signal) or cannot be waited for.
int plat_pipe_close(FILE* pipe);
// Runs program with the arguments args to its end, its standard input empty and its standard output and
// error added to log_path: its exit code, or -1 when it could not be started or did not end by itself.
int plat_run(const std::string& program, const std::vector<std::string>& args, const char* log_path);

// ---- full screen --------------------------------------------------------------------------------
// A display for exclusive full-screen output: a desktop-sized window showing a small primary surface
// scaled as large as it fits with its aspect kept (a whole factor where the screen allows, sharp pixels,
// black bars), in a display mode of 320x240 at 16, 24 or 32 bits. The same surface can instead fill the
// client area of a plain window of its own size, in the desktop's format. Each step below is made and
// undone on its own; each fails on purpose under its PLAT_FAIL_FS_* bit.
// A surface's pixel format: flags PLAT_FS_DIRECT_COLOUR when the masks are valid.
struct plat_fs_format {
    uint32_t flags, bits, red_mask, green_mask, blue_mask;
};
constexpr uint32_t PLAT_FS_DIRECT_COLOUR = 0x40;
// A display mode.
struct plat_fs_mode {
    int width, height;
    plat_fs_format format;
};
// From now on only modes of that many bits per pixel are offered (16 or 32; 0: 16, 24 and 32), and a
// window's surface has that depth (0: 32 bits).
void plat_fs_offer_depth(int bits);
// Starts the service; 0 when there is no video device.
int plat_fs_start();
// Stops the service (after everything made below is undone).
void plat_fs_stop();
// Finds the service's interface of a generation (3 or 7); 0 when it has none.
int plat_fs_interface(int generation);
// Makes the display object for the desktop's screen; 0 when the screen cannot be queried.
int plat_fs_create();
// Releases the display object, putting the desktop's display mode back.
void plat_fs_release();
// Calls back with each offered mode of width x height (0, 0: every size) until the callback returns
// non-zero; 1, or 0 without a display object.
int plat_fs_enum_modes(int width, int height, int (*callback)(const plat_fs_mode& mode, void* user), void* user);
// Opens the window: desktop-sized and borderless for full screen, else centred with a width x height
// client area, always on top; the pointer hidden. It is first shown with its primary surface, already in
// the display mode, so one window appears once. 0 on failure.
int plat_fs_window(int width, int height, const char* title, int full_screen);
// Destroys the window.
void plat_fs_window_destroy();
// Takes the screen exclusively (full screen: the window covers it and holds the keyboard) or gives it
// back (exclusive = 0, always succeeds). 0 on failure.
int plat_fs_exclusive(int exclusive);
// Switches to an offered display mode; 0 when the mode is not offered or cannot be set.
int plat_fs_set_mode(int width, int height, int bits);
// Makes the primary surface: the display mode's size and format (full screen) or the window's client
// size in the desktop's format. 0 on failure.
int plat_fs_primary();
// Releases the primary surface.
void plat_fs_primary_release();
// The primary surface's pixel format; 0 on failure.
int plat_fs_surface_format(plat_fs_format* out);
// Locks the primary surface for writing: its first pixel and the bytes per row. Contents stay as last
// written. 0 on failure.
int plat_fs_lock(void** pixels, int* pitch);
// Unlocks the surface and shows it. 1, or 0 when it was not locked.
int plat_fs_unlock();
// Waits for the start of the next vertical blank (the display's refresh period where the system gives
// no vertical sync).
void plat_fs_wait_vblank();
// Hands every pending event of the window to the handler without waiting; pointer positions in surface
// pixels (kept inside the surface), the quit request as PLAT_CLOSE. A resized window gets its picture refitted.
void plat_fs_pump(plat_event_handler handler);
// The window's identifier; 0 without a window.
int plat_fs_window_handle();
// 1 when the system reports a mouse (on Linux a kernel input device with a mouse handler; on Windows the
// system's own answer; in a browser a fine pointer), else 0.
int plat_fs_mouse_present();
// What the service holds now: PLAT_FS_HOLDS_* bits (0 when everything is undone).
enum { PLAT_FS_HOLDS_SERVICE = 1, PLAT_FS_HOLDS_OBJECT = 2, PLAT_FS_HOLDS_WINDOW = 4, PLAT_FS_HOLDS_EXCLUSIVE = 8,
       PLAT_FS_HOLDS_MODE = 16, PLAT_FS_HOLDS_PRIMARY = 32 };
unsigned plat_fs_holds();
// The window's size in pixels and the rectangle the surface is shown in; 0 without a window.
int plat_fs_geometry(int* window_w, int* window_h, int* x, int* y, int* w, int* h);

// ---- failing on purpose (tests) -----------------------------------------------------------------
enum plat_service {
    PLAT_FAIL_COUNTER = 1, PLAT_FAIL_WINDOW = 2, PLAT_FAIL_CONTEXT = 4, PLAT_FAIL_BITMAP = 8,
    // full screen, one bit per step
    PLAT_FAIL_FS_START = 0x10, PLAT_FAIL_FS_INTERFACE = 0x20, PLAT_FAIL_FS_OBJECT = 0x40, PLAT_FAIL_FS_WINDOW = 0x80,
    PLAT_FAIL_FS_EXCLUSIVE = 0x100, PLAT_FAIL_FS_MODE = 0x200, PLAT_FAIL_FS_PRIMARY = 0x400,
    PLAT_FAIL_FS_FORMAT = 0x800, PLAT_FAIL_FS_LOCK = 0x1000,
    PLAT_FAIL_FS_MOUSE = 0x2000,  // the system reports no mouse
};
// Services named in the mask fail from now on, as if the system had refused them.
void plat_fail(unsigned mask);
