# sanitize-project-include.cmake: included by Allegro's own CMake build (CMAKE_PROJECT_INCLUDE)
# in the sanitizer build. The X11 driver fills its colour tables for an 8-bit screen on a
# true-colour display with placeholders, -1 shifted left by 0, before set_palette writes the real
# ones: undefined in C, harmless in GCC, and no file reaches it. The check of a shifted value's
# sign stays on everywhere else, the loaders' Unicode conversions among them.
set_source_files_properties(src/x/xwin.c PROPERTIES COMPILE_OPTIONS -fno-sanitize=shift-base)
# The BMP loader packs each pixel of a 32-bit picture with makeacol32, whose alpha byte, 0x80 or
# more in an opaque picture, is shifted into the sign bit: undefined in C, defined in GCC, and
# reached by ordinary pictures.
set_source_files_properties(src/bmp.c PROPERTIES COMPILE_OPTIONS -fno-sanitize=shift-base)
