// bench_frames.cpp: what one frame of each screen costs against a bare frame that only clears
// the back buffer and copies it, the least that a full-redraw frame can cost; and what entering
// a screen costs, with the trial of its data file on its own.
#include "frame_setup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

static void frame_cost(benchmark::State &state, BenchScreen which)
{
    BenchFrames frames = enter_bench_screen(which);
    for (auto _ : state)
        bench_frame(frames);
    leave_bench_screen(frames);
}

// Entering proves the screen's data file and loads it; leaving frees it.
static void enter_cost(benchmark::State &state, BenchScreen which)
{
    for (auto _ : state) {
        BenchFrames frames = enter_bench_screen(which);
        leave_bench_screen(frames);
    }
}

static void proof_cost(benchmark::State &state, DataFileKind kind)
{
    std::vector<unsigned char> form;
    for (auto _ : state)
        benchmark::DoNotOptimize(prove_file(kind, form));
}

// Taking a file in: reading it once, as every load does before its proof.
static void take_in_cost(benchmark::State &state, const char *name)
{
    const size_t max_bytes = size_t{FONT_FILE_MAX_BYTES};
    for (auto _ : state) {
        std::vector<unsigned char> bytes;
        if (!read_regular_file(name, max_bytes, bytes)) {
            state.SkipWithError("the file could not be taken in");
            break;
        }
    }
}

// The largest file that any load takes in, the font file's bound, in the working directory.
const char LARGEST_FILE[] = "bench-largest.dat";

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
    run_trial_if_asked(argc, argv);
    start_frame_setup();
    for (int s = 0; s < BENCH_COUNT; s++)
        benchmark::RegisterBenchmark(BENCH_SCREEN_NAMES[s], frame_cost,
                                     static_cast<BenchScreen>(s));
    benchmark::RegisterBenchmark("enter ring_4", enter_cost, BENCH_RING_4)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("enter help", enter_cost, BENCH_HELP)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("proof fonts.dat", proof_cost, DATA_FILE_FONTS)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("proof hilf.bmp", proof_cost, DATA_FILE_HELP_PICTURE)
        ->Unit(benchmark::kMillisecond);
    for (const char *name : {FONT_FILE, HELP_PICTURE_FILE, LARGEST_FILE})
        benchmark::RegisterBenchmark((std::string("take in ") + name).c_str(), take_in_cost, name)
            ->Unit(benchmark::kMillisecond);
    std::FILE *largest = std::fopen(LARGEST_FILE, "wb");
    if (!largest || std::fseek(largest, FONT_FILE_MAX_BYTES - 1, SEEK_SET) != 0 ||
        std::fputc(0, largest) == EOF || std::fclose(largest) != 0) {
        std::fprintf(stderr, "bench_frames: cannot write %s\n", LARGEST_FILE);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.times[BENCH_SCREEN_NAMES[BENCH_BARE]];
    std::printf("\nframe cost against the bare frame (clear and copy):\n");
    for (int s = BENCH_MENU; s < BENCH_COUNT; s++)
        std::printf("  %-7s %.2f x\n", BENCH_SCREEN_NAMES[s],
                    reporter.times[BENCH_SCREEN_NAMES[s]] / bare);
    std::remove(LARGEST_FILE);
    finish_frame_setup();
    return 0;
}
