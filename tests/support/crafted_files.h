// crafted_files.h: datafiles put together byte by byte, and font files crafted as an attacker
// would, with the library's source at hand, to pass an imitation of its loaders and then crash,
// hang or exhaust the program that loads them.
#ifndef TARVOLIN_CRAFTED_FILES_H
#define TARVOLIN_CRAFTED_FILES_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

Bytes be(uint32_t value, int bytes);
Bytes le(uint32_t value, int bytes);
Bytes cat(std::initializer_list<Bytes> parts);

// A property as the datafile holds it before its object: its type and its bytes.
Bytes property(uint32_t type, const Bytes &bytes);

struct Part {
    uint32_t type;
    Bytes body;
    long stated_extra;     // stated as this much longer than the body
    Bytes properties = {}; // written before the object's type
};

// The objects' list of a datafile, unpacked, as a nested datafile holds it.
Bytes objects(const std::vector<Part> &parts);
Bytes datafile(const std::vector<Part> &parts);

// A range of 5 x 7 one-colour or 4 x 6 colour glyphs, in the font format of ranges.
Bytes range(int depth, uint32_t begin, uint32_t end);
Bytes ranged_font(std::initializer_list<Bytes> ranges);
// A font of `count` ranges of one glyph each.
Bytes font_of_ranges(int count);
// A font of one range of one-colour glyphs, for the spaces to 40.
Bytes small_font();
// A datafile of two small fonts and then `more`.
Bytes fonts_then(const std::vector<Part> &more);

Bytes rle_sprite(int bits, uint32_t w, uint32_t h, int32_t size, const Bytes &codes);

// A packed stream as the library's unpacker reads it: the literals `before`, a back-reference of
// `length` bytes (3 to 18) from place `from` of its ring of 4096, the literals `after`.
Bytes lzss_stream(const Bytes &before, int from, int length, const Bytes &after);
// A datafile of two small fonts and a data object whose chunk holds `stream`, its unpacked size
// stated as `unpacked` (packed: its negation, as -n of an unsigned gives it).
Bytes fonts_then_chunk(uint32_t unpacked, const Bytes &stream);

struct CraftedFile {
    std::string what; // what it states, and what the library does with it
    Bytes bytes;
};

// Font files (objects 0 and 1 fonts) that the library loads to a crash, a hang or a runaway
// allocation, or into undefined behaviour, although every size they state lies within the file.
std::vector<CraftedFile> crafted_font_files();

// An 8-bit RLE picture of 30,000 x 30,000 in 1,080 bytes: 900 MB once loaded.
Bytes huge_picture();

#endif
