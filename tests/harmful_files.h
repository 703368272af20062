// harmful_files.h: small files that harm the library's loaders in ways that no check need
// foresee: a crash, a hang, memory without bound, a double free.
#ifndef TARVOLIN_HARMFUL_FILES_H
#define TARVOLIN_HARMFUL_FILES_H

#include "file_bytes.h"

#include <allegro.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace harmful {

using Bytes = std::vector<unsigned char>;

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes be(uint32_t value, int bytes)
{
    Bytes out;
    for (int i = bytes - 1; i >= 0; i--)
        out.push_back(value >> (8 * i) & 255);
    return out;
}

// An unpacked datafile of `count` objects of one type and body.
inline Bytes datafile(uint32_t type, const Bytes &body, uint32_t count = 1)
{
    Bytes out = cat({{'s', 'l', 'h', '.', 'A', 'L', 'L', '.'}, be(count, 4)});
    const Bytes object = cat({be(type, 4), be(body.size(), 4), be(body.size(), 4), body});
    for (uint32_t i = 0; i < count; i++)
        out.insert(out.end(), object.begin(), object.end());
    return out;
}

} // namespace harmful

// An object of type FF FF FF FF: the loader reads it as DAT_END, an unused slot of its type
// table, and calls its null loader.
inline std::vector<unsigned char> null_loader_font_file()
{
    return harmful::datafile(0xffffffff, {});
}

// A font of 65,535 ranges of one 1 x 1 glyph: the loader walks the range list from its head
// for every new range, for seconds.
inline std::vector<unsigned char> range_walk_font_file()
{
    using namespace harmful;
    const int ranges = 65535;
    Bytes font = cat({be(0, 2), be(ranges, 2)});
    for (int i = 0; i < ranges; i++) {
        const Bytes range =
            cat({{1}, be(32 + 2 * i, 4), be(32 + 2 * i, 4), be(1, 2), be(1, 2), {0x80}});
        font.insert(font.end(), range.begin(), range.end());
    }
    return datafile(DAT_ID('F', 'O', 'N', 'T'), font);
}

// 2,000 bitmaps of 0 x 65,535: a 512 KiB line table each, 1 GB in all.
inline std::vector<unsigned char> line_tables_font_file()
{
    using namespace harmful;
    return datafile(DAT_ID('B', 'M', 'P', ' '), cat({be(8, 2), be(0, 2), be(65535, 2)}), 2000);
}

// A 1 x 1 16-bit RLE sprite that states 2 GiB: where the malloc fails, the loader's failure
// path frees the object list twice and the C library aborts.
inline std::vector<unsigned char> double_free_font_file()
{
    using namespace harmful;
    return datafile(DAT_ID('R', 'L', 'E', ' '),
                    cat({be(16, 2), be(1, 2), be(1, 2), be(0x7ffffff0, 4)}));
}

// An 8-bit RLE picture of 30,000 x 30,000 in 1,080 bytes: 900 MB once loaded.
inline std::vector<unsigned char> huge_picture()
{
    using harmful::Bytes;
    const Bytes pixels = {0, 1}; // the end-of-picture code
    const uint32_t offset = 14 + 40 + 1024;
    Bytes out = {'B', 'M'};
    for (const auto &[value, bytes] :
         std::initializer_list<std::pair<uint32_t, int>>{{offset + 2, 4},
                                                         {0, 4},
                                                         {offset, 4},
                                                         {40, 4},
                                                         {30000, 4},
                                                         {30000, 4},
                                                         {1, 2},
                                                         {8, 2},
                                                         {1, 4},
                                                         {2, 4},
                                                         {2835, 4},
                                                         {2835, 4},
                                                         {256, 4},
                                                         {0, 4}}) {
        const Bytes b = little_endian(value, bytes);
        out.insert(out.end(), b.begin(), b.end());
    }
    out.resize(offset, 0);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

#endif
