// file_bytes.h: whole files and numbers as bytes, for tests that damage data files.
#ifndef TARVOLIN_FILE_BYTES_H
#define TARVOLIN_FILE_BYTES_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<unsigned char> read_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string &path, const std::vector<unsigned char> &bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

// `value` as `bytes` little-endian bytes, as BMP headers store their numbers.
inline std::vector<unsigned char> little_endian(uint32_t value, int bytes)
{
    std::vector<unsigned char> out;
    for (int i = 0; i < bytes; i++)
        out.push_back(value >> (8 * i) & 255);
    return out;
}

#endif
