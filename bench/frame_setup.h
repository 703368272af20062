// frame_setup.h: the real 8-bit 640 x 480 mode for measuring frames, without input drivers, so
// that nothing but the frames' own work is measured.
#ifndef TARVOLIN_FRAME_SETUP_H
#define TARVOLIN_FRAME_SETUP_H

#include "screens.h"

enum BenchScreen { BENCH_BARE, BENCH_MENU, BENCH_RING_4, BENCH_RING_5, BENCH_HELP, BENCH_COUNT };
extern const char *const BENCH_SCREEN_NAMES[BENCH_COUNT];

void start_frame_setup();
void finish_frame_setup();

// One screen entered for measuring: its frames are drawn into the back buffer and copied whole
// to a second 640 x 480 bitmap; the bare frame only clears the buffer and copies it.
struct BenchFrames {
    BenchScreen which;
    MenuState menu;
    RingScreenState ring;
    HelpScreenState help;
};

BenchFrames enter_bench_screen(BenchScreen which);
void bench_frame(BenchFrames &frames);
void leave_bench_screen(BenchFrames &frames);

#endif
