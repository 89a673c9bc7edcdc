// The whole show rendered offline (frames and sound, no encoding), as a multiple of real time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include "display/drivers.h"
#include "io/io.h"
#include "platform/platform.h"
#include "shell/record.h"
#include "shell/shell.h"

namespace {

void BM_OfflineShow(benchmark::State& state)
{
    // The show's files lie beside the program, one folder above the benchmarks.
    plat_enter_program_dir();
    if (access("data.wef", R_OK) != 0 && chdir("..") != 0) state.SkipWithError("no data folder");
    for (auto _ : state) {
        iodm_current();
        iodm_select("stdio");  // the archive is read as a plain file first, as at the program's start
        record_go_offline(60);
        capture_set_sink(nullptr);  // no shots: the show plays to its end
        demo_main("capture");
    }
    double show_seconds = static_cast<double>(plat_clock_reads()) / 60.0;
    state.counters["show_s"] = show_seconds;
    state.counters["x_realtime"] =
        benchmark::Counter(show_seconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OfflineShow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
