// test_file_checks.cpp: damaged font files and pictures are refused before the library sees
// them, and whatever the checks let through loads without harm.
#include "app.h"
#include "file_bytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

// The library picks its picture loader by the file name's extension.
const std::string SCRATCH = "/tmp/tarvolin-check-" + std::to_string(getpid()) + ".bmp";

// The datafile after its 4-byte packfile signature, as the checks and the library read it.
std::vector<unsigned char> unpacked_stream(const std::vector<unsigned char> &file)
{
    // The file must hold at least 4 bytes, or begin() + 4 lies past the end.
    return std::vector<unsigned char>(file.begin() + 4, file.end());
}

TEST(DatafileCheck, AcceptsTheBuiltFontFileAndRefusesEveryShorterCut)
{
    const std::vector<unsigned char> stream = unpacked_stream(read_bytes(FONT_FILE));
    // Keeps the loop below from passing on a nearly empty stream, where it would try hardly any
    // cuts.
    ASSERT_GT(stream.size(), 1000u);
    EXPECT_TRUE(datafile_stream_is_sound(stream.data(), stream.size(), 2));
    EXPECT_TRUE(datafile_is_sound(FONT_FILE, 2));
    // The loop stops one byte short of the full size, the one length that has to be accepted.
    // ASSERT ends it at the first wrong answer instead of reporting thousands.
    for (size_t length = 0; length < stream.size(); length++)
        ASSERT_FALSE(datafile_stream_is_sound(stream.data(), length, 2)) << "cut at " << length;
}

TEST(DatafileCheck, WhatItAcceptsOfRandomDamageLoads)
{
    const std::vector<unsigned char> file = read_bytes(FONT_FILE);
    // The fixed seed repeats the same damage in each run of a build, so the trial number in a
    // failure message is enough to find the file again.
    std::mt19937 random(20261216);
    int accepted = 0;
    for (int trial = 0; trial < 3000; trial++) {
        std::vector<unsigned char> damaged = file;
        const int flips = 1 + random() % 4;
        // Positions start at 4, so the signature stays whole and the damage lands in the part that
        // the checks walk. A byte may be hit twice or get its old value back, so a trial can leave
        // the file as it was.
        for (int i = 0; i < flips; i++)
            damaged[4 + random() % (damaged.size() - 4)] = random() % 256;
        write_bytes(SCRATCH, damaged);
        // Only accepted files go to the loader. One that crashes it ends the whole test program,
        // which is how a wrong acceptance shows, besides a null result.
        if (!datafile_is_sound(SCRATCH.c_str(), 2))
            continue;
        accepted++;
        DATAFILE *data = load_datafile(SCRATCH.c_str());
        ASSERT_NE(data, nullptr) << "seed 20261216, trial " << trial;
        unload_datafile(data);
    }
    std::remove(SCRATCH.c_str());
    // The count is for the reader and is not asserted; that a good file is accepted is the matter
    // of the test before this one.
    std::printf("%d of 3000 damaged font files accepted and loaded\n", accepted);
}

