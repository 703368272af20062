// frame_fixture.h: the real 8-bit 640 x 480 mode for tests that run single frames, with the
// input drivers removed so that a test writes key[] and mouse_b itself.
#ifndef TARVOLIN_FRAME_FIXTURE_H
#define TARVOLIN_FRAME_FIXTURE_H

#include "screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void release_all_input();
// Whether the platform's retrace wait blocks at all: Wine's DirectDraw answers it at once, so
// under Wine there is no pace to measure.
bool retrace_wait_blocks();
// The texts of the message boxes shown since the last call.
std::vector<std::string> take_messages();

// The fixture of every frame test: each test starts and ends with no key or button held and no
// message box left over.
class FrameTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        release_all_input();
        take_messages();
    }
    void TearDown() override
    {
        release_all_input();
        take_messages();
    }
};

// Checks that `text` stands at (x, y) in `font` and `colour` on the plain background, with
// nothing else in its box or in the `margin` pixels to its right.
::testing::AssertionResult text_at(int x, int y, FONT *f, int colour, const char *text,
                                   int margin = 16);
// The same for a text centred on x, as the menu draws it.
::testing::AssertionResult centred_text_at(int x, int y, FONT *f, int colour, const char *text);

#endif
