#!/bin/bash
# run_pi_tests.sh BUILD_DIR PI_DIR DEBIAN_DIR: checks the ARM packages and programs that `make pi`
# built in PI_DIR, the packages from the source package in DEBIAN_DIR, against the amd64 build in
# BUILD_DIR. The data package (Architecture: all) beside them, as make deb built it. For arm64
# and armhf: the package's architecture, dependencies (the data package of the same version),
# files (the amd64 package's), hardening and lintian's verdict; the unit, frame and real-program
# tests of the ARM build, run under qemu-user in its chroot against an X server of their own; the
# menu, both calculators at 4700 Ohm 5 % and the help screen against the amd64 program's, pixel
# for pixel; and a second build of the package in the clean chroot with build-in-chroot.sh's
# variations (another path and user, one processor, umask, time zone, locale), whose packages
# must be byte for byte the same. Runs under with_xvfb.sh, whose display the amd64 program's
# pictures are taken on.
set -uo pipefail
build=$(cd "$1" && pwd)
pi_dir=$(cd "$2" && pwd)
debian_dir=$(cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
in_chroot=$source/packaging/pi/in-chroot.sh
upload_only=$(grep -v '^#' "$source/tests/debian/upload-only-tags" | paste -sd'|')
# And those of Debian 12's lintian alone, whose packages these are.
upload_only+="|$(grep -v '^#' "$source/tests/debian/debian12-tags" | paste -sd'|')"
screens=(menu calculator-4 calculator-5 help)
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}
elapsed() { echo "$(($(date +%s) - $1)) s"; }
# Of the ARM builds' tests, all but the install test, which installs for this machine, and the
# endurance runs (200 cycles through every screen, 10,000 random
# frames), which test the same code as the amd64 build's and take minutes under emulation.
arm_skipped='^(install|program_cycles|soak)$'
# Nothing runs beside this test: half the machine's processors for the emulated tests, at least
# two and at most six, as each emulated program takes a processor and its X server more.
arm_jobs=$(($(nproc) / 2))
arm_jobs=$((arm_jobs < 2 ? 2 : arm_jobs > 6 ? 6 : arm_jobs))

bash "$source/packaging/pi/binfmt.sh" || exit 1

# The data package that both architectures' packages take, as make deb built it natively.
amd64_deb=$(ls "$debian_dir"/tarvolin_*_amd64.deb)
data_deb=$(cd "$debian_dir" && ls tarvolin-data_*_all.deb)
cmp "$debian_dir/$data_deb" "$pi_dir/$data_deb" || fail "$pi_dir lacks make deb's $data_deb"

# shots FOLDER COMMAND...: the pictures of the four screens that test_program, run by COMMAND,
# takes into FOLDER (as the program's test sees it).
shots() {
    local folder=$1
    shift
    TARVOLIN_SHOTS_DIR=$folder "$@" --gtest_also_run_disabled_tests --gtest_filter='*Screenshots'
}
started=$(date +%s)
rm -rf "$pi_dir"/shots-*
mkdir -p "$pi_dir/shots-amd64"
shots "$pi_dir/shots-amd64" "$build/tests/test_program" >"$pi_dir/shots-amd64.log" 2>&1 ||
    { cat "$pi_dir/shots-amd64.log"; fail "the amd64 program's pictures"; }
echo "the amd64 program's pictures: $(elapsed "$started")"

