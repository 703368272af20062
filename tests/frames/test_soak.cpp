// test_soak.cpp: thousands of frames of random input through the real screen functions, and
// a thousand entries into each screen, without a crash, a leak or a growing process.
#include "frame_fixture.h"
#include "process_status.h"

#include <cstdio>
#include <random>
#include <unistd.h>

namespace {

// Drives the real menu, ring and help screens with generated input to show that they neither crash
// nor grow. The first test is a random walk: each frame runs one screen, which may hand over to
// another, and the menu's selection decides which screen is entered. The second enters and leaves
// the screens in a fixed order and compares the resident size early and late. In both, a state
// from an enter function goes through its frame function and then to the matching leave.
enum SoakScreen { MENU, RING_4, RING_5, HELP, SCREEN_COUNT };

const int RING_KEYS[] = {KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T};
const int MENU_KEYS[] = {KEY_UP, KEY_DOWN};

bool setting_in_range(const RingSetting &s)
{
    return s.first >= 0 && s.first < FIRST_DIGIT_COUNT && s.second >= 0 && s.second < DIGIT_COUNT &&
           s.third >= 0 && s.third < DIGIT_COUNT && s.multiplier >= 0 &&
           s.multiplier < MULTIPLIER_COUNT && s.tolerance >= 0 && s.tolerance < TOLERANCE_COUNT;
}

// Flips a key between held and released, so a pressed key stays down over later frames until it is
// drawn again or all input is released.
template <size_t N> void toggle_random_key(std::mt19937 &random, const int (&keys)[N])
{
    const int scancode = keys[random() % N];
    key[scancode] = !key[scancode];
}

using Soak = FrameTest;

TEST_F(Soak, RandomInputThroughEveryScreen)
{
    // A fixed seed repeats the same draws on every run, and the trace puts it into each failure
    // message.
    const unsigned seed = 20261216;
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::printf("soak seed %u\n", seed);
    std::mt19937 random(seed);

    MenuState menu = {0};
    RingScreenState ring = {};
    HelpScreenState help = {};
    SoakScreen current = MENU;
    int frames[SCREEN_COUNT] = {0}, entries[SCREEN_COUNT] = {0}, through_menu = 0;

    for (int frame = 0; frame < 10000; frame++) {
        switch (current) {
        case MENU:
            if (random() % 3 == 0)
                toggle_random_key(random, MENU_KEYS);
            if (menu.selection != 3 && random() % 40 == 0) {
                // Enter with Escape held: the item's own screen is entered and left at once.
                // Up and Down stay held in that frame, so the highlight cannot move onto
                // "Beenden" while Enter is down.
                const int up = key[KEY_UP], down = key[KEY_DOWN];
                // With Escape already down, the entered screen returns within this one menu_frame
                // call, so current stays MENU and entries is not raised.
                key[KEY_ENTER] = key[KEY_ESC] = key[KEY_UP] = key[KEY_DOWN] = 1;
                menu_frame(menu);
                key[KEY_ENTER] = key[KEY_ESC] = 0;
                key[KEY_UP] = up;
                key[KEY_DOWN] = down;
                through_menu++;
            } else if (menu.selection != 3 && random() % 25 == 0) {
                // Relies on the enum listing the screens in menu order: selection 0 gives RING_4,
                // 1 gives RING_5 and 2 gives HELP. Selection 3 is kept out by the condition above.
                current = static_cast<SoakScreen>(RING_4 + menu.selection);
                if (current == HELP)
                    help = help_screen_enter();
                else
                    ring = ring_screen_enter(current == RING_4 ? RING_VARIANT_4 : RING_VARIANT_5);
                entries[current]++;
                release_all_input();
            } else {
                menu_frame(menu);
            }
            ASSERT_GE(menu.selection, 0);
            ASSERT_LE(menu.selection, 3);
            break;
        case RING_4:
        case RING_5:
            toggle_random_key(random, RING_KEYS);
            if (random() % 2 == 0)
                toggle_random_key(random, RING_KEYS);
            // Both are assigned anew in each ring frame, so a press lasts one frame here, unlike
            // the toggled keys.
            key[KEY_F1] = random() % 400 == 0;
            mouse_b = random() % 400 == 0 ? 1 : 0;
            ring_frame(ring);
            ASSERT_TRUE(setting_in_range(ring.setting)) << "frame " << frame;
            if (random() % 80 == 0) {
                ring_screen_leave(ring);
                current = MENU;
            }
            break;
        case HELP:
            help_frame(help);
            if (random() % 40 == 0) {
                help_screen_leave(help);
                current = MENU;
            }
            break;
        default:
            break;
        }
        // Counted after the switch, so a frame that changes screens counts for the new one.
        frames[current]++;
        show_buffer();
    }
    // The walk may stop inside a screen, which still has to be left to free what it loaded.
    if (current == HELP)
        help_screen_leave(help);
    else if (current != MENU)
        ring_screen_leave(ring);

    std::printf("frames: menu %d, 4 rings %d, 5 rings %d, help %d; entries: 4 rings %d, "
                "5 rings %d, help %d, through the menu's own action %d; messages %zu\n",
                frames[MENU], frames[RING_4], frames[RING_5], frames[HELP], entries[RING_4],
                entries[RING_5], entries[HELP], through_menu, take_messages().size());
    // Guards against a walk that passes because it hardly reached a screen.
    for (int s = RING_4; s < SCREEN_COUNT; s++)
        EXPECT_GE(entries[s], 20) << "screen " << s;
}

// Each entry loads its own files and each leave frees them: the process stays the same size.
TEST_F(Soak, AThousandEntriesIntoEachScreenKeepTheSize)
{
    long after_first_hundred = 0;
    for (int entry = 1; entry <= 1000; entry++) {
        for (int variant : {RING_VARIANT_4, RING_VARIANT_5}) {
            RingScreenState ring = ring_screen_enter(variant);
            ring_frame(ring);
            ring_screen_leave(ring);
        }
        HelpScreenState help = help_screen_enter();
        help_frame(help);
        help_screen_leave(help);
        // The baseline waits for 100 rounds, so that memory taken once at the start does not count
        // as growth.
        if (entry == 100)
            after_first_hundred = status_kib(getpid(), "VmRSS");
    }
    const long after_last = status_kib(getpid(), "VmRSS");
    std::printf("resident size after 100 entries %ld KiB, after 1000 entries %ld KiB\n",
                after_first_hundred, after_last);
#if !defined(__SANITIZE_ADDRESS__)
    // Over the 900 rounds after the baseline, 256 KiB allows about 290 bytes a round; a leak of 1
    // KiB a round would fail. AddressSanitizer holds back freed memory, so the limit does not
    // apply there.
    EXPECT_LE(after_last - after_first_hundred, 256);
#endif
}

} // namespace
