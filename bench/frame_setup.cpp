// frame_setup.cpp: starts the program's own start-up, takes the input drivers away, and runs the
// frames of each screen as they run in the program, less the wait for the retrace and the
// presenting.
#include "frame_setup.h"

const char *const BENCH_SCREEN_NAMES[BENCH_COUNT] = {"bare", "menu", "ring_4", "ring_5", "help"};

static BITMAP *copy = nullptr;

void start_frame_setup()
{
    init_system(GFX_AUTODETECT_WINDOWED, 640, 480);
    remove_keyboard();
    remove_mouse();
    load_menu_fonts();
    copy = create_bitmap(640, 480);
}

void finish_frame_setup()
{
    destroy_bitmap(copy);
    unload_menu_fonts();
    close_system();
}

BenchFrames enter_bench_screen(BenchScreen which)
{
    BenchFrames frames = {which, {0}, {}, {}};
    if (which == BENCH_RING_4 || which == BENCH_RING_5)
        frames.ring = ring_screen_enter(which == BENCH_RING_4 ? RING_VARIANT_4 : RING_VARIANT_5);
    if (which == BENCH_HELP)
        frames.help = help_screen_enter();
    return frames;
}

void bench_frame(BenchFrames &frames)
{
    switch (frames.which) {
    case BENCH_BARE:
        clear_to_color(buffer, BACKGROUND_COLOUR);
        break;
    case BENCH_MENU:
        menu_frame(frames.menu);
        break;
    case BENCH_RING_4:
    case BENCH_RING_5:
        ring_frame(frames.ring);
        break;
    case BENCH_HELP:
        help_frame(frames.help);
        break;
    default:
        break;
    }
    blit(buffer, copy, 0, 0, 0, 0, buffer->w, buffer->h);
}

void leave_bench_screen(BenchFrames &frames)
{
    if (frames.ring.fonts)
        ring_screen_leave(frames.ring);
    help_screen_leave(frames.help);
}
