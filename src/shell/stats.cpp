#include "shell/stats.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "common/constants.h"
#include "common/marks.h"
#include "platform/platform.h"

namespace {

struct frame_record {
    int part;
    double ms[STATS_KINDS];
    double interval_ms;  // since the previous frame was shown; 0 for the first
    double woke_late_ms;
};
std::vector<frame_record> frames;
double period_ms = 1000.0 / 60;
uint64_t started_ticks = 0;
uint64_t last_frame_ticks = 0;
double started_cpu = 0;
double started_stolen = -1;
// Where each part began on the show clock, in the first run: part and clock of its first frame.
struct part_start {
    int part;
    int32_t clock_ms;
};
std::vector<part_start> part_starts;
int last_clock_part = -1;
// The largest gap seen in each part between show time and the music's heard position, in milliseconds.
double music_gaps[PART_COUNT] = {};

// The runs of the show begun, and the peak memory of each one that has ended, in KiB.
int runs_begun = 0;
std::vector<long> run_peaks;

// How long a frame kept the picture from moving on: its own time, or the time since the frame before when
// that is longer (the main loop's work between frames counts as well).
double frame_span(const frame_record& f)
{
    return f.ms[STATS_TOTAL] > f.interval_ms ? f.ms[STATS_TOTAL] : f.interval_ms;
}

// Real seconds since stats_start.
double seconds_since_start()
{
    uint64_t f = plat_real_counter_frequency();
    return f ? static_cast<double>(plat_real_counter() - started_ticks) / static_cast<double>(f) : 0.0;
}

// Where most of a frame's time went beyond its ordinary wait for the refresh: the wait running on past
// the refresh, showing the frame, or the program's own work (rendering, and the main loop's work between
// the frame before and this one).
enum late_cause { LATE_WOKE, LATE_SHOW, LATE_OWN };
late_cause cause(const frame_record& f)
{
    const double between = f.interval_ms > f.ms[STATS_TOTAL] ? f.interval_ms - f.ms[STATS_TOTAL] : 0.0;
    const double own = f.ms[STATS_RENDER] + between;
    if (f.woke_late_ms >= own && f.woke_late_ms >= f.ms[STATS_PRESENT]) return LATE_WOKE;
    return f.ms[STATS_PRESENT] >= own ? LATE_SHOW : LATE_OWN;
}

} // namespace

void stats_start(double refresh_hz)
{
    part_starts.clear();
    last_clock_part = -1;
    std::fill(std::begin(music_gaps), std::end(music_gaps), 0.0);
    frames.clear();
    frames.reserve(16384);  // a whole show at 60 frames a second without growing on the way
    period_ms = 1000.0 / (refresh_hz > 0 ? refresh_hz : 60);
    started_ticks = plat_real_counter();
    last_frame_ticks = 0;
    started_cpu = plat_cpu_seconds();
    started_stolen = plat_stolen_seconds();
}

void stats_run_begins(int run)
{
    if (run <= 1) {
        run_peaks.clear();
    } else {
        const long kb = plat_peak_memory_kb();
        if (kb >= 0) run_peaks.push_back(kb);
    }
    runs_begun = run;
    plat_peak_memory_reset();
    last_frame_ticks = 0;
}

void stats_show_clock(int part, int32_t clock_ms)
{
    if (part == last_clock_part || runs_begun > 1) return;
    last_clock_part = part;
    part_starts.push_back({part, clock_ms});
}

void stats_music_gap(int part, double gap_ms)
{
    if (part >= 0 && part < PART_COUNT && runs_begun <= 1) music_gaps[part] = std::max(music_gaps[part], gap_ms);
}

double stats_part_music_gap_ms(int part) { return part >= 0 && part < PART_COUNT ? music_gaps[part] : 0; }

void stats_part_cut(int32_t clock_ms)
{
    if (runs_begun > 1) return;
    part_starts.push_back({-1, clock_ms});
    last_clock_part = -1;
}

double stats_part_length_ms(int part)
{
    for (size_t i = 0; i + 1 < part_starts.size(); ++i)
        if (part_starts[i].part == part && part_starts[i + 1].part >= 0)
            return static_cast<int32_t>(static_cast<uint32_t>(part_starts[i + 1].clock_ms) -
                                        static_cast<uint32_t>(part_starts[i].clock_ms));
    return -1;
}

std::vector<long> stats_run_peaks_kb()
{
    std::vector<long> peaks = run_peaks;
    const long kb = plat_peak_memory_kb();
    if (runs_begun > 0 && kb >= 0) peaks.push_back(kb);
    return peaks;
}

void stats_frame(int part, double render_ms, double wait_ms, double present_ms, double woke_late_ms)
{
    uint64_t now = plat_real_counter();
    uint64_t f = plat_real_counter_frequency();
    double interval = 0.0;
    if (last_frame_ticks && f) interval = static_cast<double>(now - last_frame_ticks) * 1000.0 / static_cast<double>(f);
    last_frame_ticks = now;
    frames.push_back({part, {render_ms, wait_ms, present_ms, render_ms + wait_ms + present_ms}, interval,
                      woke_late_ms});
}

