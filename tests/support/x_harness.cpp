// x_harness.cpp: processes, windows, XTEST input, screenshots and message boxes for the tests
// of the real program.
#include "x_harness.h"

#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <X11/extensions/shmproto.h>
#include <allegro.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

enum { SETTLE_MS = 100 };

std::string describe(const Rgb &c)
{
    char text[32];
    std::snprintf(text, sizeof text, "(%d, %d, %d)", c.r, c.g, c.b);
    return text;
}

static int eight_bits(int six_bits) { return (six_bits << 2) | (six_bits >> 4); }

Rgb shown_colour(int palette_index)
{
    const RGB &c = default_palette[palette_index];
    return {eight_bits(c.r), eight_bits(c.g), eight_bits(c.b)};
}

long now_ms()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

void sleep_ms(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

Program start_program(const std::vector<std::string> &command, const std::string &dir,
                      const std::vector<std::string> &env)
{
    char out_name[] = "/tmp/tarvolin-out-XXXXXX";
    char err_name[] = "/tmp/tarvolin-err-XXXXXX";
    const int out = mkstemp(out_name);
    const int err = mkstemp(err_name);
    Program program = {-1, out_name, err_name};
    program.pid = fork();
    if (program.pid == 0) {
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        const int null_in = open("/dev/null", O_RDONLY);
        dup2(null_in, STDIN_FILENO);
        for (const std::string &setting : env) {
            const size_t eq = setting.find('=');
            const std::string name = setting.substr(0, eq);
            const std::string value = setting.substr(eq + 1);
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        std::vector<char *> argv;
        for (const std::string &arg : command)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out);
    close(err);
    return program;
}

int wait_for_exit(Program &program, int timeout_ms)
{
    const long end = now_ms() + timeout_ms;
    while (program.pid > 0) {
        int status;
        if (waitpid(program.pid, &status, WNOHANG) == program.pid) {
            program.pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        }
        if (now_ms() > end) {
            kill_program(program);
            return -1;
        }
        sleep_ms(10);
    }
    return -1;
}

static std::vector<pid_t> descendants(pid_t parent);

void kill_program(Program &program)
{
    if (program.pid <= 0)
        return;
    for (pid_t child : descendants(program.pid))
        kill(child, SIGKILL);
    kill(program.pid, SIGKILL);
    waitpid(program.pid, nullptr, 0);
    program.pid = -1;
}

void end_program(Program &program)
{
    if (program.pid > 0) {
        for (pid_t child : descendants(program.pid))
            kill(child, SIGKILL);
        kill(program.pid, SIGTERM);
        const long end = now_ms() + END_MS;
        pid_t ended;
        while ((ended = waitpid(program.pid, nullptr, WNOHANG)) == 0 && now_ms() < end)
            sleep_ms(1);
        if (ended == program.pid)
            program.pid = -1;
    }
    kill_program(program);
    std::remove(program.out_file.c_str());
    std::remove(program.err_file.c_str());
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A window that goes away while it is looked at (the program ended) makes a request fail; the
// harness then sees an empty shot instead of Xlib ending the test process.
static int ignore_error(Display *, XErrorEvent *) { return 0; }

Display *open_display()
{
    XSetErrorHandler(ignore_error);
    return XOpenDisplay(nullptr);
}

void close_display(Display *display) { XCloseDisplay(display); }

// Whether `window` is of the kind `sought`: viewable, a message box or none; 640 x 480 for the
// program under Wine or a window manager, and under the latter managed.
static bool is_window_sought(Display *display, Window window, WindowSought sought)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    if ((sought == WINE_PROGRAM_WINDOW || sought == MANAGED_PROGRAM_WINDOW) &&
        (attributes.width != 640 || attributes.height != 480))
        return false;
    if (sought == MANAGED_PROGRAM_WINDOW) {
        const Atom wm_state = XInternAtom(display, "WM_STATE", False);
        Atom type = None;
        int format;
        unsigned long items, left;
        unsigned char *data = nullptr;
        XGetWindowProperty(display, window, wm_state, 0, 2, False, AnyPropertyType, &type, &format,
                           &items, &left, &data);
        if (data)
            XFree(data);
        if (type == None)
            return false;
    }
    char *name = nullptr;
    XFetchName(display, window, &name);
    const bool is_box = name && std::strcmp(name, "xmessage") == 0;
    if (name)
        XFree(name);
    return is_box == (sought == MESSAGE_BOX);
}

// The first window `sought` among the children of `parent`; for the managed program also below
// them, inside the frames that the window manager puts around its clients.
static Window find_window(Display *display, Window parent, WindowSought sought)
{
    Window root, up, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; i++) {
        if (is_window_sought(display, children[i], sought))
            found = children[i];
        else if (sought == MANAGED_PROGRAM_WINDOW)
            found = find_window(display, children[i], sought);
    }
    if (children)
        XFree(children);
    return found;
}

unsigned long wait_for_window(Display *display, WindowSought sought, int timeout_ms)
{
    const long end = now_ms() + timeout_ms;
    for (;;) {
        if (const Window window = find_window(display, DefaultRootWindow(display), sought))
            return window;
        if (now_ms() > end)
            return 0;
        sleep_ms(20);
    }
}

static ProgramWindow with_size(Display *display, Window window)
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    return {display, window, attributes.width, attributes.height};
}