TEST(DatafileCheck, KnowsFontsFromOtherObjectsAndReadsPackedFiles)
{
    // The 2 passed below is a minimum and not an exact count: one font is too few and three are
    // enough. A missing file, a folder and a picture must give a plain false. The paths are
    // relative, so the test has to run in the folder that holds fixtures.
    const struct {
        const char *file;
        bool sound;
    } cases[] = {
        {"fixtures/one_font.dat", false},
        {"fixtures/bitmap_first.dat", false},
        {"fixtures/whole_packed.dat", true},
        {"fixtures/objects_packed.dat", false},
        {"fixtures/three_fonts.dat", true},
        {"no_such_file.dat", false},
        {"fixtures", false},
        {"hilf.bmp", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(datafile_is_sound(c.file, 2), c.sound) << c.file;
}

// A BMP with a 40-byte header; `pixels` follow the palette directly.
std::vector<unsigned char> bmp(int32_t w, int32_t h, int bits, uint32_t compression,
                               uint32_t colours, const std::vector<unsigned char> &pixels,
                               uint32_t offset = 0)
{
    // Zero colours stands for the full table, as in the BMP format. An entry takes 4 bytes: 8 bits
    // with 0 colours give 4 * 256 = 1024 bytes, with 16 colours 64. Above 8 bits there is no
    // palette.
    const uint32_t palette = bits <= 8 ? 4 * (colours ? colours : 1u << bits) : 0;
    // A given offset changes only the header field; the pixels still follow the palette. That is
    // how a case gets a header that disagrees with its layout. Without one, a full 8-bit palette
    // gives 14 + 40 + 1024 = 1078.
    const uint32_t data_offset = offset ? offset : 14 + 40 + palette;
    std::vector<unsigned char> out = {'B', 'M'};
    auto put = [&](uint32_t value, int bytes) {
        const std::vector<unsigned char> b = little_endian(value, bytes);
        out.insert(out.end(), b.begin(), b.end());
    };
    put(data_offset + pixels.size(), 4);
    put(0, 4);
    put(data_offset, 4);
    put(40, 4);
    put(w, 4);
    // A negative height turns into its two's complement, so -3 is written as FD FF FF FF, which a
    // BMP reader takes as rows stored top down.
    put(h, 4);
    put(1, 2);
    put(bits, 2);
    put(compression, 4);
    put(pixels.size(), 4);
    put(2835, 4);
    put(2835, 4);
    put(colours, 4);
    put(0, 4);
    // The 54 header bytes are already written, so this adds just the palette, all black; at 24
    // bits it adds nothing.
    out.resize(14 + 40 + palette, 0);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

// Works on its own copy of the file. The bytes overwrite and never lengthen it, so at plus their
// count must lie within the file. Putting {124} at 14 turns the header size 40 into 124, as the
// other three bytes of that field are zero.
std::vector<unsigned char> patched(std::vector<unsigned char> file, size_t at,
                                   const std::vector<unsigned char> &bytes)
{
    std::copy(bytes.begin(), bytes.end(), file.begin() + at);
    return file;
}

// sound is the answer expected of both the check on bytes and the check on a file. The sound cases
// also serve as starting material for the random damage test.
struct PictureCase {
    const char *what;
    std::vector<unsigned char> file;
    bool sound;
};

std::vector<PictureCase> picture_cases()
{
    // A row of 4 pixels takes 4 bytes here and 12 in the 24-bit picture. Both are multiples of 4,
    // so no row padding is needed. The 24-bit picture takes 36 bytes, which makes the 35 of the
    // short case one too few.
    const std::vector<unsigned char> plain_8(4 * 3, 7);
    const std::vector<unsigned char> plain_24(12 * 3, 200);
    // 4 x 3 in RLE8: a run of 4, end of line, a run of 1 and three pixels stored as they are
    // (padded to an even count), end of line, a move one pixel right, end of bitmap.
    const std::vector<unsigned char> rle = {4, 9, 0, 0, 1, 5, 0, 3, 1, 2,
                                            3, 0, 0, 0, 0, 2, 1, 0, 0, 1};
    // This and the next two each break one rule of a 4 x 3 picture: a run of 5 in a row of 4, no
    // end-of-bitmap code (0, 1), and four line ends before a run although there are three rows.
    const std::vector<unsigned char> rle_past_row = {5, 9, 0, 1};
    const std::vector<unsigned char> rle_no_end = {4, 9, 0, 0};
    const std::vector<unsigned char> rle_rows_past = {0, 0, 0, 0, 0, 0, 0, 0, 4, 9, 0, 1};
    // Most refused cases change one thing in a sound picture. Offset 60 falls between the
    // palette's start at 54 and its end at 1078. Plain data under the RLE flag reads as 7, 7: a
    // run of 7 pixels, too long for a row of 4.
    return {
        {"8 bits", bmp(4, 3, 8, 0, 0, plain_8), true},
        {"24 bits", bmp(4, 3, 24, 0, 0, plain_24), true},
        {"16 palette colours", bmp(4, 3, 8, 0, 16, plain_8), true},
        {"RLE8", bmp(4, 3, 8, 1, 0, rle), true},
        {"pixel data cut short", bmp(4, 3, 24, 0, 0, std::vector<unsigned char>(35)), false},
        {"huge dimensions", bmp(100000, 100000, 8, 0, 0, plain_8), false},
        {"huge area", bmp(30000, 30000, 8, 0, 0, plain_8), false},
        {"zero width", bmp(0, 3, 8, 0, 0, plain_8), false},
        {"rows stored top down", bmp(4, -3, 8, 0, 0, plain_8), false},
        {"RLE flag on plain data", bmp(4, 3, 8, 1, 0, plain_8), false},
        {"RLE run past the row", bmp(4, 3, 8, 1, 0, rle_past_row), false},
        {"RLE without its end", bmp(4, 3, 8, 1, 0, rle_no_end), false},
        {"RLE rows past the bottom", bmp(4, 3, 8, 1, 0, rle_rows_past), false},
        {"RLE4 flag on 8 bits", bmp(4, 3, 8, 2, 0, rle), false},
        {"data offset past the end", bmp(4, 3, 8, 0, 0, plain_8, 0x7fffffff), false},
        {"data offset inside the palette", bmp(4, 3, 8, 0, 0, plain_8, 60), false},
        {"more colours than 8 bits hold", bmp(4, 3, 8, 0, 100000, plain_8), false},
        {"7 bits per pixel", bmp(4, 3, 7, 0, 0, plain_8), false},
        {"unknown compression", bmp(4, 3, 8, 9, 0, plain_8), false},
        {"a newer header", patched(bmp(4, 3, 8, 0, 0, plain_8), 14, {124}), false},
        {"a PNG signature", patched(bmp(4, 3, 8, 0, 0, plain_8), 0, {0x89, 'P', 'N', 'G'}), false},
    };
}

TEST(BmpCheck, AcceptsPicturesTheLibraryReadsAndRefusesDamagedOnes)
{
    for (const PictureCase &c : picture_cases()) {
        EXPECT_EQ(bmp_bytes_are_sound(c.file.data(), c.file.size()), c.sound) << c.what;
        write_bytes(SCRATCH, c.file);
        EXPECT_EQ(bitmap_file_is_sound(SCRATCH.c_str()), c.sound) << c.what;
        // Refused pictures are never handed to the library, since loading them might crash the
        // test itself.
        if (c.sound) {
            BITMAP *picture = load_bitmap(SCRATCH.c_str(), nullptr);
            EXPECT_NE(picture, nullptr) << c.what;
            if (picture)
                destroy_bitmap(picture);
        }
    }
    std::remove(SCRATCH.c_str());
}

TEST(BmpCheck, AcceptsTheBuiltPictureAndRefusesEveryShorterCut)
{
    const std::vector<unsigned char> file = read_bytes(HELP_PICTURE_FILE);
    EXPECT_TRUE(bmp_bytes_are_sound(file.data(), file.size()));
    for (size_t length = 0; length < file.size(); length++)
        ASSERT_FALSE(bmp_bytes_are_sound(file.data(), length)) << "cut at " << length;
}

TEST(BmpCheck, WhatItAcceptsOfRandomDamageLoads)
{
    std::vector<std::vector<unsigned char>> pictures;
    for (const PictureCase &c : picture_cases())
        if (c.sound)
            pictures.push_back(c.file);
    std::vector<unsigned char> built = read_bytes(HELP_PICTURE_FILE);
    built.resize(14 + 40 + 1024 + 590 * 8);
    pictures.push_back(
        bmp(590, 8, 8, 0, 0, std::vector<unsigned char>(built.end() - 590 * 8, built.end())));
    std::mt19937 random(20261216);
    int accepted = 0;
    for (int trial = 0; trial < 4000; trial++) {
        // Takes the pictures in turn, so each gets an equal share of the trials.
        std::vector<unsigned char> damaged = pictures[trial % pictures.size()];
        // Damage stays within the headers, the largest palette and 64 bytes of pixel data, where a
        // changed byte is likeliest to matter. Small pictures are covered whole: the 24-bit one
        // has just 54 + 36 = 90 bytes.
        const size_t span = std::min<size_t>(damaged.size(), 14 + 40 + 1024 + 64);
        for (int i = 0, flips = 1 + random() % 3; i < flips; i++)
            damaged[random() % span] = random() % 256;
        // About one trial in four is also cut, to anything from 0 bytes to one less than its size.
        if (random() % 4 == 0)
            damaged.resize(random() % damaged.size());
        if (!bmp_bytes_are_sound(damaged.data(), damaged.size()))
            continue;
        accepted++;
        write_bytes(SCRATCH, damaged);
        BITMAP *picture = load_bitmap(SCRATCH.c_str(), nullptr);
        // A null picture is no failure here, unlike in the datafile test: the library may refuse a
        // file, but it must not crash on it.
        if (picture)
            destroy_bitmap(picture);
    }
    std::remove(SCRATCH.c_str());
    std::printf("%d of 4000 damaged pictures accepted and loaded\n", accepted);
}

} // namespace

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    install_allegro(SYSTEM_NONE, &errno, atexit);
    // load_bitmap converts to this depth, so the 24-bit cases go through the library's colour
    // reduction as well.
    set_color_depth(8);
    return RUN_ALL_TESTS();
}