stats_summary stats_part(int part)
{
    stats_summary s{};
    std::vector<double> values[STATS_KINDS];
    // The first half second of each stretch of the part's frames is its change.
    const int change_frames = static_cast<int>(500.0 / period_ms + 0.5);
    int run = 0, previous = -2;
    for (const frame_record& f : frames) {
        run = f.part == previous ? run + 1 : 0;
        previous = f.part;
        if (part >= 0 && f.part != part) continue;
        ++s.frames;
        for (int k = 0; k < STATS_KINDS; ++k) values[k].push_back(f.ms[k]);
        // Waiting for the display paces every frame to about one refresh; a frame that took more than one
        // and a half has missed a refresh and stayed on screen twice as long.
        const double span = frame_span(f);
        if (span > 1.5 * period_ms) {
            ++s.missed;
            switch (cause(f)) {
            case LATE_WOKE: ++s.missed_woke_late; break;
            case LATE_SHOW: ++s.missed_show; break;
            case LATE_OWN: ++s.missed_own; break;
            }
        }
        if (run < change_frames && span > s.change_worst_ms) s.change_worst_ms = span;
    }
    for (int k = 0; k < STATS_KINDS && s.frames > 0; ++k) {
        std::vector<double>& v = values[k];
        double sum = 0;
        for (double x : v) sum += x;
        s.mean_ms[k] = sum / static_cast<double>(v.size());
        std::sort(v.begin(), v.end());
        s.p95_ms[k] = v[(v.size() * 95 + 99) / 100 - 1];  // the smallest value not below 95% of the frames
        s.worst_ms[k] = v.back();
    }
    return s;
}

int stats_frame_count() { return static_cast<int>(frames.size()); }

double stats_frame_ms(int i, int kind)
{
    return i >= 0 && i < stats_frame_count() && kind >= 0 && kind < STATS_KINDS ? frames[static_cast<size_t>(i)].ms[kind]
                                                                                 : 0.0;
}

double stats_cpu_share()
{
    double wall = seconds_since_start();
    const double now = plat_cpu_seconds();
    if (now < 0) return -1;
    double cpu = now - started_cpu;
    return wall > 0 ? cpu / wall : 0.0;
}

double stats_stolen_share()
{
    double wall = seconds_since_start();
    double stolen = plat_stolen_seconds();
    if (started_stolen < 0 || stolen < 0 || wall <= 0) return -1;
    return (stolen - started_stolen) / (wall * plat_processor_count());
}

void stats_print(FILE* out)
{
    std::fprintf(out, "%-10s %7s  %-23s %-23s %-23s %5s %-14s %s\n", "part", "frames", "render mean/95%/worst",
                 "wait mean/95%/worst", "show mean/95%/worst", "late", "woke/show/own", "change worst");
    auto row = [out](const char* name, const stats_summary& s) {
        std::fprintf(out, "%-10s %7d ", name, s.frames);
        for (int k : {STATS_RENDER, STATS_WAIT, STATS_PRESENT})
            std::fprintf(out, " %6.2f %6.2f %6.2f ms", s.mean_ms[k], s.p95_ms[k], s.worst_ms[k]);
        std::fprintf(out, " %5d %4d/%4d/%4d %9.2f ms\n", s.missed, s.missed_woke_late, s.missed_show, s.missed_own,
                     s.change_worst_ms);
    };
    for (int p = 0; p < PART_COUNT; ++p) {
        stats_summary s = stats_part(p);
        if (s.frames > 0) row(SHOW_SCRIPT[p].name, s);
    }
    row("show", stats_part(-1));
    std::fprintf(out, "late: frames that took, or came more than, one and a half refreshes (%.2f ms) after the one "
                      "before, by where most of their time went: the wait for the refresh woke late, showing the "
                      "frame, or the program's own work (rendering, the main loop between frames); change worst: "
                      "the worst of those times over a part's first half second\n",
                 1.5 * period_ms);
    const double cpu = stats_cpu_share();
    if (cpu >= 0) std::fprintf(out, "cpu share: %.0f%% of one core\n", 100.0 * cpu);
    // Each part's length on the show clock beside the music's: a part ends when its last mark is heard.
    bool any = false;
    for (int p = 0; p < PART_COUNT; ++p) {
        const double ms = stats_part_length_ms(p);
        if (ms < 0) continue;
        if (!any) std::fprintf(out, "part lengths in show time (the music's in brackets):");
        std::fprintf(out, " %s %.3f s (%.3f s)", SHOW_SCRIPT[p].name, ms / 1000, SHOW_SCRIPT[p].beats * BEAT_SECONDS);
        any = true;
    }
    if (any) std::fputc('\n', out);
    if (plat_clock_fps() == 0) {
        std::fprintf(out, "show time against the music heard, largest gap:");
        for (int p = 0; p < PART_COUNT; ++p)
            if (stats_part(p).frames > 0) std::fprintf(out, " %s %.1f ms", SHOW_SCRIPT[p].name, music_gaps[p]);
        std::fputc('\n', out);
    }
    std::fprintf(out, "sound: the music rendered at %d Hz, %d underruns (the device fell silent waiting for it)\n",
                 plat_music_rate(), plat_music_underruns());
    const std::vector<long> peaks = stats_run_peaks_kb();
    if (!peaks.empty()) {
        std::fprintf(out, "memory: peak of each run:");
        for (long kb : peaks) std::fprintf(out, " %.1f MB", static_cast<double>(kb) / 1024);
        std::fputc('\n', out);
    }
    const double stolen = stats_stolen_share();
    if (stolen >= 0)
        std::fprintf(out, "stolen by the host: %.1f%% of the machine's processor time, as the system reports it (virtual machines)\n",
                     100.0 * stolen);
}
