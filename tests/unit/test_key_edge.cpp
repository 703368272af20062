// test_key_edge.cpp: one report per key stroke, on the release, with flags that move only when
// a key is asked.
#include "app.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

// The table is set up by the first query ever: a key already down then is still reported once
// when it is let go. It holds only as the program's first query, so it has a ctest row of its
// own, which runs it alone (tests/unit/CMakeLists.txt).
TEST(KeyEdge, KeyDownAtTheFirstQueryIsReportedOnRelease)
{
    key[KEY_UP] = 1;
    EXPECT_NE(key_edge(KEY_UP), KEY_EDGE_RELEASED);
    key[KEY_UP] = 0;
    EXPECT_EQ(key_edge(KEY_UP), KEY_EDGE_RELEASED);
    EXPECT_EQ(key_edge(KEY_UP), KEY_EDGE_NONE);
}

TEST(KeyEdge, HeldKeyIsReportedOnceAfterRelease)
{
    key[KEY_DOWN] = 1;
    for (int frame = 0; frame < 50; frame++)
        ASSERT_NE(key_edge(KEY_DOWN), KEY_EDGE_RELEASED) << "frame " << frame;
    key[KEY_DOWN] = 0;
    EXPECT_EQ(key_edge(KEY_DOWN), KEY_EDGE_RELEASED);
    for (int frame = 0; frame < 5; frame++)
        EXPECT_EQ(key_edge(KEY_DOWN), KEY_EDGE_NONE);
}

TEST(KeyEdge, StrokeBetweenTwoQueriesIsNotSeen)
{
    EXPECT_EQ(key_edge(KEY_1), KEY_EDGE_NONE);
    key[KEY_1] = 1;
    key[KEY_1] = 0;
    EXPECT_EQ(key_edge(KEY_1), KEY_EDGE_NONE);
}

TEST(KeyEdge, FlagOfAKeyNotAskedStaysUntilItIsAsked)
{
    key[KEY_T] = 1;
    key_edge(KEY_T);
    key[KEY_T] = 0;
    for (int frame = 0; frame < 10; frame++)
        key_edge(KEY_Q);
    EXPECT_EQ(key_edge(KEY_T), KEY_EDGE_RELEASED);
}

TEST(KeyEdge, EveryScancodeHasItsOwnFlag)
{
    for (int scancode = 1; scancode < KEY_MAX; scancode++) {
        key[scancode] = 1;
        key_edge(scancode);
    }
    for (int scancode = 1; scancode < KEY_MAX; scancode++) {
        key[scancode] = 0;
        EXPECT_EQ(key_edge(scancode), KEY_EDGE_RELEASED) << "scancode " << scancode;
    }
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    return RUN_ALL_TESTS();
}
