// key_edge.cpp: one report per key stroke, on the release.
#include "app.h"

// One flag per scancode, shared by every screen and never cleared after the first call:
// a key seen down on one screen and released on the next is reported there.
static int key_was_down[KEY_MAX];
static bool first_call = true;

int key_edge(int scancode)
{
    // The table starts zeroed already; the first call clears it all the same, so that the state
    // that a query starts from is set by the query itself.
    if (first_call) {
        first_call = false;
        for (int &flag : key_was_down)
            flag = 0;
    }
    if (key[scancode]) {
        if (key_was_down[scancode])
            return KEY_EDGE_NONE;
        key_was_down[scancode] = 1;
        return KEY_EDGE_DOWN;
    }
    if (key_was_down[scancode]) {
        key_was_down[scancode] = 0;
        return KEY_EDGE_RELEASED;
    }
    return KEY_EDGE_NONE;
}
