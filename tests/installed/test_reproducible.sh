#!/bin/bash
# test_reproducible.sh SOURCE_DIR: builds what the package holds twice, from two clean clones in
# two folders of different names and depths, one after the other, and checks that fonts.dat, hilf.bmp, the program and the package come out byte for byte the same.
set -euo pipefail
source=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/tarvolin-repro-XXXXXX)
trap 'rm -rf "$work"' EXIT
started=$(date +%s)

# A clean clone of the last commit, or a copy of the tree where there is no git checkout.
fetch() {
    if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -c safe.directory='*' clone -q "$source" "$1"
    else
        mkdir -p "$1"
        tar -C "$source" --exclude='./build*' -cf - . | tar -C "$1" -xf -
    fi
}

build() {
    fetch "$1"
    (
        unset SOURCE_DATE_EPOCH
        cmake -S "$1" -B "$1/build" -DBUILD_TESTING=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
            >"$work/log" 2>&1
        cmake --build "$1/build" -j 2 --target tarvolin built_data_files desktop_files >>"$work/log" 2>&1
        cd "$1/build" && cpack -G DEB >>"$work/log" 2>&1
    ) || { cat "$work/log"; exit 1; }
}

build "$work/one"
build "$work/second/build-folder-two"

failed=0
deb=$(cd "$work/one/build" && ls tarvolin_*.deb)
for file in fonts.dat hilf.bmp tarvolin "$deb"; do
    first=$(sha256sum <"$work/one/build/$file" | cut -d' ' -f1)
    second=$(sha256sum <"$work/second/build-folder-two/build/$file" | cut -d' ' -f1)
    echo "$file: $first $second"
    [ "$first" = "$second" ] || { echo "$file differs between the two builds"; failed=1; }
done
echo "two builds and their comparison took $(($(date +%s) - started)) s"
exit "$failed"
