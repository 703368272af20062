// bench_frames.cpp: what one frame of each screen costs against a bare frame that only clears
// the back buffer and copies it, the least that a full-redraw frame can cost.
#include "frame_setup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

static void frame_cost(benchmark::State &state, BenchScreen which)
{
    BenchFrames frames = enter_bench_screen(which);
    for (auto _ : state)
        bench_frame(frames);
    leave_bench_screen(frames);
}

// Keeps each benchmark's time per frame for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

int main(int argc, char **argv)
{
    start_frame_setup();
    for (int s = 0; s < BENCH_COUNT; s++)
        benchmark::RegisterBenchmark(BENCH_SCREEN_NAMES[s], frame_cost,
                                     static_cast<BenchScreen>(s));
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.times[BENCH_SCREEN_NAMES[BENCH_BARE]];
    std::printf("\nframe cost against the bare frame (clear and copy):\n");
    for (int s = BENCH_MENU; s < BENCH_COUNT; s++)
        std::printf("  %-7s %.2f x\n", BENCH_SCREEN_NAMES[s],
                    reporter.times[BENCH_SCREEN_NAMES[s]] / bare);
    finish_frame_setup();
    return 0;
}
