// frame_fixture.cpp: starts the program's own start-up under the test's X server, then takes
// the input drivers away again, and compares drawn texts against reference drawings.
#include "frame_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#ifdef ALLEGRO_WINDOWS
#include <winalleg.h>
#else
#include <unistd.h>
#endif

void release_all_input()
{
    for (int scancode = 0; scancode < KEY_MAX; scancode++)
        key[scancode] = 0;
    mouse_b = 0;
}

#ifdef ALLEGRO_WINDOWS
// Windows shows a modal box that would stop the test; the system driver's message hook records
// the texts instead.
static std::vector<std::string> messages_shown;

static void record_message(const char *text) { messages_shown.push_back(text); }

std::vector<std::string> take_messages()
{
    std::vector<std::string> messages;
    messages.swap(messages_shown);
    return messages;
}

static void catch_messages() { system_driver->message = record_message; }
static void stop_catching_messages() {}

bool retrace_wait_blocks()
{
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return !(ntdll && GetProcAddress(ntdll, "wine_get_version"));
}
#else
bool retrace_wait_blocks() { return true; }

// The stand-in xmessage writes each text to this log.
static std::string message_log;

std::vector<std::string> take_messages()
{
    std::vector<std::string> messages;
    std::ifstream log(message_log);
    for (std::string text; std::getline(log, text, '\0');) {
        // The library ends the box text with a newline of its own.
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        messages.push_back(text);
    }
    std::remove(message_log.c_str());
    return messages;
}

static void catch_messages()
{
    // A death test runs this program again as its child, with the parent's environment: the
    // child writes into the parent's log, where the parent reads what the child showed.
    if (const char *inherited = std::getenv("XMESSAGE_LOG")) {
        message_log = inherited;
        return;
    }
    char log_name[] = "/tmp/tarvolin-messages-XXXXXX";
    close(mkstemp(log_name));
    message_log = log_name;
    setenv("XMESSAGE_LOG", log_name, 1);
    take_messages();
}

static void stop_catching_messages() { std::remove(message_log.c_str()); }
#endif

::testing::AssertionResult text_at(int x, int y, FONT *f, int colour, const char *text, int margin)
{
    const int w = text_length(f, text) + margin;
    const int h = text_height(f);
    BITMAP *expected = create_bitmap(w, h);
    clear_to_color(expected, BACKGROUND_COLOUR);
    textout_ex(expected, f, text, 0, 0, colour, -1);
    int wrong = 0, first_x = 0, first_y = 0;
    for (int dy = 0; dy < h; dy++) {
        for (int dx = 0; dx < w; dx++) {
            if (getpixel(buffer, x + dx, y + dy) != getpixel(expected, dx, dy) && !wrong++) {
                first_x = x + dx;
                first_y = y + dy;
            }
        }
    }
    destroy_bitmap(expected);
    if (!wrong)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "\"" << text << "\" at " << x << "," << y << ": " << wrong
           << " pixels differ, the first at " << first_x << "," << first_y << " (colour "
           << getpixel(buffer, first_x, first_y) << ")";
}

::testing::AssertionResult centred_text_at(int x, int y, FONT *f, int colour, const char *text)
{
    return text_at(x - text_length(f, text) / 2, y, f, colour, text, 0);
}

class FrameEnvironment : public ::testing::Environment {
  public:
    void SetUp() override
    {
        init_system(GFX_AUTODETECT_WINDOWED, 640, 480);
        catch_messages();
        remove_keyboard();
        remove_mouse();
        release_all_input();
        // Kept as the program keeps them: a test that ends the process from inside a frame
        // leaves them loaded, and the leak checker sees them still held at its exit.
        load_menu_fonts();
    }
    void TearDown() override
    {
        unload_menu_fonts();
        stop_catching_messages();
    }
};

// "Beenden" ends the process with status 0 from inside a frame; a run that ends so before all
// tests are done must not pass for a good one.
static bool all_tests_ran = false;

static void refuse_early_exit()
{
    if (!all_tests_ran) {
        // A fatal error shows its message before it ends the process: say which.
        const std::vector<std::string> shown = take_messages();
        std::fprintf(stderr, "the process ended in the middle of a test%s%s\n",
                     shown.empty() ? "" : "; the last message shown: ",
                     shown.empty() ? "" : shown.back().c_str());
        _exit(1);
    }
}

int main(int argc, char **argv)
{
    run_trial_if_asked(argc, argv);
    bool death_test_child = false;
    for (int i = 1; i < argc; i++)
        death_test_child = death_test_child || std::strstr(argv[i], "internal_run_death_test");
    if (!death_test_child)
        std::atexit(refuse_early_exit);
    testing::InitGoogleTest(&argc, argv);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::AddGlobalTestEnvironment(new FrameEnvironment);
    const int status = RUN_ALL_TESTS();
    all_tests_ran = true;
    return status;
}
