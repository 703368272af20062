// x_harness.h: drives the real program in an X server: starts it, finds its window, sends real
// key and mouse events through XTEST, follows the server's record of the program's connection
// (RECORD) to know when it has taken a key, reads the window's pixels and waits, always with a
// bound.
#ifndef TARVOLIN_X_HARNESS_H
#define TARVOLIN_X_HARNESS_H

#include "data_files.h"
#include "process_status.h"

#include <X11/keysym.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb &o) const { return !(*this == o); }
};
std::string describe(const Rgb &c);

// How a 24-bit X server shows a palette index of the default palette.
Rgb shown_colour(int palette_index);

struct Program {
    pid_t pid;
    std::string out_file; // the program's stdout
    std::string err_file; // the program's stderr
};

// Starts `command` (the program and its arguments) in `dir` with `env` laid over the harness's
// own environment ("NAME=" unsets).
Program start_program(const std::vector<std::string> &command, const std::string &dir,
                      const std::vector<std::string> &env = {});
// The exit status, or -1 when the program has not ended within `timeout_ms` (it is then
// killed); -2 when it ended by a signal.
int wait_for_exit(Program &program, int timeout_ms);
// SIGKILL for the program and every process it started, as a crash or the system ends them.
void kill_program(Program &program);
// Ends the program if it still runs, as a session's end does (SIGTERM), killing it where it has
// not ended within END_MS; then removes the files of its stdout and stderr. The processes it
// started are killed first.
enum { END_MS = 2000 };
void end_program(Program &program);
std::string read_file(const std::string &path);

struct _XDisplay;

// What the X server records of the program's connection: the key events that it processed,
// and after the last of them the program's round trips and frames (x_harness.cpp).
struct ServerWatch;

struct ProgramWindow {
    _XDisplay *display;
    unsigned long window; // the X window, 0 when none was found
    int width, height;
    // Null where the server keeps no record of the program (a window that the harness did not
    // find as the program's, or a server without the RECORD extension).
    std::shared_ptr<ServerWatch> watch = nullptr;
};

_XDisplay *open_display();
void close_display(_XDisplay *display);
// The windows that the harness looks for. The program's on a bare X server is the top-level
// window that is no message box, whatever its size; under Wine the 640 x 480 one beside Wine's
// own 1 x 1 windows; under a window manager, which puts it into a frame of its own, the managed
// (WM_STATE) 640 x 480 one inside. A message box is xmessage's top-level window.
enum WindowSought { PROGRAM_WINDOW, WINE_PROGRAM_WINDOW, MANAGED_PROGRAM_WINDOW, MESSAGE_BOX };
// The viewable window `sought`, waited for within `timeout_ms`; 0 when none came.
unsigned long wait_for_window(_XDisplay *display, WindowSought sought, int timeout_ms);
// Finds the program's window on a bare server within `timeout_ms`, moves the pointer into it (the
// keyboard focus follows the pointer without a window manager) and starts the server's record
// of the program; window 0 when there is none.
ProgramWindow find_program_window(_XDisplay *display, int timeout_ms);
// The server's record of the client that owns `window`; null where the server keeps none.
std::shared_ptr<ServerWatch> watch_program(_XDisplay *display, unsigned long window);
// Waits until no program window is left on the display, as after an earlier run: the server
// takes a window away only some time after its client has ended.
bool wait_for_no_window(_XDisplay *display, int timeout_ms);
// Waits until no System V segment that the process `creator` made is left: the server lets go of
// a gone client's only some time after its end. False where one is left after `timeout_ms`.
bool wait_for_no_shared_segments(pid_t creator, int timeout_ms);

struct Shot {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[y * width + x]; }
};
Shot take_shot(const ProgramWindow &screen);
void save_shot(const Shot &shot, const std::string &png_path);

// The menu as the program draws it: which item shows its selected colour while the other three
// are grey; -1 when the shot does not show the menu so.
int highlighted_item(const Shot &shot);
// The y of each menu item's top and its colour when selected, in the 640 x 480 window.
struct MenuItemPlace {
    int y;
    Rgb selected;
};
extern const MenuItemPlace MENU_PLACES[4];

// Polls screenshots until `test` holds for one, or `timeout_ms` passes; answers the last shot.
template <typename Test>
bool wait_for_shot(const ProgramWindow &screen, int timeout_ms, Test test, Shot *last = nullptr);

// How long the harness waits for the program's answer to one step. The slowest step that the
// program allows itself is loading a data file: the trial's child may take TRIAL_WALL_SECONDS of
// the clock, and the check and the program's own load read the same bytes as the child does,
// so they take no longer than that again. On a loaded machine, under emulation or with the
// sanitizers every step is slower, and this bound holds for them as for the fast machine; a
// step that succeeds ends its wait as soon as it shows.
enum { STEP_MS = 2 * TRIAL_WALL_SECONDS * 1000 };
// How long a stroke holds its key at least, as a user's short tap does.
enum { KEY_HOLD_MS = 100 };
// After a step that changes nothing visible, the frames that the program gets to show that.
enum { NO_CHANGE_MS = 200 };

