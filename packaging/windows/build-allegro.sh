#!/bin/bash
# build-allegro.sh DIR SOURCE_DIR: mends Allegro 4.4.3.1's source, fetched from Debian into
# SOURCE_DIR by scripts/fetch-allegro-source.sh, with the patches beside this script and builds
# it for 64-bit Windows as a static library into DIR/install. The library stays in DIR, so it is
# built once.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
dir=$(cd "$1" && pwd)
install=$dir/install
stamp=$install/.built
jobs=$(($(nproc) < 2 ? $(nproc) : 2))

# A change of the patches or of this script rebuilds the library.
inputs=$(cat "$here"/allegro-patches/*.patch "$0" "$here/mingw64.cmake" | sha256sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ -f "$install/lib/liballeg.a" ] && [ "$(cat "$stamp")" = "$inputs" ]; then
    exit 0
fi

tarball=$(bash "$here/../../scripts/fetch-allegro-source.sh" "$2")

rm -rf "$dir/src" "$dir/build" "$install"
mkdir -p "$dir/src"
tar -xzf "$tarball" -C "$dir/src"
source_dir=$dir/src/allegro-4.4.3.1
for patch in "$here"/allegro-patches/*.patch; do
    patch -d "$source_dir" -p1 -s <"$patch"
done

cmake -S "$source_dir" -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$here/mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$install" -DSHARED=off \
    -DWANT_EXAMPLES=off -DWANT_TESTS=off -DWANT_TOOLS=off -DWANT_DOCS=off \
    -DWANT_ALLEGROGL=off -DWANT_LOADPNG=off -DWANT_LOGG=off -DWANT_JPGALLEG=off >/dev/null
cmake --build "$dir/build" -j "$jobs" --target allegro >/dev/null
cmake --install "$dir/build" --component Unspecified >/dev/null 2>&1 || cmake --install "$dir/build" >/dev/null
echo "$inputs" >"$stamp"
