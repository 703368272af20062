// byte_reader.h: a bounds-checked reader over bytes held in memory, with which the parser of the
// program's own form reads (own_form.cpp). Once a read runs past the end, `ok` stays false and
// every later read gives 0, so a check may read on and look at `ok` once. The parser's skip_*
// functions advance the reader past what they proved.
#ifndef TARVOLIN_BYTE_READER_H
#define TARVOLIN_BYTE_READER_H

#include <cstddef>
#include <cstdint>

struct Reader {
    const unsigned char *data;
    size_t size;
    size_t pos;
    bool ok;
};

// Whether `n` more bytes are there.
inline bool has(Reader &r, uint64_t n)
{
    if (!r.ok || n > r.size - r.pos)
        r.ok = false;
    return r.ok;
}

inline void skip(Reader &r, uint64_t n)
{
    if (has(r, n))
        r.pos += n;
}

// Numbers as pack_mgetw/pack_mgetl (big-endian) and pack_igetw/pack_igetl (little-endian) read
// them.
inline uint32_t read_be(Reader &r, int bytes)
{
    uint32_t value = 0;
    if (!has(r, bytes))
        return 0;
    for (int i = 0; i < bytes; i++)
        value = value << 8 | r.data[r.pos++];
    return value;
}

inline uint32_t read_le(Reader &r, int bytes)
{
    uint32_t value = 0;
    if (!has(r, bytes))
        return 0;
    for (int i = 0; i < bytes; i++)
        value |= static_cast<uint32_t>(r.data[r.pos++]) << (8 * i);
    return value;
}

#endif
