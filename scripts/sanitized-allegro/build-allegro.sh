#!/bin/bash
# build-allegro.sh DIR SOURCE_DIR: builds Allegro 4.4.3.1 for Linux (X11) with AddressSanitizer
# and UndefinedBehaviorSanitizer into DIR/install, a static library that the sanitizer build
# links in place of Debian's, so that the sanitizers also see into the library's loaders and
# drawing. The tarball comes from scripts/fetch-allegro-source.sh into SOURCE_DIR; the patches
# beside this script mend what the sanitizers found on the program's way through the library.
# The library stays in DIR, so it is built once.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
dir=$(cd "$1" && pwd)
install=$dir/install
stamp=$install/.built
jobs=$(nproc)

# A change of the patches, the options or this script rebuilds the library.
inputs=$(cat "$here"/patches/*.patch "$here/allegro.cmake" "$0" | sha256sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ -f "$install/lib/liballeg.a" ] && [ "$(cat "$stamp")" = "$inputs" ]; then
    exit 0
fi
tarball=$(bash "$here/../fetch-allegro-source.sh" "$2")

rm -rf "$dir/src" "$dir/build" "$install"
mkdir -p "$dir/src"
tar -xzf "$tarball" -C "$dir/src"
source_dir=$dir/src/allegro-4.4.3.1
for patch in "$here"/patches/*.patch; do
    patch -d "$source_dir" -p1 -s <"$patch"
done

# Debian's configuration where it bears on the program: the X11 driver, no Linux console
# drivers, no debug asserts (RelWithDebInfo sets no DEBUGMODE). Static, so no driver modules;
# the program installs no sound, so ALSA and JACK, modules in Debian's build, stay out.
# allegro.cmake sets what differs for single files. The library's own warnings go to
# DIR/build.log, shown only when the build fails.
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
log=$dir/build.log
{
    cmake -S "$source_dir" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_INSTALL_PREFIX="$install" -DCMAKE_C_FLAGS="$flags" \
        -DCMAKE_PROJECT_INCLUDE="$here/allegro.cmake" -DSHARED=off -DWANT_MODULES=off \
        -DWANT_LINUX_CONSOLE=off -DWANT_ALSA=off -DWANT_JACK=off -DWANT_X11=on \
        -DWANT_EXAMPLES=off -DWANT_TESTS=off -DWANT_TOOLS=off -DWANT_DOCS=off \
        -DWANT_ALLEGROGL=off -DWANT_LOADPNG=off -DWANT_LOGG=off -DWANT_JPGALLEG=off &&
        cmake --build "$dir/build" -j "$jobs" --target allegro &&
        cmake --install "$dir/build"
} >"$log" 2>&1 || {
    tail -n 40 "$log" >&2
    echo "build-allegro.sh: the build failed, see $log" >&2
    exit 1
}
echo "$inputs" >"$stamp"
