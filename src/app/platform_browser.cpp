// platform_browser.cpp: what the browser's program (emscripten, Allegro's browser layer) differs
// in: the page is its window, with its own title and icon; a message while the library is not
// running goes to the page's box as allegro_message's do, and the program waits for it; what
// the screen shows, as text, goes to the page's live region.
#include "app.h"

#include <emscripten.h>

#include <string>

const char NO_DISPLAY_MESSAGE[] = "Tarvolin konnte im Browser nicht gestartet werden";

void show_message_without_library(const char *message)
{
    EM_ASM(
        {
            if (Module.tarvolinShowMessage)
                Module.tarvolinShowMessage(UTF8ToString($0));
        },
        message);
    while (EM_ASM_INT({ return Module.tarvolinMessageOpen && Module.tarvolinMessageOpen(); }))
        emscripten_sleep(20);
}

// The screens tell their text at every frame; the page hears of it only when it changed.
void tell_screen_text(const char *text)
{
    static std::string told;
    if (told == text)
        return;
    told = text;
    EM_ASM(
        {
            if (Module.tarvolinScreenText)
                Module.tarvolinScreenText(UTF8ToString($0));
        },
        text);
}

void set_window_identity() {}

// The canvas's pixels are the page's, which go with it.
void remove_window_image_at_the_end() {}

// No signal ends a window program of Windows, nor the page.
void hold_ending_signals() {}
void take_signals_back_from_library() {}
void release_ending_signals() {}
