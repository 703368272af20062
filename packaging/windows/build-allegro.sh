#!/bin/bash
# build-allegro.sh DIR: fetches Allegro 4.4.3.1's source from Debian, mends it with the patches
# beside this script and builds it for 64-bit Windows as a static library into DIR/install.
# The tarball and the library stay in DIR, so both are fetched and built once.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
dir=$(cd "$1" && pwd)
tarball=$dir/allegro4.4_4.4.3.1.orig.tar.gz
sha256=ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4
install=$dir/install
stamp=$install/.built
jobs=$(($(nproc) < 2 ? $(nproc) : 2))

# A change of the patches or of this script rebuilds the library.
inputs=$(cat "$here"/allegro-patches/*.patch "$0" "$here/mingw64.cmake" | sha256sum | cut -d' ' -f1)
if [ -f "$stamp" ] && [ -f "$install/lib/liballeg.a" ] && [ "$(cat "$stamp")" = "$inputs" ]; then
    exit 0
fi

tarball_is_sound() { [ -f "$tarball" ] && echo "$sha256  $tarball" | sha256sum -c --quiet - 2>/dev/null; }

# The source comes through apt with a sources list of its own, so that the machine's apt
# configuration, lists and caches stay as they are.
if ! tarball_is_sound; then
    rm -f "$tarball"
    apt_dir=$dir/apt
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    # A copy of the system's entries as source entries: deb822 files, else the one-line list.
    sources=$apt_dir/debian-src.sources
    for file in /etc/apt/sources.list.d/*.sources; do
        if [ -f "$file" ]; then
            sed 's/^Types:.*/Types: deb-src/' "$file"
            echo
        fi
    done >"$sources"
    if ! [ -s "$sources" ]; then
        sources=$apt_dir/debian-src.list
        cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
            sed -n 's/^deb \(.*\)/deb-src \1/p' >"$sources"
    fi
    apt_options=(-o Dir::Etc::SourceList="$sources" -o Dir::Etc::SourceParts=/dev/null
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
    apt-get "${apt_options[@]}" -qq update
    # The package's debian.tar.xz may be gone from the mirror; only the .orig tarball matters.
    (cd "$dir" && apt-get "${apt_options[@]}" -qq source --download-only allegro4.4) || true
    if ! tarball_is_sound; then
        echo "build-allegro.sh: no allegro4.4_4.4.3.1.orig.tar.gz with sha256 $sha256" >&2
        exit 1
    fi
fi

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
