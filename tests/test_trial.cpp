// test_trial.cpp: the trial in a child process, called directly on files that the checks never
// saw: the built files and every sound variant pass it; files that crash the library, hang it or
// make it allocate without bound are refused, the test process lives on, and the child's last
// words stay out of its stderr.
#include "data_files.h"
#include "file_bytes.h"
#include "sound_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

const std::string SCRATCH_DIR = "/tmp/tarvolin-trial-" + std::to_string(getpid());

const char *file_of(DataFileKind kind)
{
    return kind == DATA_FILE_FONTS ? FONT_FILE : HELP_PICTURE_FILE;
}

// The trial of `bytes` as the kind's file, in the scratch folder; the time it took in `ms`.
bool survives(DataFileKind kind, const Bytes &bytes, double &ms)
{
    write_bytes(SCRATCH_DIR + "/" + file_of(kind), bytes);
    char home[4096];
    if (!getcwd(home, sizeof home) || chdir(SCRATCH_DIR.c_str()) != 0)
        return false;
    const auto start = std::chrono::steady_clock::now();
    const bool survived = file_survives_trial(kind);
    ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(chdir(home), 0);
    return survived;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes be(uint32_t value, int bytes)
{
    Bytes out;
    for (int i = bytes - 1; i >= 0; i--)
        out.push_back(value >> (8 * i) & 255);
    return out;
}

// An unpacked datafile of `count` objects of one type and body.
Bytes datafile(uint32_t type, const Bytes &body, uint32_t count = 1)
{
    Bytes out = cat({{'s', 'l', 'h', '.', 'A', 'L', 'L', '.'}, be(count, 4)});
    for (uint32_t i = 0; i < count; i++)
        out = cat({out, be(type, 4), be(body.size(), 4), be(body.size(), 4), body});
    return out;
}

// A font of `ranges` ranges of one 1 x 1 one-colour glyph each.
Bytes font_of_ranges(int ranges)
{
    Bytes out = cat({be(0, 2), be(ranges, 2)});
    for (int i = 0; i < ranges; i++)
        out = cat({out, {1}, be(32 + 2 * i, 4), be(32 + 2 * i, 4), be(1, 2), be(1, 2), {0x80}});
    return out;
}

// An 8-bit RLE-compressed BMP of w x h whose pixel data is only the end-of-picture code.
Bytes rle8_picture(uint32_t w, uint32_t h)
{
    const Bytes pixels = {0, 1};
    const uint32_t offset = 14 + 40 + 1024;
    Bytes out = cat({{'B', 'M'},
                     little_endian(offset + pixels.size(), 4),
                     little_endian(0, 4),
                     little_endian(offset, 4),
                     little_endian(40, 4),
                     little_endian(w, 4),
                     little_endian(h, 4),
                     little_endian(1, 2),
                     little_endian(8, 2),
                     little_endian(1, 4),
                     little_endian(pixels.size(), 4),
                     little_endian(2835, 4),
                     little_endian(2835, 4),
                     little_endian(256, 4),
                     little_endian(0, 4)});
    out.resize(offset, 0);
    return cat({out, pixels});
}

class Trial : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { mkdir(SCRATCH_DIR.c_str(), 0755); }
    static void TearDownTestSuite()
    {
        const std::string command = "rm -rf '" + SCRATCH_DIR + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
};

TEST_F(Trial, PassesTheBuiltFilesAndEverySoundVariant)
{
    std::vector<double> font_ms, picture_ms;
    double ms = 0;
    for (int run = 0; run < 21; run++) {
        EXPECT_TRUE(survives(DATA_FILE_FONTS, read_bytes(FONT_FILE), ms));
        font_ms.push_back(ms);
        EXPECT_TRUE(survives(DATA_FILE_HELP_PICTURE, read_bytes(HELP_PICTURE_FILE), ms));
        picture_ms.push_back(ms);
    }
    std::printf("trial of the built files, median of 21: fonts.dat %.2f ms, hilf.bmp %.2f ms\n",
                median(font_ms), median(picture_ms));

    const std::string variants = SCRATCH_DIR + "/variants";
    mkdir(variants.c_str(), 0755);
    for (const FontFile &f : write_sound_font_files(".", variants)) {
        SCOPED_TRACE(f.what);
        EXPECT_TRUE(survives(DATA_FILE_FONTS, read_bytes(f.path), ms));
    }
    for (const PictureFile &p : sound_pictures()) {
        SCOPED_TRACE(p.what);
        EXPECT_TRUE(survives(DATA_FILE_HELP_PICTURE, p.bytes, ms));
    }
}

TEST_F(Trial, RefusesFilesThatHarmTheLoaderAndKeepsTheChildsWordsFromStderr)
{
    const uint32_t RLE_SPRITE = DAT_ID('R', 'L', 'E', ' ');
    const uint32_t BITMAP_OBJECT = DAT_ID('B', 'M', 'P', ' ');
    const struct {
        const char *what;
        DataFileKind kind;
        Bytes bytes;
    } cases[] = {
        {"empty", DATA_FILE_FONTS, {}},
        {"empty", DATA_FILE_HELP_PICTURE, {}},
        {"no datafile", DATA_FILE_FONTS, {'s', 'l', 'h', '.', 'x'}},
        {"object type FF FF FF FF: a call through a null loader", DATA_FILE_FONTS,
         datafile(0xffffffff, {})},
        {"65,535 ranges: a quadratic walk of the range list", DATA_FILE_FONTS,
         datafile(DAT_FONT, font_of_ranges(65535))},
        {"2,000 bitmaps of 0 x 65,535: a line table each", DATA_FILE_FONTS,
         datafile(BITMAP_OBJECT, cat({be(8, 2), be(0, 2), be(65535, 2)}), 2000)},
        {"a 1 x 1 RLE sprite stating 2 GiB: a double free after the failed malloc", DATA_FILE_FONTS,
         datafile(RLE_SPRITE, cat({be(16, 2), be(1, 2), be(1, 2), be(0x7ffffff0, 4)}))},
        {"a 30,000 x 30,000 picture of 1,080 bytes", DATA_FILE_HELP_PICTURE,
         rle8_picture(30000, 30000)},
    };

    // The child's stderr is the test's: caught in a file while the cases run.
    std::fflush(stderr);
    const std::string caught = SCRATCH_DIR + "/stderr";
    const int saved = dup(STDERR_FILENO);
    const int file = open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    dup2(file, STDERR_FILENO);
    close(file);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        double ms = 0;
        EXPECT_FALSE(survives(c.kind, c.bytes, ms));
        EXPECT_LT(ms, (TRIAL_SECONDS + 2) * 1000.0);
        std::printf("refused in %.1f ms: %s\n", ms, c.what);
    }
    dup2(saved, STDERR_FILENO);
    close(saved);
    EXPECT_EQ(read_bytes(caught).size(), 0u)
        << std::string(read_bytes(caught).begin(), read_bytes(caught).end());
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(8);
    return RUN_ALL_TESTS();
}
