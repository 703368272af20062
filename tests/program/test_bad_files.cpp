// test_bad_files.cpp: the built program started on damaged, missing and odd data files and
// without a display. Each case ends with a clear message and status 1, or, for the help
// picture, with the help screen's fallback; none ends by a signal or hangs.
#include "crafted_files.h"
#include "emulation.h"
#include "file_bytes.h"
#include "safe_files.h"
#include "x_harness.h"

#include <X11/keysym.h>
#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <poll.h>
#include <random>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <atomic>
#include <thread>
#include <unistd.h>

namespace {

const std::string PROGRAM = TARVOLIN_EXE;
const std::string DATA_DIR = TARVOLIN_DATA_DIR;
const std::string STAND_IN = TARVOLIN_STAND_IN;

const std::string FONT_MESSAGE = "Die Schriftdatei fonts.dat fehlt oder ist unbrauchbar";
const std::string DISPLAY_MESSAGE =
    "Tarvolin braucht eine grafische Oberflaeche (X-Display), es konnte keine geoeffnet werden";
const Rgb BACKGROUND = shown_colour(11);
const Rgb HINT = shown_colour(2);
// "Zurueck ESC" in the 8 x 8 font at 300, 470.
const int HINT_LEFT = 300, HINT_RIGHT = 300 + 11 * 8, HINT_TOP = 470, HINT_BOTTOM = 478;

enum Outcome {
    FONT_REFUSED,  // message box naming the font file, status 1
    NO_DISPLAY,    // message on stderr, status 1
    HELP_FALLBACK, // help shows the cleared screen with its hint; the program goes on
    HELP_SHOWN,    // help shows the picture as `picture_colour` says
    // A damaged picture whose trial's child may refuse it or decode it: help shows the cleared
    // screen, or a picture within `picture_w` x `picture_h`, the sides that its header states.
    HELP_FALLBACK_OR_PICTURE,
    MENU_SHOWN, // the menu draws with both fonts and the program quits from it
    // A file whose trial's child may refuse it or decode it: the one outcome or the other, the
    // menu drawn only in what the parser proved.
    FONT_REFUSED_OR_MENU,
};

using Maker = std::function<void(const std::string &dir)>;

Maker cut(const char *file, long length)
{
    return [=](const std::string &dir) {
        std::vector<unsigned char> bytes = read_bytes(DATA_DIR + "/" + file);
        bytes.resize(length >= 0 ? length : bytes.size() + length);
        write_bytes(dir + "/" + file, bytes);
    };
}

Maker random_bytes(const char *file)
{
    return [=](const std::string &dir) {
        std::vector<unsigned char> bytes = read_bytes(DATA_DIR + "/" + file);
        std::mt19937 random(4711);
        for (unsigned char &b : bytes)
            b = random() % 256;
        write_bytes(dir + "/" + file, bytes);
    };
}

Maker copy_bytes(const Bytes &bytes, const char *file)
{
    return [=](const std::string &dir) {
        write_bytes(dir + "/" + file, bytes);
    };
}

Maker copy_of(const std::string &source, const char *file)
{
    return [=](const std::string &dir) {
        write_bytes(dir + "/" + file, read_bytes(source));
    };
}

Maker removed(const char *file)
{
    return [=](const std::string &dir) {
        std::remove((dir + "/" + file).c_str());
    };
}

// The built picture with `bytes` written over it at `at`.
Maker patched_picture(size_t at, std::vector<unsigned char> bytes)
{
    return [=](const std::string &dir) {
        std::vector<unsigned char> picture = read_bytes(DATA_DIR + "/hilf.bmp");
        std::copy(bytes.begin(), bytes.end(), picture.begin() + at);
        write_bytes(dir + "/hilf.bmp", picture);
    };
}

int pattern_index(int x, int y) { return 100 + (x * 7 + y * 13) % 150; }

Maker large_picture(int w, int h)
{
    return [=](const std::string &dir) {
        BITMAP *picture = create_bitmap_ex(8, w, h);
        for (int y = 0; y < picture->h; y++)
            for (int x = 0; x < picture->w; x++)
                putpixel(picture, x, y, pattern_index(x, y));
        save_bmp((dir + "/hilf.bmp").c_str(), picture, default_palette);
        destroy_bitmap(picture);
    };
}

// Four bands, each an exact colour of the default palette.
const int BANDS[] = {40, 2, 1, 14};
int band_index(int x, int) { return BANDS[x / 50 % 4]; }

Maker true_colour_picture(int w, int h)
{
    return [=](const std::string &dir) {
        BITMAP *picture = create_bitmap_ex(24, w, h);
        for (int y = 0; y < picture->h; y++)
            for (int x = 0; x < picture->w; x++) {
                const Rgb c = shown_colour(band_index(x, y));
                putpixel(picture, x, y, makecol24(c.r, c.g, c.b));
            }
        save_bmp((dir + "/hilf.bmp").c_str(), picture, nullptr);
        destroy_bitmap(picture);
    };
}

Maker directory_named(const char *file)
{
    return [=](const std::string &dir) {
        const std::string path = dir + "/" + file;
        std::remove(path.c_str());
        mkdir(path.c_str(), 0755);
    };
}

// What is no regular file, or one whose length its reads do not give.
Maker linked_to(const std::string &target, const char *file)
{
    return [=](const std::string &dir) {
        const std::string path = dir + "/" + file;
        std::remove(path.c_str());
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << target;
    };
}

Maker fifo_named(const char *file)
{
    return [=](const std::string &dir) {
        const std::string path = dir + "/" + file;
        std::remove(path.c_str());
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    };
}

Maker sparse_file(const char *file, off_t bytes)
{
    return [=](const std::string &dir) {
        ASSERT_EQ(truncate((dir + "/" + file).c_str(), bytes), 0);
    };
}

// A datafile packed whole by the library's own packer: `unpacked` is the datafile as it is
// without packing, its "slh." signature first.
Maker packed_whole(const Bytes &unpacked)
{
    return [=](const std::string &dir) {
        PACKFILE *f = pack_fopen((dir + "/fonts.dat").c_str(), F_WRITE_PACKED);
        ASSERT_NE(f, nullptr);
        pack_fwrite(unpacked.data() + 4, unpacked.size() - 4, f);
        pack_fclose(f);
    };
}

// The built font file with a DATA object of `bytes` after its two fonts.
Bytes built_fonts_then(const Bytes &bytes)
{
    Bytes file = read_bytes(DATA_DIR + "/fonts.dat");
    file[11] = 3;
    const Bytes object = cat({be(DAT_DATA, 4), be(bytes.size(), 4), be(bytes.size(), 4), bytes});
    file.insert(file.end(), object.begin(), object.end());
    return file;
}

// A datafile whose first object's chunk states `stated` as its packed and `unpacked` as its
// unpacked size (negative: packed), before `bytes` zero bytes of it.
Bytes stating_chunk(uint32_t stated, uint32_t unpacked, size_t bytes = 16)
{
    return cat({{'s', 'l', 'h', '.', 'A', 'L', 'L', '.'},
                be(2, 4),
                be(DAT_FONT, 4),
                be(stated, 4),
                be(unpacked, 4),
                Bytes(bytes, 0)});
}

// A 32-bit picture whose fourth byte, ignored as alpha, is FF, as an opaque picture has it.
Maker opaque_32_bit_picture(int w, int h)
{
    return [=](const std::string &dir) {
        const uint32_t offset = 14 + 40, pixels = 4 * w * h;
        Bytes bytes = cat({{'B', 'M'},
                           le(offset + pixels, 4),
                           le(0, 4),
                           le(offset, 4),
                           le(40, 4),
                           le(w, 4),
                           le(h, 4),
                           le(1, 2),
                           le(32, 2),
                           le(0, 4),
                           le(pixels, 4),
                           le(2835, 4),
                           le(2835, 4),
                           le(0, 4),
                           le(0, 4)});
        for (int y = h - 1; y >= 0; y--)
            for (int x = 0; x < w; x++) {
                const Rgb c = shown_colour(band_index(x, y));
                bytes.insert(bytes.end(),
                             {static_cast<unsigned char>(c.b), static_cast<unsigned char>(c.g),
                              static_cast<unsigned char>(c.r), 0xff});
            }
        write_bytes(dir + "/hilf.bmp", bytes);
    };
}

struct BadCase {
    const char *what;
    Maker make;
    Outcome outcome;
    std::vector<std::string> env = {};
    std::function<int(int, int)> picture_index = nullptr; // HELP_SHOWN: index at picture x, y
    int picture_w = 0, picture_h = 0;
};

// Keys reach the program only once it polls them: wait for its first menu frame.
bool wait_for_menu(const ProgramWindow &screen)
{
    return wait_for_shot(screen, STEP_MS, [](const Shot &s) { return highlighted_item(s) == 0; });
}

// A stroke in the menu, and the bounded wait until the menu shows `item` highlighted.
::testing::AssertionResult menu_stroke(const ProgramWindow &screen, unsigned long keysym, int item)
{
    Shot last;
    if (menu_stroke_until(
            screen, keysym, STEP_MS, [&](const Shot &s) { return highlighted_item(s) == item; },
            &last))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "after " << key_name(keysym) << " the menu shows item "
                                         << highlighted_item(last) << ", not item " << item;
}

bool in_hint(int x, int y)
{
    return x >= HINT_LEFT && x < HINT_RIGHT && y >= HINT_TOP && y < HINT_BOTTOM;
}

// The built picture's sides, as its header states them.
int built_picture_side(size_t at)
{
    const Bytes header = read_bytes(DATA_DIR + "/hilf.bmp");
    return header[at] | header[at + 1] << 8;
}

// Every pixel outside the hint is `expected(x, y)`, and the hint is drawn.
bool help_shows(const Shot &shot, const std::function<Rgb(int, int)> &expected)
{
    if (shot.pixels.empty())
        return false;
    int hint = 0;
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++) {
            if (in_hint(x, y)) {
                hint += shot.at(x, y) == HINT;
                continue;
            }
            if (shot.at(x, y) != expected(x, y))
                return false;
        }
    return hint > 30;
}

