// bench_frames.cpp: what one frame of each screen costs against a bare frame that only clears
// the back buffer and copies it, the least that a full-redraw frame can cost; and what entering
// a screen costs, with the trial of its data file on its own.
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

// Entering loads the screen's data file through its checks and its trial; leaving frees it.
static void enter_cost(benchmark::State &state, BenchScreen which)
{
    for (auto _ : state) {
        BenchFrames frames = enter_bench_screen(which);
        leave_bench_screen(frames);
    }
}

static void trial_cost(benchmark::State &state, DataFileKind kind)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            file_survives_trial(kind, font_drawing_place(SCREEN_W, SCREEN_H), true));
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
    benchmark::RegisterBenchmark("enter ring_4", enter_cost, BENCH_RING_4)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("enter help", enter_cost, BENCH_HELP)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("trial fonts.dat", trial_cost, DATA_FILE_FONTS)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("trial hilf.bmp", trial_cost, DATA_FILE_HELP_PICTURE)
        ->Unit(benchmark::kMillisecond);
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
