#!/bin/bash
# test_cross_build.sh DEBIAN_DIR CHROOTS: cross-builds make deb's source package (in DEBIAN_DIR)
# for arm64 and armhf as a build daemon does, with no emulator: in a fresh copy of the clean
# chroot (make-chroot.sh's, in CHROOTS), in a user namespace whose binfmt_misc is empty, the
# packages of the architecture alone (build-in-chroot.sh), into DEBIAN_DIR/cross. The build's log
# shows binfmt_misc without an entry and that the program built there does not start; the
# packages are the program's and its debug symbols', for that architecture, holding the files of
# the amd64 package of make deb, and depend on its data package (Architecture: all), which only a
# native build makes. The Build-Depends marked <!cross>, which only the data files' generators
# take, are not installed for it.
set -euo pipefail
debian_dir=$(cd "$1" && pwd)
chroots=$2
here=$(cd "$(dirname "$0")" && pwd)
out=$debian_dir/cross
started=$(date +%s)
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

rm -rf "$out"
mkdir -p "$out"
cp "$debian_dir"/tarvolin_*.dsc "$debian_dir"/tarvolin_*.orig.tar.* \
    "$debian_dir"/tarvolin_*.debian.tar.* "$out/"
amd64_deb=$(ls "$debian_dir"/tarvolin_*_amd64.deb)
version=$(dpkg-deb -f "$amd64_deb" Version)
files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $1, $6}'; }
echo "the host's binfmt_misc: $(ls /proc/sys/fs/binfmt_misc 2>/dev/null | paste -sd' ')"
not_for_cross=$(sed -n 's/^Build-Depends: //p' "$out"/tarvolin_*.dsc | tr ',' '\n' |
    awk '/<!cross>/ {print $1}')
echo "not for a cross-build: $(paste -sd' ' <<<"$not_for_cross")"
[ -n "$not_for_cross" ] || fail "the source package marks no Build-Depends <!cross>"

for arch in arm64 armhf; do
    build_started=$(date +%s)
    bash "$here/../../packaging/debian/build-in-chroot.sh" "$arch" "$out" "$chroots" ||
        { fail "the $arch cross-build"; continue; }
    echo "the $arch cross-build: $(($(date +%s) - build_started)) s"
    log=$out/$arch.log
    grep -x 'in-chroot.sh: binfmt_misc of a user namespace of its own: register status' "$log" ||
        fail "the $arch build's log does not show an empty binfmt_misc"
    grep -x "build-in-chroot.sh: the $arch program does not start here: Exec format error" "$log" ||
        fail "the $arch build's log does not show that an $arch program cannot start there"

    for package in $not_for_cross; do
        ! grep -E "^Unpacking $package(:[a-z0-9]+)? " "$log" ||
            fail "the $arch cross-build installs $package, which it does not take"
    done

    built=$(cd "$out/$arch" && ls *.deb | paste -sd' ')
    [ "$built" = "tarvolin-dbgsym_${version}_$arch.deb tarvolin_${version}_$arch.deb" ] ||
        fail "the $arch build made $built, not the program's package and its debug symbols"
    deb=$out/$arch/tarvolin_${version}_$arch.deb
    [ -f "$deb" ] || continue
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb is not labelled $arch"
    dpkg-deb -f "$deb" Depends | grep -qF "tarvolin-data (= $version)" ||
        fail "$deb does not depend on tarvolin-data of its own version"
    diff <(files "$amd64_deb") <(files "$deb") ||
        fail "$deb holds other files than $(basename "$amd64_deb") (< amd64, > $arch)"
done
echo "the cross-builds and their checks took $(($(date +%s) - started)) s"
exit "$failed"