// The library's input thread takes key events from the server only while it holds the display
// lock, which the menu's unpaced redrawing holds nearly all the time. On a loaded machine the
// woken thread then waits so long for a core that the main thread has taken the lock again, a
// press and its release reach the program in one pass, and the program never sees the key down.
// At a real-time priority the program's other threads, which sleep between their passes, take
// the lock as soon as it is free, as on a desktop that is not overloaded. Without the right to
// do so (not root) the threads stay as they are.
static void raise_input_threads(Display *display, Window window)
{
    XResClientIdSpec spec = {window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue *ids = nullptr;
    if (XResQueryClientIds(display, 1, &spec, &count, &ids) != Success)
        return;
    for (long i = 0; i < count; i++) {
        const pid_t pid = XResGetClientPid(&ids[i]);
        const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
        DIR *dir = pid > 0 ? opendir(tasks.c_str()) : nullptr;
        if (!dir)
            continue;
        const sched_param priority = {1};
        while (const dirent *entry = readdir(dir)) {
            const pid_t tid = static_cast<pid_t>(std::atol(entry->d_name));
            if (tid > 0 && tid != pid)
                sched_setscheduler(tid, SCHED_FIFO, &priority);
        }
        closedir(dir);
    }
    XResClientIdsDestroy(count, ids);
}

// Every key event that the harness has sent, to whichever window: the tests' X server has no
// other source of key events.
static long keys_sent = 0;

struct ServerWatch {
    Display *control, *data; // the record arrives on a connection of its own
    XRecordContext context;
    long keys_recorded;       // key events that the server has processed since the watch began
    long round_trips, frames; // of the program since the last of them; frames after a round trip
    bool program_gone;
};

static void on_record(XPointer closure, XRecordInterceptData *d)
{
    ServerWatch *watch = reinterpret_cast<ServerWatch *>(closure);
    if (d->category == XRecordFromServer) {
        const int type = d->data[0] & 0x7f;
        if (type == KeyPress || type == KeyRelease) {
            watch->keys_recorded++;
            watch->round_trips = watch->frames = 0;
        }
    } else if (d->category == XRecordFromClient) {
        // The program's input pass begins with a round trip (XSync sends GetInputFocus) and
        // takes every event that came before the reply; the rest of what is recorded is frames.
        if (d->data[0] == X_GetInputFocus)
            watch->round_trips++;
        else if (watch->round_trips > 0)
            watch->frames++;
    } else if (d->category == XRecordClientDied) {
        watch->program_gone = true;
    }
    XRecordFreeData(d);
}

static void end_watch(ServerWatch *watch)
{
    XRecordDisableContext(watch->control, watch->context);
    XRecordFreeContext(watch->control, watch->context);
    XSync(watch->control, False);
    XCloseDisplay(watch->data);
    XCloseDisplay(watch->control);
    delete watch;
}

// Key events as the server processes them, and of the client its round trips and frames (core
// and shared-memory images).
std::shared_ptr<ServerWatch> watch_program(Display *display, Window window)
{
    int record, shm, event, error;
    if (!XQueryExtension(display, "RECORD", &record, &event, &error))
        return nullptr;
    const bool has_shm = XQueryExtension(display, "MIT-SHM", &shm, &event, &error);
    Display *control = XOpenDisplay(DisplayString(display));
    Display *data = control ? XOpenDisplay(DisplayString(display)) : nullptr;
    if (!data) {
        if (control)
            XCloseDisplay(control);
        return nullptr;
    }
    XRecordRange *ranges[3];
    int count = 0;
    for (int i = 0; i < 3; i++)
        ranges[i] = XRecordAllocRange();
    ranges[count]->device_events = {KeyPress, KeyRelease};
    // Once the program has gone the record holds nothing more, not even key events.
    ranges[count]->client_died = True;
    ranges[count++]->core_requests = {X_GetInputFocus, X_GetInputFocus};
    ranges[count++]->core_requests = {X_PutImage, X_PutImage};
    if (has_shm) {
        ranges[count]->ext_requests.ext_major = {static_cast<unsigned char>(shm),
                                                 static_cast<unsigned char>(shm)};
        ranges[count++]->ext_requests.ext_minor = {X_ShmPutImage, X_ShmPutImage};
    }
    XRecordClientSpec client = window;
    const XRecordContext context = XRecordCreateContext(control, 0, &client, 1, ranges, count);
    for (XRecordRange *range : ranges)
        XFree(range);
    XSync(control, False);
    ServerWatch *watch = new ServerWatch{control, data, context, keys_sent, 0, 0, false};
    if (!context ||
        !XRecordEnableContextAsync(data, context, on_record, reinterpret_cast<XPointer>(watch))) {
        if (context)
            XRecordFreeContext(control, context);
        XCloseDisplay(data);
        XCloseDisplay(control);
        delete watch;
        return nullptr;
    }
    return std::shared_ptr<ServerWatch>(watch, end_watch);
}

// Waits until the server's record shows that the program has taken the last key event sent:
// the event, then a round trip of the program, whose input pass takes every event before its
// reply, then two frames presented. Frames hold the lock that the pass takes, so the second of
// them was drawn after the pass and saw the key as it now is. The calculator's retrace wait
// makes round trips of its own, and there the stroke's least hold spans several passes.
static void wait_until_taken(const ProgramWindow &screen, int timeout_ms)
{
    ServerWatch *watch = screen.watch.get();
    const long end = now_ms() + timeout_ms;
    while (watch && now_ms() <= end) {
        XRecordProcessReplies(watch->data);
        if (watch->program_gone || (watch->keys_recorded >= keys_sent && watch->frames >= 2))
            return;
        sleep_ms(1);
    }
}

ProgramWindow find_program_window(Display *display, int timeout_ms)
{
    const Window window = wait_for_window(display, PROGRAM_WINDOW, timeout_ms);
    if (!window)
        return {display, 0, 0, 0};
    ProgramWindow screen = with_size(display, window);
    screen.watch = watch_program(display, window);
    raise_input_threads(display, window);
    move_pointer(screen, screen.width - 40, screen.height - 20);
    return screen;
}

bool wait_for_no_window(Display *display, int timeout_ms)
{
    const long end = now_ms() + timeout_ms;
    while (find_window(display, DefaultRootWindow(display), PROGRAM_WINDOW)) {
        if (now_ms() > end)
            return false;
        sleep_ms(20);
    }
    return true;
}

bool wait_for_no_shared_segments(pid_t creator, int timeout_ms)
{
    const long end = now_ms() + timeout_ms;
    while (shared_segments_made_by(creator) > 0) {
        if (now_ms() > end)
            return false;
        sleep_ms(10);
    }
    return true;
}

Shot take_shot(const ProgramWindow &screen)
{
    Shot shot;
    XImage *image = XGetImage(screen.display, screen.window, 0, 0, screen.width, screen.height,
                              AllPlanes, ZPixmap);
    if (!image)
        return shot;
    shot.width = screen.width;
    shot.height = screen.height;
    shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
    // The usual 24-bit visual keeps a pixel in 32 bits, blue in the low byte: read it directly,
    // which is many times faster than a call per pixel when shots are polled.
    const bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                       image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                       image->blue_mask == 0xff;
    for (int y = 0; y < shot.height && plain; y++) {
        const unsigned char *row =
            reinterpret_cast<const unsigned char *>(image->data) + y * image->bytes_per_line;
        for (int x = 0; x < shot.width; x++)
            shot.pixels[y * shot.width + x] = {row[4 * x + 2], row[4 * x + 1], row[4 * x]};
    }
    for (int y = 0; y < shot.height && !plain; y++) {
        for (int x = 0; x < shot.width; x++) {
            const unsigned long p = XGetPixel(image, x, y);
            shot.pixels[y * shot.width + x] = {static_cast<int>((p >> 16) & 255),
                                               static_cast<int>((p >> 8) & 255),
                                               static_cast<int>(p & 255)};
        }
    }
    XDestroyImage(image);
    return shot;
}

const MenuItemPlace MENU_PLACES[4] = {{140, shown_colour(42)},
                                      {190, shown_colour(42)},
                                      {290, shown_colour(2)},
                                      {340, shown_colour(40)}};
enum { ITEM_BAND = 40 };

static bool band_has(const Shot &shot, int y, Rgb colour)
{
    for (int row = y; row < y + ITEM_BAND && row < shot.height; row++)
        for (int x = 0; x < shot.width; x++)
            if (shot.at(x, row) == colour)
                return true;
    return false;
}

int highlighted_item(const Shot &shot)
{
    const Rgb background = shown_colour(11), grey = shown_colour(25);
    if (shot.pixels.empty() || shot.at(2, 2) != background)
        return -1;
    int highlighted = -1;
    for (int i = 0; i < 4; i++) {
        const bool selected = band_has(shot, MENU_PLACES[i].y, MENU_PLACES[i].selected);
        if (selected == band_has(shot, MENU_PLACES[i].y, grey))
            return -1;
        if (selected) {
            if (highlighted >= 0)
                return -1;
            highlighted = i;
        }
    }
    return highlighted;
}

void save_shot(const Shot &shot, const std::string &png_path)
{
    if (shot.pixels.empty())
        return;
    const std::string ppm_path = png_path + ".ppm";
    std::FILE *file = std::fopen(ppm_path.c_str(), "wb");
    if (!file)
        return;
    std::fprintf(file, "P6\n%d %d\n255\n", shot.width, shot.height);
    for (const Rgb &c : shot.pixels) {
        const unsigned char bytes[3] = {static_cast<unsigned char>(c.r),
                                        static_cast<unsigned char>(c.g),
                                        static_cast<unsigned char>(c.b)};
        std::fwrite(bytes, 1, 3, file);
    }
    std::fclose(file);
    const std::string command = "convert '" + ppm_path + "' '" + png_path + "'";
    if (std::system(command.c_str()) == 0)
        std::remove(ppm_path.c_str());
}

void move_pointer(const ProgramWindow &screen, int x, int y)
{
    int root_x, root_y;
    Window child;
    XTranslateCoordinates(screen.display, screen.window, DefaultRootWindow(screen.display), x, y,
                          &root_x, &root_y, &child);
    XTestFakeMotionEvent(screen.display, -1, root_x, root_y, CurrentTime);
    XSync(screen.display, False);
}

static void send_key(const ProgramWindow &screen, unsigned long keysym, bool down)
{
    const KeyCode code = XKeysymToKeycode(screen.display, keysym);
    XTestFakeKeyEvent(screen.display, code, down ? True : False, CurrentTime);
    XSync(screen.display, False);
    keys_sent++;
}

std::string key_name(unsigned long keysym)
{
    const char *name = XKeysymToString(keysym);
    return name ? name : std::to_string(keysym);
}

void key_down(const ProgramWindow &screen, unsigned long keysym) { send_key(screen, keysym, true); }
void key_up(const ProgramWindow &screen, unsigned long keysym) { send_key(screen, keysym, false); }

void stroke(const ProgramWindow &screen, unsigned long keysym, int hold_ms, int settle_ms)
{
    const long down_at = now_ms();
    key_down(screen, keysym);
    wait_until_taken(screen, STEP_MS);
    const long held = now_ms() - down_at;
    if (held < hold_ms)
        sleep_ms(static_cast<int>(hold_ms - held));
    key_up(screen, keysym);
    wait_until_taken(screen, STEP_MS);
    sleep_ms(settle_ms);
}

static void send_button(const ProgramWindow &screen, int button, bool down)
{
    XTestFakeButtonEvent(screen.display, button, down ? True : False, CurrentTime);
    XSync(screen.display, False);
}

void button_down(const ProgramWindow &screen, int button) { send_button(screen, button, true); }
void button_up(const ProgramWindow &screen, int button) { send_button(screen, button, false); }

void click(const ProgramWindow &screen, int button)
{
    button_down(screen, button);
    sleep_ms(KEY_HOLD_MS);
    button_up(screen, button);
    sleep_ms(SETTLE_MS);
}

static pid_t parent_of(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t close_paren = text.rfind(')');
    if (close_paren == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close_paren + 2));
    std::string state;
    pid_t ppid = 0;
    fields >> state >> ppid;
    return ppid;
}