// A key stroke as a user makes it: down for at least `hold_ms`, then up, then `settle_ms` to
// settle. The library's input thread takes key events from the server in passes, under the
// lock that the program's frames hold while they present; on a loaded machine a pass can come
// hundreds of milliseconds late and take a press and its release at once, and then the program
// never sees the key down. So where the window has a watch, the key stays down until the
// server's record shows the program take it (a round trip of the program after the event, then
// two frames presented, the second of which began after the pass), and the same after the
// release, within STEP_MS each; elsewhere the stroke is timed alone.
void stroke(const ProgramWindow &screen, unsigned long keysym, int hold_ms = KEY_HOLD_MS,
            int settle_ms = 100);
// A stroke, then a bounded wait until a shot shows its outcome; false when none did.
template <typename Test>
bool stroke_until(const ProgramWindow &screen, unsigned long keysym, int timeout_ms, Test test,
                  Shot *last = nullptr);
// Holds the key down until a shot shows its outcome (for keys the program reads as levels, whose
// outcome shows while they are down), at least KEY_HOLD_MS, then lets it go; false when the
// outcome did not come within `timeout_ms`.
template <typename Test>
bool hold_until(const ProgramWindow &screen, unsigned long keysym, int timeout_ms, Test test,
                Shot *last = nullptr);
// A stroke in the menu: Up and Down, which act on their release, held KEY_HOLD_MS, any other
// key held until its outcome shows; then the bounded wait for `test`.
template <typename Test>
bool menu_stroke_until(const ProgramWindow &screen, unsigned long keysym, int timeout_ms, Test test,
                       Shot *last = nullptr);
// The key's X name, such as "Return", for the messages of a failed step.
std::string key_name(unsigned long keysym);
// The event alone, without waiting for the program: for keys whose outcome the caller waits for.
void key_down(const ProgramWindow &screen, unsigned long keysym);
void key_up(const ProgramWindow &screen, unsigned long keysym);
void button_down(const ProgramWindow &screen, int button);
void button_up(const ProgramWindow &screen, int button);
void click(const ProgramWindow &screen, int button);
void move_pointer(const ProgramWindow &screen, int x, int y);
void sleep_ms(int ms);
long now_ms();

// The message boxes that the program has open: the process ids and texts of its xmessage
// children, as read from /proc.
struct MessageBox {
    pid_t pid;
    std::vector<std::string> args;
};
std::vector<MessageBox> message_boxes(pid_t parent);
// Waits for one box, answers it; pid 0 when none came within `timeout_ms`.
MessageBox wait_for_message_box(pid_t parent, int timeout_ms);
// Presses the box's default button with Return, the pointer on the box, and waits until the
// box has ended; the pointer then goes back into the program's window.
bool dismiss_message_box(const ProgramWindow &screen, pid_t parent, const MessageBox &box,
                         int timeout_ms);

template <typename Test>
bool wait_for_shot(const ProgramWindow &screen, int timeout_ms, Test test, Shot *last)
{
    const long end = now_ms() + timeout_ms;
    for (;;) {
        Shot shot = take_shot(screen);
        const bool ok = test(shot);
        if (last)
            *last = std::move(shot);
        if (ok)
            return true;
        if (now_ms() > end)
            return false;
        sleep_ms(20);
    }
}

template <typename Test>
bool stroke_until(const ProgramWindow &screen, unsigned long keysym, int timeout_ms, Test test,
                  Shot *last)
{
    stroke(screen, keysym, KEY_HOLD_MS, 0);
    return wait_for_shot(screen, timeout_ms, test, last);
}

template <typename Test>
bool menu_stroke_until(const ProgramWindow &screen, unsigned long keysym, int timeout_ms, Test test,
                       Shot *last)
{
    if (keysym == XK_Up || keysym == XK_Down)
        stroke(screen, keysym, KEY_HOLD_MS, 0);
    else
        hold_until(screen, keysym, timeout_ms, test, last);
    return wait_for_shot(screen, timeout_ms, test, last);
}

template <typename Test>
bool hold_until(const ProgramWindow &screen, unsigned long keysym, int timeout_ms, Test test,
                Shot *last)
{
    const long down_at = now_ms();
    key_down(screen, keysym);
    const bool shown = wait_for_shot(screen, timeout_ms, test, last);
    const long held = now_ms() - down_at;
    if (held < KEY_HOLD_MS)
        sleep_ms(static_cast<int>(KEY_HOLD_MS - held));
    key_up(screen, keysym);
    return shown;
}

#endif
