#!/bin/bash
# build-allegro.sh TARGET DIR SOURCE_DIR: builds Allegro 4.4.3.1 from Debian's source, fetched into
# SOURCE_DIR by fetch-allegro-source.sh and mended with patches/TARGET/, as a static library into
# DIR/install, once. TARGET is windows (cross-built for 64-bit Windows), sanitize (Linux with
# the sanitizers, for the sanitizer build) or browser (emscripten, run under emscripten-env.sh:
# the portable C sources and browser/'s platform layer, compiled here without Allegro's CMake,
# which knows no such platform). It compiles on JOBS processors (all by default). The library's
# output goes to DIR/build.log, shown only when the build fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 3 ] || { echo "usage: build-allegro.sh TARGET DIR SOURCE_DIR" >&2; exit 2; }
target=$1
jobs=${JOBS:-$(nproc)}

# Options common to every target: the library alone, static, without its add-ons.
options=(-DSHARED=off -DWANT_EXAMPLES=off -DWANT_TESTS=off -DWANT_TOOLS=off -DWANT_DOCS=off
    -DWANT_ALLEGROGL=off -DWANT_LOADPNG=off -DWANT_LOGG=off -DWANT_JPGALLEG=off)
# Per target: its build type, its options, and the files other than its patches that it builds
# with.
case $target in
windows)
    # With the Windows program's own toolchain file.
    toolchain=$here/../packaging/windows/mingw64.cmake
    build_type=Release
    options+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
    files=("$toolchain")
    ;;
sanitize)
    # Debian's configuration where it bears on the program: the X11 driver, no Linux console
    # drivers, no debug asserts (RelWithDebInfo sets no DEBUGMODE). Static, so no driver
    # modules; the program installs no sound, so ALSA and JACK, modules in Debian's build, stay
    # out. sanitize-project-include.cmake sets what differs for single files.
    include=$here/sanitize-project-include.cmake
    flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
    build_type=RelWithDebInfo
    options+=(-DCMAKE_C_FLAGS="$flags" -DCMAKE_PROJECT_INCLUDE="$include" -DWANT_MODULES=off
        -DWANT_LINUX_CONSOLE=off -DWANT_ALSA=off -DWANT_JACK=off -DWANT_X11=on)
    files=("$include")
    ;;
browser)
    # Allegro's generic Unix path with the assembler off, chosen by the two configuration
    # headers of browser/include, which come first on the include path; browser.c's drivers.
    layer=$here/browser
    files=("$layer"/browser.c "$layer"/include/allegro/platform/*.h)
    ;;
*) echo "build-allegro.sh: no such target: $target" >&2; exit 2 ;;
esac

mkdir -p "$2"
dir=$(cd "$2" && pwd)
install=$dir/install
stamp=$install/.built
shopt -s nullglob
patches=("$here/patches/$target"/*.patch)

# A change of the patches, the options (in this script) or the target's files rebuilds the library.
inputs=$(cat "${patches[@]}" "$0" "${files[@]}" | sha256sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ -f "$install/lib/liballeg.a" ] && [ "$(cat "$stamp")" = "$inputs" ]; then
    exit 0
fi
tarball=$(bash "$here/fetch-allegro-source.sh" "$3")

rm -rf "$dir/src" "$dir/build" "$install"
mkdir -p "$dir/src"
tar -xzf "$tarball" -C "$dir/src"
source_dir=$dir/src/allegro-4.4.3.1
for patch in "${patches[@]}"; do
    patch -d "$source_dir" -p1 -s <"$patch"
done

# The browser's library is compiled file by file: the library's own file lists, its portable
# sources, the C versions of its drawing routines and colour conversions; of the Unix port only
# the file functions.
build_for_browser() {
    local sources
    sources=$(sed -n '/^set(ALLEGRO_SRC_FILES/,/)/p;/^set(ALLEGRO_SRC_C_FILES/,/)/p' \
        "$source_dir/cmake/FileList.cmake" | grep -o 'src/[^ ]*\.c')
    mkdir -p "$dir/build"
    local compile="emcc -O2 -I$layer/include -I$source_dir/include -DALLEGRO_SRC -c"
    printf '%s\n' $sources src/unix/ufile.c |
        sed "s|^|$source_dir/|" |
        xargs -P "$jobs" -I{} sh -c \
            'o=$1/build/$(basename "$2" .c).o; '"$compile"' "$2" -o "$o"' _ "$dir" {} &&
        $compile "$layer/browser.c" -o "$dir/build/browser.c.o" &&
        mkdir -p "$install/lib" &&
        emar rcs "$install/lib/liballeg.a" "$dir/build"/*.o &&
        cp -r "$source_dir/include" "$install/include" &&
        cp "$layer"/include/allegro/platform/*.h "$install/include/allegro/platform/"
}

# The other targets with the library's own CMake build.
build_with_cmake() {
    cmake -S "$source_dir" -B "$dir/build" -DCMAKE_BUILD_TYPE="$build_type" \
        -DCMAKE_INSTALL_PREFIX="$install" "${options[@]}" &&
        cmake --build "$dir/build" -j "$jobs" --target allegro &&
        cmake --install "$dir/build"
}

# Every target's library ships with its licence beside it.
log=$dir/build.log
{
    if [ "$target" = browser ]; then build_for_browser; else build_with_cmake; fi &&
        cp "$source_dir/docs/txt/license.txt" "$install/license.txt"
} >"$log" 2>&1 || {
    tail -n 40 "$log" >&2
    echo "build-allegro.sh: the $target build failed, see $log" >&2
    exit 1
}
echo "$inputs" >"$stamp"
