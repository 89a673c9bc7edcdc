// The whole show rendered offline (frames and sound, no encoding), as a multiple of real time, and what
// its slowest frame costs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "display/drivers.h"
#include "io/io.h"
#include "platform/platform.h"
#include "shell/record.h"
#include "shell/shell.h"
#include "shell/stats.h"

namespace {

// The show's files lie beside the program, one folder above the benchmarks.
void enter_data_folder(benchmark::State& state)
{
    plat_enter_program_dir();
    if (access("data.wef", R_OK) != 0 && chdir("..") != 0) state.SkipWithError("no data folder");
}

// The whole show, offline at 60 frames a second, to its end.
void play_show_offline()
{
    iodm_current();
    iodm_select("stdio");  // the archive is read as a plain file first, as at the program's start
    record_go_offline(60);
    capture_set_sink(nullptr);  // no shots: the show plays to its end
    show_options options;
    options.driver_name = "capture";
    demo_main(options);
}

void BM_OfflineShow(benchmark::State& state)
{
    enter_data_folder(state);
    for (auto _ : state) play_show_offline();
    double show_seconds = static_cast<double>(plat_clock_reads()) / 60.0;
    state.counters["show_s"] = show_seconds;
    state.counters["x_realtime"] =
        benchmark::Counter(show_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OfflineShow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the show's slowest frame costs to render, free of the machine's interruptions: the show is played
// offline several times and each frame keeps its fastest time, since an interruption (another program, a
// virtual machine's host taking the processor) lands on different frames from run to run while the work
// stays the same. Reported as a share of a 60 Hz refresh (worst_of_refresh 1.0 = the whole 16.7 ms),
// beside the worst single time seen.
void BM_WorstFrame(benchmark::State& state)
{
    enter_data_folder(state);
    std::vector<double> fastest;
    double worst_seen = 0;
    for (auto _ : state) {
        play_show_offline();
        const int n = stats_frame_count();
        if (fastest.empty()) fastest.assign(static_cast<size_t>(n), 1e9);
        for (int i = 0; i < n && i < static_cast<int>(fastest.size()); ++i) {
            const double ms = stats_frame_ms(i, STATS_RENDER);
            fastest[static_cast<size_t>(i)] = std::min(fastest[static_cast<size_t>(i)], ms);
            worst_seen = std::max(worst_seen, ms);
        }
    }
    double worst = 0;
    for (double ms : fastest) worst = std::max(worst, ms);
    const double refresh_ms = 1000.0 / 60;
    state.counters["worst_of_refresh"] = worst / refresh_ms;
    state.counters["worst_seen_of_refresh"] = worst_seen / refresh_ms;
}
BENCHMARK(BM_WorstFrame)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