static std::vector<pid_t> descendants(pid_t parent)
{
    std::vector<pid_t> all;
    DIR *proc = opendir("/proc");
    if (!proc)
        return all;
    std::vector<std::pair<pid_t, pid_t>> links;
    while (dirent *entry = readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid > 0)
            links.push_back({pid, parent_of(pid)});
    }
    closedir(proc);
    std::vector<pid_t> frontier = {parent};
    while (!frontier.empty()) {
        const pid_t p = frontier.back();
        frontier.pop_back();
        for (const auto &link : links) {
            if (link.second == p) {
                all.push_back(link.first);
                frontier.push_back(link.first);
            }
        }
    }
    return all;
}

static bool ends_with(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<MessageBox> message_boxes(pid_t parent)
{
    std::vector<MessageBox> boxes;
    for (pid_t pid : descendants(parent)) {
        // The process's own name, not its first argument: a program run by an emulator (qemu-user
        // through binfmt_misc) has the emulator's path and its options first.
        const std::string proc = "/proc/" + std::to_string(pid);
        if (read_file(proc + "/comm") != "xmessage\n")
            continue;
        const std::string cmdline = read_file(proc + "/cmdline");
        std::vector<std::string> args;
        for (size_t start = 0; start < cmdline.size();) {
            const size_t end = cmdline.find('\0', start);
            args.push_back(cmdline.substr(start, end - start));
            start = end == std::string::npos ? cmdline.size() : end + 1;
        }
        // The arguments from the one that names xmessage on.
        size_t first = 0;
        while (first < args.size() && !ends_with(args[first], "xmessage"))
            first++;
        if (first < args.size())
            boxes.push_back({pid, {args.begin() + first, args.end()}});
    }
    return boxes;
}

MessageBox wait_for_message_box(pid_t parent, int timeout_ms)
{
    const long end = now_ms() + timeout_ms;
    do {
        const std::vector<MessageBox> boxes = message_boxes(parent);
        if (!boxes.empty())
            return boxes.front();
        sleep_ms(20);
    } while (now_ms() <= end);
    return {0, {}};
}

bool dismiss_message_box(const ProgramWindow &screen, pid_t parent, const MessageBox &shown,
                         int timeout_ms)
{
    const long end = now_ms() + timeout_ms;
    const Window window = wait_for_window(screen.display, MESSAGE_BOX, timeout_ms);
    if (!window)
        return false;
    const ProgramWindow box = with_size(screen.display, window);
    move_pointer(box, box.width / 2, box.height / 2);
    sleep_ms(50);
    stroke(box, XK_Return);
    move_pointer(screen, screen.width - 40, screen.height - 20);
    for (;;) {
        bool open = false;
        for (const MessageBox &other : message_boxes(parent))
            open = open || other.pid == shown.pid;
        if (!open)
            return true;
        if (now_ms() > end)
            return false;
        sleep_ms(20);
    }
}