class BadFiles : public ::testing::Test {
  protected:
    void SetUp() override
    {
        install_allegro(SYSTEM_NONE, &errno, atexit);
        display = open_display();
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override { close_display(display); }

    std::string fresh_dir()
    {
        char name[] = "/tmp/tarvolin-bad-XXXXXX";
        const std::string dir = mkdtemp(name);
        for (const char *file : {"fonts.dat", "hilf.bmp"})
            write_bytes(dir + "/" + file, read_bytes(DATA_DIR + "/" + file));
        return dir;
    }

    static void remove_dir(const std::string &dir)
    {
        const std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    static std::vector<std::string> stand_in_env(const std::string &dir)
    {
        return {"PATH=" + STAND_IN + ":" + std::getenv("PATH"),
                "XMESSAGE_LOG=" + dir + "/messages"};
    }

    void run(const BadCase &c, const std::vector<std::string> &command = {PROGRAM})
    {
        SCOPED_TRACE(c.what);
        const std::string dir = fresh_dir();
        c.make(dir);
        std::vector<std::string> env = stand_in_env(dir);
        env.insert(env.end(), c.env.begin(), c.env.end());
        ASSERT_TRUE(wait_for_no_window(display, STEP_MS)) << "a window of an earlier run stays";
        Program program = start_program(command, dir, env);
        Outcome outcome = c.outcome;
        int status = 0;
        if (outcome == FONT_REFUSED_OR_MENU)
            outcome = refused_or_menu(program, status);
        else if (outcome == FONT_REFUSED || outcome == NO_DISPLAY)
            status = wait_for_exit(program, STEP_MS);
        if (outcome == FONT_REFUSED || outcome == NO_DISPLAY) {
            EXPECT_EQ(status, 1) << "stderr: " << read_file(program.err_file);
            if (outcome == FONT_REFUSED) {
                EXPECT_EQ(read_file(dir + "/messages"), FONT_MESSAGE + "\n" + '\0');
                EXPECT_EQ(read_file(program.err_file), "");
            } else
                EXPECT_EQ(read_file(program.err_file), DISPLAY_MESSAGE + "\n");
        } else if (outcome == MENU_SHOWN && c.outcome == FONT_REFUSED_OR_MENU) {
            stays_in_menu(program);
        } else if (outcome == MENU_SHOWN) {
            walk_menu(program);
        } else {
            walk_help(c, program);
        }
        end_program(program);
        remove_dir(dir);
    }

    // Whether the program ends (a refusal, with its `status`) or shows its menu first, looked
    // at every POLL_MS.
    enum { POLL_MS = 50 };
    Outcome refused_or_menu(Program &program, int &status)
    {
        const long start = now_ms();
        ProgramWindow screen = {display, 0, 0, 0};
        status = -1;
        while (now_ms() - start < STEP_MS) {
            int raw = 0;
            if (waitpid(program.pid, &raw, WNOHANG) == program.pid) {
                program.pid = -1;
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -2;
                return FONT_REFUSED;
            }
            if (!screen.window) {
                screen = find_program_window(display, POLL_MS);
            } else {
                // The menu's background is drawn only once its fonts have loaded.
                const Shot shot = take_shot(screen);
                if (!shot.pixels.empty() && shot.at(2, 2) == BACKGROUND)
                    return MENU_SHOWN;
            }
            sleep_ms(POLL_MS);
        }
        return FONT_REFUSED;
    }

    void walk_help(const BadCase &c, Program &program)
    {
        const ProgramWindow screen = find_program_window(display, STEP_MS);
        ASSERT_NE(screen.window, 0u) << "stderr: " << read_file(program.err_file);
        ASSERT_TRUE(wait_for_menu(screen));
        ASSERT_TRUE(menu_stroke(screen, XK_Up, 3));
        ASSERT_TRUE(menu_stroke(screen, XK_Up, 2));
        const auto inside = [&](int x, int y) {
            const int px = x - 45, py = y - 15;
            return px >= 0 && py >= 0 && px < c.picture_w && py < c.picture_h;
        };
        const auto expected = [&](int x, int y) {
            if (c.outcome == HELP_FALLBACK || !inside(x, y))
                return BACKGROUND;
            return shown_colour(c.picture_index(x - 45, y - 15));
        };
        // Whatever the picture shows inside its place.
        const auto either = [&](const Shot &s) {
            return help_shows(s,
                              [&](int x, int y) { return inside(x, y) ? s.at(x, y) : BACKGROUND; });
        };
        Shot last;
        const long entered = now_ms();
        const bool shown = hold_until(
            screen, XK_Return, STEP_MS,
            [&](const Shot &s) {
                return c.outcome == HELP_FALLBACK_OR_PICTURE ? either(s) : help_shows(s, expected);
            },
            &last);
        std::printf("%s: the help screen %s after %ld ms\n", c.what, shown ? "shown" : "not shown",
                    now_ms() - entered);
        EXPECT_TRUE(shown) << (c.outcome == HELP_FALLBACK ? "the cleared help screen"
                                                          : "the picture");
        if (!shown) {
            mkdir((DATA_DIR + "/e2e-failures").c_str(), 0755);
            save_shot(last,
                      DATA_DIR + "/e2e-failures/bad-files-" + std::to_string(program.pid) + ".png");
            return;
        }
        EXPECT_TRUE(menu_stroke(screen, XK_Escape, 2));
        EXPECT_TRUE(menu_stroke(screen, XK_Down, 3));
        hold_until(screen, XK_Return, STEP_MS, [](const Shot &s) { return s.pixels.empty(); });
        EXPECT_EQ(wait_for_exit(program, STEP_MS), 0) << "Beenden after the help screen";
    }

    // A menu in fonts that the parser proved from a file of the test's own, whose glyphs need be
    // no menu's: the program lives on in it, silent, until it is ended.
    void stays_in_menu(Program &program)
    {
        sleep_ms(STAY_MS);
        int raw = 0;
        EXPECT_EQ(waitpid(program.pid, &raw, WNOHANG), 0) << "the program ended in its menu";
        EXPECT_EQ(read_file(program.err_file), "");
    }
    enum { STAY_MS = 500 };

    // The menu draws with both fonts; Up selects Beenden, Enter ends the program.
    void walk_menu(Program &program)
    {
        const ProgramWindow screen = find_program_window(display, STEP_MS);
        ASSERT_NE(screen.window, 0u) << "stderr: " << read_file(program.err_file);
        const bool shown = wait_for_menu(screen);
        if (!shown) {
            mkdir((DATA_DIR + "/e2e-failures").c_str(), 0755);
            save_shot(take_shot(screen), DATA_DIR + "/e2e-failures/safe-fonts-" +
                                             std::to_string(program.pid) + ".png");
        }
        ASSERT_TRUE(shown) << "the menu in both fonts";
        ASSERT_TRUE(menu_stroke(screen, XK_Up, 3));
        hold_until(screen, XK_Return, STEP_MS, [](const Shot &s) { return s.pixels.empty(); });
        EXPECT_EQ(wait_for_exit(program, STEP_MS), 0) << "Beenden";
    }

    _XDisplay *display = nullptr;
};

// The menu keeps its fonts while a calculator loads its own: with a font file of nearly the
// 64 MiB that a font file may have, an object after its two fonts, the program with a calculator
// open holds no load of the object, which the trial's child never reads and the form leaves
// out: beyond what it holds with the built file, at most the file's bytes as they were taken in.
TEST_F(BadFiles, HoldsOnlyTheFontsOfALargeFontFile)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer's allocator holds on to what is freed";
#endif
    if (under_emulation())
        GTEST_SKIP() << "the resident size is the emulator's";
    const auto peak_with_calculator_open = [&](const Maker &make) {
        const std::string dir = fresh_dir();
        make(dir);
        Program program = start_program({PROGRAM}, dir, stand_in_env(dir));
        const ProgramWindow screen = find_program_window(display, STEP_MS);
        long peak_kib = 0;
        if (screen.window && wait_for_menu(screen) &&
            hold_until(screen, XK_Return, STEP_MS,
                       [](const Shot &s) { return !s.pixels.empty() && highlighted_item(s) < 0; }))
            peak_kib = status_kib(program.pid, "VmHWM");
        end_program(program);
        remove_dir(dir);
        return peak_kib;
    };
    const long object_kib = 60 << 10;
    const long built_kib = peak_with_calculator_open([](const std::string &) {});
    // The built file, unpacked, with the object after its two fonts.
    Bytes large = read_bytes(DATA_DIR + "/fonts.dat");
    large[11]++;
    large = cat({large, be(DAT_DATA, 4), be(object_kib << 10, 4), be(object_kib << 10, 4),
                 Bytes(size_t(object_kib) << 10, 0)});
    const long large_kib = peak_with_calculator_open(copy_bytes(large, "fonts.dat"));
    ASSERT_GT(built_kib, 0);
    ASSERT_GT(large_kib, 0) << "the calculator with the large font file";
    std::printf("peak with a calculator open: %ld KiB with the built font file, %ld KiB with one "
                "of a %ld KiB object\n",
                built_kib, large_kib, object_kib);
    // The bytes taken in, once, and no load that holds the object.
    EXPECT_LE(large_kib - built_kib, object_kib + object_kib / 4);
}

TEST_F(BadFiles, FontFileAndDisplay)
{
    const BadCase cases[] = {
        {"no DISPLAY", [](const std::string &) {}, NO_DISPLAY, {"DISPLAY="}},
        {"DISPLAY naming no server", [](const std::string &) {}, NO_DISPLAY, {"DISPLAY=:4711"}},
        {"fonts.dat missing", removed("fonts.dat"), FONT_REFUSED},
        {"fonts.dat empty", cut("fonts.dat", 0), FONT_REFUSED},
        {"fonts.dat cut after its signature", cut("fonts.dat", 4), FONT_REFUSED},
        {"fonts.dat cut in the first header", cut("fonts.dat", 100), FONT_REFUSED},
        {"fonts.dat cut in the first font", cut("fonts.dat", 2000), FONT_REFUSED_OR_MENU},
        {"fonts.dat cut in the second font", cut("fonts.dat", 9000), FONT_REFUSED_OR_MENU},
        {"fonts.dat cut in the last glyphs", cut("fonts.dat", -20), FONT_REFUSED_OR_MENU},
        {"fonts.dat without its last byte", cut("fonts.dat", -1), FONT_REFUSED_OR_MENU},
        {"fonts.dat random bytes", random_bytes("fonts.dat"), FONT_REFUSED},
        {"fonts.dat with one font", copy_of(DATA_DIR + "/fixtures/one_font.dat", "fonts.dat"),
         FONT_REFUSED},
        {"fonts.dat with a bitmap first",
         copy_of(DATA_DIR + "/fixtures/bitmap_first.dat", "fonts.dat"), FONT_REFUSED},
        {"fonts.dat a directory", directory_named("fonts.dat"), FONT_REFUSED},
        {"fonts.dat a picture", copy_of(DATA_DIR + "/hilf.bmp", "fonts.dat"), FONT_REFUSED},
        {"fonts.dat a FIFO without a writer", fifo_named("fonts.dat"), FONT_REFUSED},
        {"fonts.dat a link to /dev/zero", linked_to("/dev/zero", "fonts.dat"), FONT_REFUSED},
        // 4096 bytes by stat, a few by its reads.
        {"fonts.dat a link to a file of /sys",
         linked_to("/sys/devices/system/cpu/online", "fonts.dat"), FONT_REFUSED},
        {"fonts.dat a sparse file of 256 MiB", sparse_file("fonts.dat", 256 << 20), FONT_REFUSED},
        {"fonts.dat whose first chunk states an unpacked size of 0x80000000",
         copy_bytes(stating_chunk(16, 0x80000000), "fonts.dat"), FONT_REFUSED},
        // The child reads no further than the fonts: the object is never held.
        {"fonts.dat packed whole with an object of 129 MiB after the fonts",
         packed_whole(built_fonts_then(Bytes(size_t{129} << 20, 0))), MENU_SHOWN},
    };
    for (const BadCase &c : cases)
        run(c);
}

// Files crafted against the library's loaders: their trial's child refuses them, and the program
// ends with its message, or the child decodes what the program uses of them, and the menu draws
// with what the parser proved.
TEST_F(BadFiles, CraftedFontFiles)
{
    for (const CraftedFile &f : crafted_font_files()) {
        const Bytes bytes = f.bytes;
        const auto make = [bytes](const std::string &dir) {
            write_bytes(dir + "/fonts.dat", bytes);
        };
        run({f.what.c_str(), make, FONT_REFUSED_OR_MENU});
    }
}

// As root the file can be made unreadable only for another user: the program runs as nobody.
TEST_F(BadFiles, FontFileUnreadable)
{
    const std::vector<std::string> as_nobody = {"/usr/bin/setpriv", "--reuid=65534",
                                                "--regid=65534", "--clear-groups"};
    std::vector<std::string> probe = as_nobody;
    probe.insert(probe.end(), {"/bin/sh", "-c", "test -x '" + PROGRAM + "'"});
    Program check = start_program(probe, "/");
    const bool as_other_user = geteuid() == 0 && wait_for_exit(check, STEP_MS) == 0;
    end_program(check);
    if (!as_other_user)
        GTEST_SKIP() << "cannot run the program as another user here";
    std::vector<std::string> command = as_nobody;
    command.push_back(PROGRAM);
    const BadCase c = {"fonts.dat unreadable",
                       [](const std::string &dir) {
                           chmod(dir.c_str(), 0777);
                           chmod((dir + "/fonts.dat").c_str(), 0);
                       },
                       FONT_REFUSED};
    run(c, command);
}

// The library's chunk close would read a packed chunk on to the end that it states, through both
// unpackers: here 128 MiB of zeros, which unpack again to 180 MiB. The trial's child refuses the
// size that the chunk states (DATAFILE_MAX_OBJECT_BYTES) before the load.
TEST_F(BadFiles, FontFileWhoseChunkWouldReadOnThroughTwoUnpackers)
{
    const long started = now_ms();
    run({"fonts.dat packed whole, its first chunk packed again, stating 2^31 - 1 bytes",
         packed_whole(stating_chunk(16, static_cast<uint32_t>(-0x7fffffff), size_t{128} << 20)),
         FONT_REFUSED});
    const long ms = now_ms() - started;
    std::printf("refused after %ld ms\n", ms);
    EXPECT_LT(ms, TRIAL_WALL_SECONDS * 1000);
}

TEST_F(BadFiles, FontFileGoneWhenACalculatorIsEntered)
{
    const std::string dir = fresh_dir();
    ASSERT_TRUE(wait_for_no_window(display, STEP_MS));
    Program program = start_program({PROGRAM}, dir, stand_in_env(dir));
    const ProgramWindow screen = find_program_window(display, STEP_MS);
    ASSERT_NE(screen.window, 0u);
    ASSERT_TRUE(wait_for_menu(screen));
    std::remove((dir + "/fonts.dat").c_str());
    hold_until(screen, XK_Return, STEP_MS, [](const Shot &s) { return s.pixels.empty(); });
    EXPECT_EQ(wait_for_exit(program, STEP_MS), 1);
    EXPECT_EQ(read_file(dir + "/messages"), FONT_MESSAGE + "\n" + '\0');
    end_program(program);
    remove_dir(dir);
}

TEST_F(BadFiles, HelpPicture)
{
    const int w = built_picture_side(18), h = built_picture_side(22);
    const BadCase cases[] = {
        {"hilf.bmp missing", removed("hilf.bmp"), HELP_FALLBACK},
        {"hilf.bmp empty", cut("hilf.bmp", 0), HELP_FALLBACK},
        {"hilf.bmp cut in its header", cut("hilf.bmp", 30), HELP_FALLBACK},
        {"hilf.bmp cut in its palette",
         cut("hilf.bmp", 500),
         HELP_FALLBACK_OR_PICTURE,
         {},
         nullptr,
         w,
         h},
        {"hilf.bmp cut in its pixels",
         cut("hilf.bmp", 100000),
         HELP_FALLBACK_OR_PICTURE,
         {},
         nullptr,
         w,
         h},
        {"hilf.bmp random bytes", random_bytes("hilf.bmp"), HELP_FALLBACK},
        {"hilf.bmp a PNG picture", copy_of(TARVOLIN_SOURCE_DIR "/docs/menu.png", "hilf.bmp"),
         HELP_FALLBACK},
        {"hilf.bmp a directory", directory_named("hilf.bmp"), HELP_FALLBACK},
        {"hilf.bmp with huge dimensions", patched_picture(18, little_endian(0x7fff0000, 4)),
         HELP_FALLBACK},
        {"hilf.bmp with an RLE flag on plain data",
         patched_picture(30, little_endian(1, 4)),
         HELP_FALLBACK_OR_PICTURE,
         {},
         nullptr,
         w,
         h},
        {"hilf.bmp with its data offset past the end",
         patched_picture(10, little_endian(0x7ffffff0, 4)),
         HELP_FALLBACK_OR_PICTURE,
         {},
         nullptr,
         w,
         h},
        {"hilf.bmp a FIFO without a writer", fifo_named("hilf.bmp"), HELP_FALLBACK},
        {"hilf.bmp a terminal", linked_to("/dev/ptmx", "hilf.bmp"), HELP_FALLBACK},
        {"hilf.bmp a link to /dev/zero", linked_to("/dev/zero", "hilf.bmp"), HELP_FALLBACK},
        {"hilf.bmp a link to /dev/urandom", linked_to("/dev/urandom", "hilf.bmp"), HELP_FALLBACK},
        {"hilf.bmp a link to /dev/full", linked_to("/dev/full", "hilf.bmp"), HELP_FALLBACK},
        {"hilf.bmp a sparse file of 256 MiB", sparse_file("hilf.bmp", 256 << 20), HELP_FALLBACK},
        {"hilf.bmp of 5000 x 5000 pixels", large_picture(5000, 5000), HELP_FALLBACK},
        {"hilf.bmp of 1025 x 1024 pixels", large_picture(1025, 1024), HELP_FALLBACK},
        {"hilf.bmp in 32 bits, opaque",
         opaque_32_bit_picture(200, 100),
         HELP_SHOWN,
         {},
         band_index,
         200,
         100},
        {"hilf.bmp in 24 bits",
         true_colour_picture(200, 100),
         HELP_SHOWN,
         {},
         band_index,
         200,
         100},
        // The largest picture taken, in the depth that costs most to load.
        {"hilf.bmp of 1024 x 1024 pixels in 24 bits",
         true_colour_picture(1024, 1024),
         HELP_SHOWN,
         {},
         band_index,
         1024,
         1024},
        {"hilf.bmp of 1024 x 1024 pixels in 8 bits",
         large_picture(1024, 1024),
         HELP_SHOWN,
         {},
         pattern_index,
         1024,
         1024},
    };
    for (const BadCase &c : cases)
        run(c);
}

// A picture whose harm only the trial's child sees: the help screen shows without it.
TEST_F(BadFiles, PictureThatRunsAwayWithMemoryInTheTrial)
{
    const Bytes bytes = huge_picture();
    const auto make = [bytes](const std::string &dir) {
        write_bytes(dir + "/hilf.bmp", bytes);
    };
    run({"a 30,000 x 30,000 picture", make, HELP_FALLBACK});
}

// Watches the opens of one file of a folder by any process and, right after the first open of
// it is closed, changes it as another program could.
struct FileWatch {
    std::atomic<int> opens{0};
    std::atomic<bool> stop{false};
    std::thread thread;
};

void watch_file(FileWatch &watch, const std::string &dir, const std::string &file,
                std::function<void(const std::string &path)> after_first_read)
{
    const int fd = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_GE(inotify_add_watch(fd, dir.c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
    watch.thread = std::thread([&watch, fd, dir, file, after_first_read] {
        bool changed = false;
        alignas(inotify_event) char events[4096];
        while (!watch.stop) {
            pollfd ready = {fd, POLLIN, 0};
            if (poll(&ready, 1, 50) <= 0)
                continue;
            const ssize_t n = read(fd, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                at += sizeof(inotify_event) + event->len;
                if (event->len == 0 || file != event->name)
                    continue;
                if (event->mask & IN_OPEN)
                    watch.opens++;
                if ((event->mask & IN_CLOSE_NOWRITE) && !changed) {
                    changed = true;
                    after_first_read(dir + "/" + file);
                }
            }
        }
        close(fd);
    });
}

void end_watch(FileWatch &watch)
{
    watch.stop = true;
    if (watch.thread.joinable())
        watch.thread.join();
}

std::function<void(const std::string &)> swapped_for(const Bytes &bytes)
{
    return [bytes](const std::string &path) {
        write_bytes(path + ".new", bytes);
        std::rename((path + ".new").c_str(), path.c_str());
    };
}

std::function<void(const std::string &)> cut_to(off_t length)
{
    return [length](const std::string &path) {
        EXPECT_EQ(truncate(path.c_str(), length), 0);
    };
}

// Each load opens its file once and works on what it read: a file changed right after that, as
// a program rewriting it or an attacker would, does not reach it. The menu shows in both fonts
// and the help screen the built picture, and each file was opened once.
TEST_F(BadFiles, FileChangedRightAfterTheProgramReadIt)
{
    const Bytes harmful_fonts = crafted_font_files()[2].bytes;
    struct Race {
        const char *what;
        const char *file;
        std::function<void(const std::string &)> change;
    };
    const Race races[] = {
        {"fonts.dat swapped for a glyph 40,000 wide", "fonts.dat", swapped_for(harmful_fonts)},
        {"fonts.dat cut to 100 bytes", "fonts.dat", cut_to(100)},
        {"hilf.bmp swapped for a picture of 900 MB", "hilf.bmp", swapped_for(huge_picture())},
        {"hilf.bmp cut to 100 bytes", "hilf.bmp", cut_to(100)},
    };
    BITMAP *built = load_bitmap((DATA_DIR + "/hilf.bmp").c_str(), nullptr);
    ASSERT_NE(built, nullptr);
    const auto built_index = [built](int x, int y) {
        return getpixel(built, x, y);
    };
    for (const Race &r : races) {
        SCOPED_TRACE(r.what);
        const std::string dir = fresh_dir();
        FileWatch watch;
        watch_file(watch, dir, r.file, r.change);
        ASSERT_TRUE(wait_for_no_window(display, STEP_MS));
        Program program = start_program({PROGRAM}, dir, stand_in_env(dir));
        if (std::string(r.file) == "fonts.dat")
            walk_menu(program);
        else
            walk_help({r.what, nullptr, HELP_SHOWN, {}, built_index, built->w, built->h}, program);
        end_program(program);
        end_watch(watch);
        EXPECT_EQ(watch.opens, 1) << "opens of " << r.file;
        remove_dir(dir);
    }
    destroy_bitmap(built);
}

TEST_F(BadFiles, SafeFontFiles)
{
    char name[] = "/tmp/tarvolin-safe-XXXXXX";
    const std::string dir = mkdtemp(name);
    for (const FontFile &f : write_safe_font_files(DATA_DIR, dir))
        run({f.what.c_str(), copy_of(f.path, "fonts.dat"), MENU_SHOWN});
    remove_dir(dir);
}

TEST_F(BadFiles, SafePictures)
{
    for (const PictureFile &p : safe_pictures()) {
        const std::vector<unsigned char> bytes = p.bytes;
        const auto make = [bytes](const std::string &dir) {
            write_bytes(dir + "/hilf.bmp", bytes);
        };
        run({p.what.c_str(), make, HELP_SHOWN, {}, p.index, p.width, p.height});
    }
}

} // namespace
