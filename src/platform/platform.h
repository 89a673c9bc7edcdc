// Every service of the operating system the program uses. Only the files of this folder talk to SDL,
// GTK, libopenmpt or libpng; the rest of the program sees these functions.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// ---- clock --------------------------------------------------------------------------------------
// Ticks of the high-resolution counter (a virtual counter in offline mode).
uint64_t plat_counter();
// Ticks per second of plat_counter; 0 when the machine has no such counter.
uint64_t plat_counter_frequency();
// Offline mode: from now on the counter is virtual. Read number k (k = 0, 1, ...) returns a fixed non-zero
// origin plus k frames at fps frames per second, so the main loop's k-th frame sees show time k*1000/fps ms.
void plat_clock_virtual(int fps);
// Offline mode: how many times the virtual counter has been read (-1 in real-time mode).
int64_t plat_clock_reads();
// Offline mode: the virtual clock's frames per second (0 in real-time mode).
int plat_clock_fps();
// Sleeps for ms milliseconds.
void plat_sleep_ms(int ms);

// ---- message box --------------------------------------------------------------------------------
// Shows a modal box with an OK button (when a display is available and boxes are allowed) and always
// writes caption and text to standard error.
void plat_message_box(const char* text, const char* caption);
// Offline runs never block on a box: they only write to standard error.
void plat_message_boxes_enabled(bool enabled);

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
// Hands every pending window event to the handler without waiting.
void plat_window_pump(plat_event_handler handler);
// 1 while Caps Lock is toggled on.
int plat_caps_lock();
// Whole scale factor of the window: 0 = the largest that fits about two thirds of the desktop.
void plat_window_scale(int factor);

// ---- music player ----
// How the music is heard: through the sound device (a silent real-time clock when there is none), a
// silent real-time clock, or rendered in lock-step with the virtual clock (offline).
enum plat_audio_mode { PLAT_AUDIO_DEVICE, PLAT_AUDIO_SILENT, PLAT_AUDIO_OFFLINE };
void plat_music_output(plat_audio_mode mode);
// Starts the sound system; 1 (a missing device is not an error: the music then runs silently).
int plat_music_startup();
// Loads a module file; 0 on failure, with the reason in plat_music_error().
int plat_music_load(const char* path);
// The last failure's reason.
const char* plat_music_error();
// A sync mark of the loaded module: effect W at (order, row) with its value.
struct plat_mark {
    int order, row, value;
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
// Offline: receives the rendered sound, interleaved stereo 16-bit frames at PLAT_MUSIC_RATE.
constexpr int PLAT_MUSIC_RATE = 48000;
void plat_music_sink(void (*sink)(const int16_t* frames, int count));

// ---- files --------------------------------------------------------------------------------------
// Makes the folder of the running executable the working directory.
void plat_enter_program_dir();
// Makes a folder unless it exists (its parent must exist); 1 when it is there afterwards.
int plat_make_dir(const char* path);
// The absolute form of an existing path, links resolved; "" (the reason on standard error) on failure.
std::string plat_absolute_path(const char* path);
// Writes an 8-bit RGB picture (width*height*3 bytes, top row first) as PNG; 1 on success.
int plat_write_png(const char* path, const uint8_t* rgb, int width, int height);

// Starts a shell command that reads what the program writes to the returned stream; null on failure.
FILE* plat_pipe_open(const char* command);
// Closes such a stream and waits for the command; its exit status.
int plat_pipe_close(FILE* pipe);
// Runs a shell command to its end; its exit status.
int plat_run(const char* command);

// ---- failing on purpose (tests) -----------------------------------------------------------------
enum plat_service { PLAT_FAIL_COUNTER = 1, PLAT_FAIL_WINDOW = 2, PLAT_FAIL_CONTEXT = 4, PLAT_FAIL_BITMAP = 8 };
// Services named in the mask fail from now on, as if the system had refused them.
void plat_fail(unsigned mask);
