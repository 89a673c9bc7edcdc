// The music player: libopenmpt renders the module; an SDL audio device plays it, or a silent clock keeps
// its time, or (offline) it is rendered in lock-step with the virtual clock. Sync marks are effect W
// commands, reported when the row that carries them is heard.
#include <SDL.h>
#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/heard_clock.h"
#include "platform/platform.h"
#include "platform/system.h"

namespace {

plat_audio_mode mode = PLAT_AUDIO_DEVICE;
std::unique_ptr<openmpt::module> mod;
std::string error_text = "No error";
std::vector<plat_mark> marks;
std::map<std::pair<int, int>, std::vector<int>> marks_at;  // (order, row) -> values
plat_mark_handler handler = nullptr;
void (*sink)(const int16_t*, int) = nullptr;

SDL_AudioDeviceID device = 0;
int device_buffer_frames = 0;
bool playing = false;
bool ended = false;
int last_order = -1, last_row = -1;
double rendered_s = 0;          // seconds of music rendered since play
uint64_t rendered_frames = 0;   // and in frames (offline, where the rate never changes)
int mix_rate = PLAT_MUSIC_RATE;  // frames per second of the sound being rendered

// A queue from one thread to another that never waits: the device's thread puts in, the main thread takes
// out. The thread that feeds the sound device runs before ordinary work and must never wait for the main
// thread (which may be held off the processor while it holds a lock): nothing it touches is locked.
template <typename T, uint32_t N>
struct handoff {
    T items[N];
    std::atomic<uint32_t> head{0}, tail{0};
    // Puts v in; false when full.
    bool put(const T& v)
    {
        const uint32_t h = head.load(std::memory_order_relaxed);
        if (h - tail.load(std::memory_order_acquire) == N) return false;
        items[h % N] = v;
        head.store(h + 1, std::memory_order_release);
        return true;
    }
    // The oldest item, or null when empty; drop() takes it out.
    const T* front() const
    {
        const uint32_t t = tail.load(std::memory_order_relaxed);
        return t == head.load(std::memory_order_acquire) ? nullptr : &items[t % N];
    }
    void drop() { tail.store(tail.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    // Empties it; only while nothing puts in.
    void clear() { tail.store(head.load()); }
};

// Show time is the music's time at the loudspeaker. With a device, the heard clock (the main thread's)
// follows the device's requests, handed over from its thread; without one, the silent clock counts the
// music's seconds on the running counter from silent_start, on from silent_base.
struct device_request {
    double at, given_before, seconds, waiting;
};
handoff<device_request, 256> requests;
heard_clock heard;
uint64_t play_origin = 0;       // the running counter at play: show time 0 on the show's counter
uint64_t should_start = 0;      // when the device was let play (the page allowed sound): it should ask soon
uint64_t silent_start = 0;
double silent_base = 0;
bool silent_paused = false;
double last_show_s = 0;         // the show time of the latest reading, in music seconds

// The output chosen in the sound set-up, used while the sound system does not detect its device itself.
plat_sound_choice choice;
bool use_choice = false;

// The marks of the music rendered, at the music position (seconds) where their rows begin, until show time
// reaches them.
struct due_mark {
    double at;
    int value, order, row;
};
handoff<due_mark, 1024> queue;

// Why the music stands: the viewer paused it, or the system keeps the program out of sight (a hidden page).
bool viewer_paused = false, hidden = false;
// Set when a paused device is let play again: its first request then starts afresh rather than counting as
// an underrun.
std::atomic<bool> device_resumed{false};

// Underruns: requests that came after the sound given before them had run out (the device had fallen
// silent). The device thread's own record: when the sound given so far ends, on the running counter.
std::atomic<int> underruns{0};
uint64_t given_until = 0;
int callbacks = 0;
bool device_lost_told = false;

// Rendering buffers and the marks due, kept between calls so that playing does not allocate on every frame.
std::vector<int16_t> scratch, poll_buffer;
std::vector<due_mark> ready;

// A device that has not asked for sound this long after it was let play never will (a browser with no
// sound output; a sound server that took the stream and hung): the silent clock takes over. The slowest
// start measured was a fresh PulseAudio server's 2.0 s; twice that still starts the show before a viewer
// waiting on the last loading frame wonders whether anything will happen.
constexpr double DEVICE_START_LIMIT_S = 4.0;
// How far ahead of show time the silent clock renders: more than the live chunk (a sixteenth of a row).
constexpr double SILENT_AHEAD_S = 0.01;

// The rate of silent playing in real time. Heard by no one, the music is rendered only to keep its rows
// and marks in time: a low rate will do, one at which a tick of the module is a whole number of frames
// (the player renders whole frames per tick), so that its rows come exactly on time.
int silent_rate()
{
    const int tempo = std::max(1, mod ? mod->get_current_tempo() : 125);
    const int tick_rate = tempo * 50;  // 125 frames a tick: a tick lasts 2.5 / tempo seconds
    return tick_rate * std::max(1, (8000 + tick_rate - 1) / tick_rate);
}

double counter_seconds(uint64_t ticks) { return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency()); }

// Renders count frames into out (which may be null to discard), in chunks of a part of a row, and queues
// each newly reached row's marks at the music position where the row began (within a chunk).
void render(int16_t* out, int count)
{
    int done = 0;
    while (done < count) {
        int chunk = count - done;
        if (!ended) {
            // Offline a quarter row at most, as the frames' marks have always been found; live a sixteenth
            // (6 ms at the show's tempo), so that a mark's place is known within that.
            double row_seconds = mod->get_current_speed() * 2.5 / std::max(1, mod->get_current_tempo());
            const int parts_of_row = mode == PLAT_AUDIO_OFFLINE ? 4 : 16;
            int most = std::max(32, static_cast<int>(mix_rate * row_seconds / parts_of_row));
            chunk = std::min(chunk, most);
        }
        int16_t* dst = out ? out + 2 * done : nullptr;
        if (!dst) {
            if (scratch.size() < static_cast<size_t>(chunk) * 2) scratch.resize(static_cast<size_t>(chunk) * 2);
            dst = scratch.data();
        }
        size_t got = ended ? 0 : mod->read_interleaved_stereo(mix_rate, static_cast<size_t>(chunk), dst);
        if (got < static_cast<size_t>(chunk)) {
            ended = true;
            std::fill(dst + 2 * got, dst + 2 * chunk, 0);
        }
        int order = mod->get_current_order(), row = mod->get_current_row();
        if (!ended && (order != last_order || row != last_row)) {
            last_order = order;
            last_row = row;
            auto it = marks_at.find({order, row});
            if (it != marks_at.end())
                for (int value : it->second) queue.put({rendered_s, value, order, row});
        }
        if (sink && mode == PLAT_AUDIO_OFFLINE) sink(dst, chunk);
        done += chunk;
        rendered_s += static_cast<double>(chunk) / mix_rate;
        rendered_frames += static_cast<uint64_t>(chunk);
    }
}

void SDLCALL audio_callback(void*, Uint8* stream, int bytes)
{
    int frames = bytes / 4;
    uint64_t now = clock_running_counter();
    double ticks_per_frame = static_cast<double>(SDL_GetPerformanceFrequency()) / mix_rate;
    // The device holds its buffer before it asks again; a request later than the end of the sound given
    // before it, by more than the system's slack (half a buffer on a desktop), found the device silent. A
    // device that is starting fills its buffers first and may take its time to begin playing: its first
    // few requests do not count.
    const uint64_t slack =
        static_cast<uint64_t>(device_buffer_frames * ticks_per_frame * system_audio_slack_buffers());
    if (device_resumed.exchange(false)) given_until = now;
    if (callbacks >= 4 && now > given_until + slack) underruns.fetch_add(1);
    if (callbacks++ == 0) system_raise_audio_thread();
    given_until = (given_until > now ? given_until : now) + static_cast<uint64_t>(frames * ticks_per_frame);
    // What the device asks for now is heard after its own buffer and the system's output latency.
    const double waiting = static_cast<double>(device_buffer_frames) / mix_rate + system_output_latency();
    requests.put({counter_seconds(now - play_origin), rendered_s, static_cast<double>(frames) / mix_rate, waiting});
    render(reinterpret_cast<int16_t*>(stream), frames);
}

// Opens the default device at the usual rate, or the one the sound set-up chose; false when there is
// none (or "no sound" was chosen) and the music keeps time silently.
bool open_device()
{
    if (!SDL_WasInit(SDL_INIT_AUDIO) || (use_choice && choice.none)) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = use_choice ? choice.rate : PLAT_MUSIC_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = static_cast<Uint16>(use_choice ? choice.buffer_frames : PLAT_SOUND_BUFFER_FRAMES);
    want.callback = audio_callback;
    const char* name = use_choice && !choice.device.empty() ? choice.device.c_str() : nullptr;
    // The music is rendered at the device's own rate where it has one (a browser's audio runs at its
    // context's rate, often 44100 Hz): nothing is resampled twice.
    device = SDL_OpenAudioDevice(name, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!device) return false;
    mix_rate = have.freq;
    device_buffer_frames = have.samples;
    given_until = 0;
    callbacks = 0;
    return true;
}

// Whether the device has gone away: SDL reports it stopped (its server went away, it was unplugged).
bool device_gone() { return SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED; }

// The music goes on silently from where the show is in it, on the silent clock; the marks of the sound
// given to the device already still fire when show time reaches them.
void lose_device(const char* line)
{
    SDL_CloseAudioDevice(device);
    device = 0;
    mode = PLAT_AUDIO_SILENT;
    mix_rate = silent_rate();
    silent_base = last_show_s;
    silent_start = clock_running_counter();
    silent_paused = false;
    system_audio_waiting(0);
    if (!device_lost_told) std::fputs(line, stderr);
    device_lost_told = true;
}

// The silent clock's music position now.
double silent_position()
{
    if (silent_paused) return silent_base;
    return silent_base + counter_seconds(clock_running_counter() - silent_start);
}

// Show time now, in music seconds: the heard clock's or the silent clock's.
double show_position()
{
    if (mode == PLAT_AUDIO_SILENT) return last_show_s = silent_position();
    for (const device_request* r; (r = requests.front()) != nullptr; requests.drop())
        heard_request(heard, r->at, r->given_before, r->seconds, r->waiting);
    return last_show_s = heard_position(heard, counter_seconds(clock_running_counter() - play_origin));
}

// Fires the queued marks that show time has reached (all of them when `all`).
void fire_reached_marks(double position, bool all)
{
    ready.clear();
    for (const due_mark* m; (m = queue.front()) != nullptr && (all || m->at <= position); queue.drop())
        ready.push_back(*m);
    for (const due_mark& m : ready)
        if (handler)
            handler(static_cast<uint32_t>(m.value), static_cast<uint32_t>(m.order), static_cast<uint32_t>(m.row));
}

// Pauses or lets play on the device or the silent clock, as the viewer and the system want it.
void apply_pause()
{
    const bool paused = viewer_paused || hidden;
    if (device) {
        // A paused device asks for nothing more: show time stands where its music ends, and goes on with
        // the music when the device asks again.
        if (!paused) device_resumed.store(true);
        SDL_PauseAudioDevice(device, paused ? 1 : 0);
    } else if (playing && mode == PLAT_AUDIO_SILENT && paused != silent_paused) {
        silent_base = silent_position();
        silent_start = clock_running_counter();
        silent_paused = paused;
    }
}

} // namespace

bool music_show_ticks(uint64_t* ticks)
{
    if (!playing || mode == PLAT_AUDIO_OFFLINE) return false;
    const double s = show_position();
    *ticks = play_origin + static_cast<uint64_t>(s * static_cast<double>(SDL_GetPerformanceFrequency()));
    return true;
}
void plat_music_output(plat_audio_mode m) { mode = m; }

int plat_music_startup()
{
    // With no sound server SDL may start no driver at all: the music then keeps time silently.
    if (mode == PLAT_AUDIO_DEVICE && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) mode = PLAT_AUDIO_SILENT;
    return 1;
}

int plat_music_load(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error_text = std::string("cannot open ") + path;
        return 0;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return plat_music_load_bytes(bytes.data(), bytes.size());
}

int plat_music_load_bytes(const void* data, size_t size)
{
    mod.reset();
    marks.clear();
    marks_at.clear();
    try {
        mod = std::make_unique<openmpt::module>(data, size);
    } catch (const std::exception& e) {
        error_text = e.what();
        return 0;
    }
    if (mod->get_num_orders() <= 0 || !(mod->get_duration_seconds() > 0)) {
        error_text = "module has nothing to play";
        mod.reset();
        return 0;
    }
    mod->ctl_set_text("play.at_end", "stop");
    int patterns = mod->get_num_patterns();
    for (int o = 0; o < mod->get_num_orders(); ++o) {
        int p = mod->get_order_pattern(o);
        if (p < 0 || p >= patterns) continue;
        for (int r = 0; r < mod->get_pattern_num_rows(p); ++r)
            for (int ch = 0; ch < mod->get_num_channels(); ++ch) {
                if (mod->format_pattern_row_channel_command(p, r, ch, openmpt::module::command_effect) != "W") continue;
                int value = mod->get_pattern_row_channel_command(p, r, ch, openmpt::module::command_parameter);
                marks.push_back({o, r, value, 0});
                marks_at[{o, r}].push_back(value);
            }
    }
    // When each mark's row is heard: the player's own time of the position (a seek answers it).
    for (plat_mark& m : marks) m.seconds = mod->set_position_order_row(m.order, m.row);
    mod->set_position_order_row(0, 0);
    // A start part-way (at a part) sounds as the whole show does there: the samples already sounding at
    // that row are sought to where they would be, instead of staying silent until struck again.
    mod->ctl_set_boolean("seek.sync_samples", true);
    return 1;
}

const char* plat_music_error() { return error_text.c_str(); }
int plat_music_mark_count() { return static_cast<int>(marks.size()); }
plat_mark plat_music_mark(int index) { return marks[static_cast<size_t>(index)]; }

int plat_music_play(int order, int row, bool report_first_row, plat_mark_handler h)
{
    if (!mod) {
        error_text = "no module loaded";
        return 0;
    }
    handler = h;
    mod->set_position_order_row(order, row);
    // Started where a part begins, the first row's marks belong to what came before it.
    last_order = report_first_row ? -1 : order;
    last_row = report_first_row ? -1 : row;
    ended = false;
    rendered_s = 0;
    rendered_frames = 0;
    last_show_s = 0;
    queue.clear();
    requests.clear();
    heard_reset(heard);
    mix_rate = PLAT_MUSIC_RATE;
    if (mode == PLAT_AUDIO_DEVICE && !open_device()) mode = PLAT_AUDIO_SILENT;
    if (mode == PLAT_AUDIO_SILENT) mix_rate = silent_rate();
    play_origin = silent_start = should_start = clock_running_counter();
    silent_base = 0;
    silent_paused = false;
    viewer_paused = false;
    playing = true;
    if (device) SDL_PauseAudioDevice(device, 0);
    apply_pause();
    return 1;
}

int plat_music_poll()
{
    if (!playing) return 1;
    if (mode == PLAT_AUDIO_OFFLINE) {
        // Up to the show time of the next frame: frame k's marks fire during frame k.
        int fps = std::max(1, plat_clock_fps());
        const uint64_t target =
            static_cast<uint64_t>(std::max<int64_t>(0, plat_clock_reads())) * PLAT_MUSIC_RATE / static_cast<uint64_t>(fps);
        if (target > rendered_frames) {
            const int frames = static_cast<int>(target - rendered_frames);
            if (poll_buffer.size() < static_cast<size_t>(frames) * 2) poll_buffer.resize(static_cast<size_t>(frames) * 2);
            render(poll_buffer.data(), frames);
        }
        fire_reached_marks(0, true);
        return 1;
    }
    if (mode == PLAT_AUDIO_DEVICE) {
        if (device_gone()) {
            lose_device("velmora: the sound device went away; the music goes on silently\n");
        } else {
            show_position();  // takes in the device's requests
            const bool plays = heard.playing;
            // Until the device plays, the show stands at its start; while the system holds the sound (a page
            // before its first click), the device is not yet late.
            const bool held = !plays && system_audio_held();
            system_audio_waiting(!plays);
            if (plays || held) should_start = clock_running_counter();
            if (!plays && counter_seconds(clock_running_counter() - should_start) > DEVICE_START_LIMIT_S)
                lose_device("velmora: the sound device did not start; the music goes on silently\n");
        }
    }
    const double position = show_position();
    if (mode == PLAT_AUDIO_SILENT) {
        // A little ahead of show time, so that a row begun by now has been found and its marks fire now.
        const int frames = static_cast<int>((position + SILENT_AHEAD_S - rendered_s) * mix_rate);
        if (frames > 0) {
            if (poll_buffer.size() < static_cast<size_t>(frames) * 2) poll_buffer.resize(static_cast<size_t>(frames) * 2);
            render(poll_buffer.data(), frames);
        }
    }
    fire_reached_marks(position, false);
    return 1;
}

int plat_music_stop()
{
    if (device) {
        SDL_CloseAudioDevice(device);
        device = 0;
    }
    system_audio_waiting(0);
    playing = false;
    return 1;
}

void plat_music_pause(int paused)
{
    viewer_paused = paused != 0;
    apply_pause();
}

void music_out_of_sight(int out_of_sight)
{
    hidden = out_of_sight != 0;
    apply_pause();
}

int plat_music_started()
{
    if (!playing) return 0;
    if (mode != PLAT_AUDIO_DEVICE) return 1;
    return heard.showing ? 1 : 0;
}

double plat_music_drift_ms()
{
    if (!playing || mode != PLAT_AUDIO_DEVICE) return 0;
    if (!heard.showing) return 0;
    return 1000.0 * std::abs(heard.shown - heard_estimate(heard));
}

void plat_music_sink(void (*s)(const int16_t*, int)) { sink = s; }

std::vector<std::string> plat_music_devices()
{
    std::vector<std::string> names;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) return names;
    int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
    return names;
}

void plat_music_detect(int detect) { use_choice = detect == 0; }

void plat_music_keep_choice(const plat_sound_choice& c) { choice = c; }

plat_sound_choice plat_music_choice() { return choice; }

int plat_music_output_in_use()
{
    if (!playing) return PLAT_OUTPUT_NONE;
    return device ? PLAT_OUTPUT_DEVICE : PLAT_OUTPUT_SILENT;
}

int plat_music_rate() { return mix_rate; }

int plat_music_underruns() { return underruns.load(); }
