// safe_files.h: font files and help pictures that the library loads safely although they are
// not the ones the build makes, written by `dat` and the library's own writers.
#ifndef TARVOLIN_SAFE_FILES_H
#define TARVOLIN_SAFE_FILES_H

#include <string>
#include <vector>

struct FontFile {
    std::string what;
    std::string path;
    // A font file whose objects 0 and 1 draw the same pixels as this one's.
    std::string reference;
};

// Writes the font files into `dir`, made from the build's data files in `data_dir`; needs the
// library started. Each holds two fonts as objects 0 and 1.
std::vector<FontFile> write_safe_font_files(const std::string &data_dir, const std::string &dir);

struct PictureFile {
    std::string what;
    std::vector<unsigned char> bytes;
    int width, height, bits;
    // The palette index that the help screen shows at a pixel of the picture.
    int (*index)(int x, int y);
};

// Pictures in the forms the library reads: OS/2 and Windows headers, 4, 8 and 24 bits.
std::vector<PictureFile> safe_pictures();

#endif