for arch in arm64 armhf; do
    echo "== $arch"
    root=$pi_dir/$arch/root
    deb=$(cd "$pi_dir" && ls tarvolin_*_"$arch".deb 2>/dev/null)
    if [ -z "$deb" ] || ! [ -d "$pi_dir/$arch/build" ]; then
        fail "no $arch package in $pi_dir: run make pi"
        continue
    fi

    [ "$(dpkg-deb -f "$pi_dir/$deb" Architecture)" = "$arch" ] || fail "$deb is not labelled $arch"
    depends=$(dpkg-deb -f "$pi_dir/$deb" Depends)
    echo "Depends: $depends"
    for needed in liballegro4.4 x11-utils libc6; do
        grep -q "\b$needed\b" <<<"$depends" || fail "$deb: Depends lacks $needed"
    done
    grep -qF "tarvolin-data (= $(dpkg-deb -f "$pi_dir/$deb" Version))" <<<"$depends" ||
        fail "$deb: Depends lacks tarvolin-data of its own version"
    # The files of the amd64 package: the data files are tarvolin-data's, beside it.
    diff <(dpkg-deb -c "$amd64_deb" | awk '$1 !~ /^d/ {print $1, $6}') \
        <(dpkg-deb -c "$pi_dir/$deb" | awk '$1 !~ /^d/ {print $1, $6}') ||
        fail "$deb holds other files than the amd64 package (< amd64, > $arch)"
    unpacked=$(mktemp -d)
    dpkg-deb -x "$pi_dir/$deb" "$unpacked"
    kind=$(file -b "$unpacked/usr/libexec/tarvolin/tarvolin")
    echo "the program: $kind"
    case $arch in
    arm64) machine='ARM aarch64' ;;
    armhf) machine='ARM, EABI5' ;;
    esac
    grep -q "^ELF .*$machine.*, stripped" <<<"$kind" || fail "$deb: the program is not a stripped $arch binary"
    hardening-check --nocfprotection "$unpacked/usr/libexec/tarvolin/tarvolin" 2>/dev/null ||
        fail "$deb: the program lacks Debian's hardening"
    rm -rf "$unpacked"
    # Every tag fails, down to the pedantic, informational and experimental ones, but those that
    # only an upload settles.
    changes=$(ls "$debian_dir/$arch"/tarvolin_*_"$arch".changes)
    lintian --pedantic -I -E "$changes" >"$pi_dir/lintian-$arch.log" 2>&1
    echo "lintian --pedantic -I -E $(basename "$changes"):"
    cat "$pi_dir/lintian-$arch.log"
    grep -E '^[EWIPXO]: ' "$pi_dir/lintian-$arch.log" | grep -vE "^[WIPX]: tarvolin: ($upload_only)( |$)" &&
        fail "lintian tags the $arch packages beyond what an upload settles"

    # qemu-user keeps a program's address-space limit from the host, where it would starve the
    # emulator, so the trial's memory cap holds on a real ARM kernel but not here, and the
    # resident size of a program is the emulator's: the tests that rest on these skip where
    # TARVOLIN_EMULATOR is set, and run on amd64 (the trial's table of harmful files under Wine
    # too).
    started=$(date +%s)
    env TARVOLIN_EMULATOR=qemu-user "$in_chroot" "$root" "$pi_dir" /bin/bash -c "cd /pi/$arch/build &&
        ctest --output-on-failure -j $arm_jobs -E '$arm_skipped'" || fail "the $arch tests under qemu"
    echo "the $arch tests under qemu: $(elapsed "$started")"

    started=$(date +%s)
    mkdir -p "$pi_dir/shots-$arch"
    shots "/pi/shots-$arch" "$in_chroot" "$root" "$pi_dir" /src/tests/support/with_xvfb.sh \
        "/pi/$arch/build/tests/test_program" >"$pi_dir/shots-$arch.log" 2>&1 ||
        { cat "$pi_dir/shots-$arch.log"; fail "the $arch program's pictures"; }
    for screen in "${screens[@]}"; do
        differing=$(compare -metric AE "$pi_dir/shots-amd64/$screen.png" \
            "$pi_dir/shots-$arch/$screen.png" null: 2>&1)
        echo "$screen: $differing pixels differ between amd64 and $arch"
        [ "$differing" = 0 ] || fail "$arch's $screen differs from amd64's"
    done
    echo "the $arch program's pictures: $(elapsed "$started")"

    started=$(date +%s)
    if bash "$source/packaging/debian/build-in-chroot.sh" "$arch" "$debian_dir" "$pi_dir" \
        "$arch-again" >/dev/null; then
        for built in $(cd "$debian_dir/$arch" && ls *.deb); do
            first=$(sha256sum <"$debian_dir/$arch/$built" | cut -d' ' -f1)
            second=$(sha256sum <"$debian_dir/$arch-again/$built" | cut -d' ' -f1)
            echo "$built: $first $second"
            [ "$first" = "$second" ] ||
                fail "$built differs between two builds (the second is in $debian_dir/$arch-again)"
        done
    else
        fail "the second $arch build"
    fi
    echo "the second $arch build: $(elapsed "$started")"
done
exit "$failed"
