// startup_time: the time from starting a program to its first frame on the screen, seen from
// outside by polling the window's pixels for the background colour, and the program's peak
// resident size then; Tarvolin against the bare program, in alternating runs. For Tarvolin also
// the time from the key press in the menu to the first frame of the 4-ring calculator and of the
// help screen, each of which loads its data file first, and its peak resident size with the
// calculator open, when it holds two loads of the font file.
#include "colour_code.h"
#include "x_harness.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

enum { RUNS = 41, POLL_MS = 1, TIMEOUT_MS = 10000 };

struct Measure {
    long start_us; // start to first frame
    long peak_kib;
    long calculator_us, help_us; // key press in the menu to the screen's first frame
    long calculator_peak_kib;
};

static long now_us()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000L + t.tv_nsec / 1000L;
}

// Polls the window's pixels every POLL_MS until `test` holds; the time it took, -1 past the bound.
template <typename Test> static long poll_until(const ProgramWindow &window, long start, Test test)
{
    while (now_us() - start < TIMEOUT_MS * 1000L) {
        if (test(take_shot(window)))
            return now_us() - start;
        sleep_ms(POLL_MS);
    }
    return -1;
}

static bool in_menu(const Shot &shot, int item) { return highlighted_item(shot) == item; }
static bool left_menu(const Shot &shot)
{
    return !shot.pixels.empty() && highlighted_item(shot) < 0;
}

// Presses `keysym` and lets it go once the screen shows what `test` asks; the time to that.
template <typename Test>
static long press_until(const ProgramWindow &window, unsigned long keysym, Test test)
{
    const long start = now_us();
    key_down(window, keysym);
    const long took = poll_until(window, start, test);
    sleep_ms(KEY_HOLD_MS);
    key_up(window, keysym);
    return took;
}

// From the menu's first frame: into the calculator and back, down to the help item, into help.
static bool measure_screens(const ProgramWindow &window, pid_t pid, Measure &out)
{
    out.calculator_us = press_until(window, XK_Return, left_menu);
    out.calculator_peak_kib = status_kib(pid, "VmHWM");
    const auto menu_at = [](int item) {
        return [=](const Shot &s) {
            return in_menu(s, item);
        };
    };
    if (out.calculator_us < 0 || press_until(window, XK_Escape, menu_at(0)) < 0)
        return false;
    for (int item = 1; item <= 2; item++) {
        // Down acts on its release.
        stroke(window, XK_Down, KEY_HOLD_MS, 0);
        if (poll_until(window, now_us(), menu_at(item)) < 0)
            return false;
    }
    out.help_us = press_until(window, XK_Return, left_menu);
    return out.help_us >= 0;
}

static bool measure(_XDisplay *display, const std::string &exe, const std::string &dir,
                    bool screens, Measure &out)
{
    if (!wait_for_no_window(display, TIMEOUT_MS))
        return false;
    const Rgb background = shown_colour(BACKGROUND_COLOUR);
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
    if (shown && screens) {
        const ProgramWindow window = find_program_window(display, 0);
        shown = poll_until(window, now_us(), [](const Shot &s) { return in_menu(s, 0); }) >= 0 &&
                measure_screens(window, program.pid, out);
    }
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
    std::vector<long> program_us, bare_us, ratios, program_kib, bare_kib, calculator_us, help_us,
        calculator_kib;
    for (int run = 0; run < RUNS; run++) {
        Measure program, bare;
        if (!measure(display, argv[1], argv[3], true, program) ||
            !measure(display, argv[2], argv[3], false, bare)) {
            std::fprintf(stderr, "startup_time: no frame within %d ms\n", TIMEOUT_MS);
            return 1;
        }
        calculator_us.push_back(program.calculator_us);
        help_us.push_back(program.help_us);
        calculator_kib.push_back(program.calculator_peak_kib);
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
    std::printf("key press to the first frame, median: 4-ring calculator %.1f ms, help %.1f ms\n",
                median(calculator_us) / 1000.0, median(help_us) / 1000.0);
    std::printf("peak resident size with the calculator open: %ld KiB\n", median(calculator_kib));
    close_display(display);
    return 0;
}
