#include "shell/stats.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "common/marks.h"
#include "platform/platform.h"

namespace {

struct frame_record {
    int part;
    double ms[STATS_KINDS];
    double interval_ms;  // since the previous frame was shown; 0 for the first
};
std::vector<frame_record> frames;
double period_ms = 1000.0 / 60;
uint64_t started_ticks = 0;
uint64_t last_frame_ticks = 0;
std::clock_t started_cpu = 0;

// How long a frame kept the picture from moving on: its own time, or the time since the frame before when
// that is longer (the main loop's work between frames counts as well).
double frame_span(const frame_record& f)
{
    return f.ms[STATS_TOTAL] > f.interval_ms ? f.ms[STATS_TOTAL] : f.interval_ms;
}

} // namespace

void stats_start(double refresh_hz)
{
    frames.clear();
    frames.reserve(16384);  // a whole show at 60 frames a second without growing on the way
    period_ms = 1000.0 / (refresh_hz > 0 ? refresh_hz : 60);
    started_ticks = plat_real_counter();
    last_frame_ticks = 0;
    started_cpu = std::clock();
}

void stats_frame(int part, double render_ms, double wait_ms, double present_ms)
{
    uint64_t now = plat_real_counter();
    uint64_t f = plat_real_counter_frequency();
    double interval = 0.0;
    if (last_frame_ticks && f) interval = static_cast<double>(now - last_frame_ticks) * 1000.0 / static_cast<double>(f);
    last_frame_ticks = now;
    frames.push_back({part, {render_ms, wait_ms, present_ms, render_ms + wait_ms + present_ms}, interval});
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
        if (span > 1.5 * period_ms) ++s.missed;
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

double stats_cpu_share()
{
    uint64_t f = plat_real_counter_frequency();
    double wall = f ? static_cast<double>(plat_real_counter() - started_ticks) / static_cast<double>(f) : 0.0;
    double cpu = static_cast<double>(std::clock() - started_cpu) / CLOCKS_PER_SEC;
    return wall > 0 ? cpu / wall : 0.0;
}

void stats_print(FILE* out)
{
    std::fprintf(out, "%-10s %7s  %-23s %-23s %-23s %5s %s\n", "part", "frames", "render mean/95%/worst",
                 "wait mean/95%/worst", "show mean/95%/worst", "late", "change worst");
    auto row = [out](const char* name, const stats_summary& s) {
        std::fprintf(out, "%-10s %7d ", name, s.frames);
        for (int k : {STATS_RENDER, STATS_WAIT, STATS_PRESENT})
            std::fprintf(out, " %6.2f %6.2f %6.2f ms", s.mean_ms[k], s.p95_ms[k], s.worst_ms[k]);
        std::fprintf(out, " %5d %9.2f ms\n", s.missed, s.change_worst_ms);
    };
    for (int p = 0; p < PART_COUNT; ++p) {
        stats_summary s = stats_part(p);
        if (s.frames > 0) row(SHOW_SCRIPT[p].name, s);
    }
    row("show", stats_part(-1));
    std::fprintf(out, "late: frames that took, or came more than, one and a half refreshes (%.2f ms) after the one "
                      "before; change worst: the worst of those times over a part's first half second\n",
                 1.5 * period_ms);
    std::fprintf(out, "cpu share: %.0f%% of one core\n", 100.0 * stats_cpu_share());
}
