// make_font_file: writes the fonts that dat grabbed from the glyph grids in the program's own
// form, with the same writer that the trial's child uses, so that the built font file needs no
// trial.
#include "own_form.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_font_file GRABBED.dat OUT.dat\n");
        return 2;
    }
    install_allegro(SYSTEM_NONE, &errno, atexit);
    DATAFILE *fonts = load_datafile(argv[1]);
    std::vector<unsigned char> form;
    if (!fonts || !write_font_form(fonts, form)) {
        std::fprintf(stderr, "make_font_file: %s holds no two fonts of the program's form\n",
                     argv[1]);
        return 1;
    }
    unload_datafile(fonts);
    std::FILE *out = std::fopen(argv[2], "wb");
    const bool written = out && std::fwrite(form.data(), 1, form.size(), out) == form.size();
    if (!out || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "make_font_file: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
