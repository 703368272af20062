// platform_browser.cpp: what the browser's program (emscripten, Allegro's browser layer) differs
// in: the page is its window, with its own title and icon; a message while the library is not
// running goes to the page's box as allegro_message's do, and the program waits for it; what
// the screen shows, its controls and what changed go to the page, which keeps them for a screen
// reader.
#include "app.h"

#include <emscripten.h>

#include <algorithm>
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

// The screens tell their controls at every frame too; the page rebuilds them only when they
// changed.
void tell_controls(int kind, const char *texts, const int *values, int selected)
{
    static std::string told;
    std::string now = std::to_string(kind) + ' ' + std::to_string(selected) + '\n' + texts;
    const int count = static_cast<int>(std::count(now.begin(), now.end(), '\n'));
    for (int i = 0; values && i < count; i++)
        now += ' ' + std::to_string(values[i]);
    if (told == now)
        return;
    told = now;
    EM_ASM(
        {
            var texts = UTF8ToString($1).split('\n');
            var values = $2 ? Array.from(HEAP32.subarray($2 >> 2, ($2 >> 2) + texts.length)) : null;
            if (Module.tarvolinControls)
                Module.tarvolinControls($0, texts, values, $3);
        },
        kind, texts, values, selected);
}

void tell_change(const char *text)
{
    EM_ASM(
        {
            if (Module.tarvolinChange)
                Module.tarvolinChange(UTF8ToString($0));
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
