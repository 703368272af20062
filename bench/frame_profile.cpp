// frame_profile: runs frames of one screen for callgrind, which counts only inside bench_frame.
#include "frame_setup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    run_trial_if_asked(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: frame_profile SCREEN FRAMES\n");
        return 2;
    }
    int which = 0;
    while (which < BENCH_COUNT && std::strcmp(argv[1], BENCH_SCREEN_NAMES[which]) != 0)
        which++;
    if (which == BENCH_COUNT) {
        std::fprintf(stderr, "frame_profile: no screen %s\n", argv[1]);
        return 2;
    }
    start_frame_setup();
    BenchFrames frames = enter_bench_screen(static_cast<BenchScreen>(which));
    for (long i = std::atol(argv[2]); i > 0; i--)
        bench_frame(frames);
    leave_bench_screen(frames);
    finish_frame_setup();
    return 0;
}
