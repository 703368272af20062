// startup_time: the time from starting a program to its first frame on the screen, seen from
// outside by polling the window's pixels for the background colour, and the program's peak
// resident size then; Tarvolin against the bare program, in alternating runs.
#include "x_harness.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

enum { RUNS = 41, POLL_MS = 1, TIMEOUT_MS = 10000 };

struct Measure {
    long start_us; // start to first frame
    long peak_kib;
};

static long now_us()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000L + t.tv_nsec / 1000L;
}

static bool measure(_XDisplay *display, const std::string &exe, const std::string &dir,
                    Measure &out)
{
    if (!wait_for_no_window(display, TIMEOUT_MS))
        return false;
    const Rgb background = shown_colour(11);
    const long start = now_us();
    Program program = start_program({exe}, dir);
    bool shown = false;
    while (!shown && now_us() - start < TIMEOUT_MS * 1000L) {
        const ProgramWindow window = find_program_window(display, 0);
        if (window.window) {
            const Shot shot = take_shot(window);
            shown = !shot.pixels.empty() && shot.at(2, 2) == background &&
                    shot.at(window.width - 3, window.height - 3) == background;
        }
        if (!shown)
            sleep_ms(POLL_MS);
    }
    out.start_us = now_us() - start;
    out.peak_kib = status_kib(program.pid, "VmHWM");
    end_program(program);
    return shown;
}

static long median(std::vector<long> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: startup_time TARVOLIN BARE_PROGRAM DATA_DIR\n");
        return 2;
    }
    _XDisplay *display = open_display();
    if (!display) {
        std::fprintf(stderr, "startup_time: no X display\n");
        return 1;
    }
    std::vector<long> program_us, bare_us, ratios, program_kib, bare_kib;
    for (int run = 0; run < RUNS; run++) {
        Measure program, bare;
        if (!measure(display, argv[1], argv[3], program) ||
            !measure(display, argv[2], argv[3], bare)) {
            std::fprintf(stderr, "startup_time: no first frame within %d ms\n", TIMEOUT_MS);
            return 1;
        }
        program_us.push_back(program.start_us);
        bare_us.push_back(bare.start_us);
        ratios.push_back(program.start_us * 1000 / bare.start_us);
        program_kib.push_back(program.peak_kib);
        bare_kib.push_back(bare.peak_kib);
    }
    std::printf("start-up to first frame, median of %d alternating runs: Tarvolin %.1f ms, bare "
                "program %.1f ms, ratio %.2f x\n",
                RUNS, median(program_us) / 1000.0, median(bare_us) / 1000.0,
                median(ratios) / 1000.0);
    std::printf("peak resident size: Tarvolin %ld KiB, bare program %ld KiB, ratio %.2f x\n",
                median(program_kib), median(bare_kib),
                static_cast<double>(median(program_kib)) / median(bare_kib));
    close_display(display);
    return 0;
}
