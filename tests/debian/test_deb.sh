#!/bin/bash
# test_deb.sh DEBIAN_DIR: the binary packages that make deb built in DEBIAN_DIR, the program's
# (amd64) and its data files' (all): their runtime dependencies, exactly the files that each is to
# hold, the shipped program's hardening, and that apt would install them here.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
cd "$1"
deb=$(ls tarvolin_*_amd64.deb)
data_deb=$(ls tarvolin-data_*_all.deb)
version=$(dpkg-deb -f "$deb" Version)
failed=0

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in liballegro4.4 x11-utils "tarvolin-data (= $version)"; do
    grep -qF "$needed" <<<"$depends" || { echo "Depends lacks $needed"; failed=1; }
done
names=$(dpkg-deb -f "$deb" Depends; dpkg-deb -f "$data_deb" Depends)
names=$(tr ',' '\n' <<<"$names" | awk '{print $1}')
if grep -qxE -- '.*-dev|cmake|make|g\+\+|gcc|pkg-config|dat' <<<"$names"; then
    echo "Depends names a build tool or -dev package"
    failed=1
fi
[ "$(dpkg-deb -f "$data_deb" Multi-Arch)" = foreign ] ||
    { echo "$data_deb is not Multi-Arch: foreign, which an armhf program on arm64 needs"; failed=1; }

# Lines of the long description indented by more than one space are shown unwrapped, as is.
for package in "$deb" "$data_deb"; do
    if dpkg-deb -f "$package" Description | tail -n +2 | grep -q '^  '; then
        echo "$package: the long description has a line that apt shows verbatim"
        failed=1
    fi
done

# Every file that each package holds, with its mode: together the same as the one package had
# when CPack made it, and in each the Debian changelog and copyright file, which every package of
# Debian's archive carries. The program's package holds what its architecture builds, the data
# package what the build's generators make.
doc() {
    echo "-rw-r--r-- ./usr/share/doc/$1/changelog.Debian.gz"
    [ "$1" = tarvolin ] && echo "-rw-r--r-- ./usr/share/doc/$1/changelog.gz"
    echo "-rw-r--r-- ./usr/share/doc/$1/copyright"
}
expected="-rwxr-xr-x ./usr/bin/tarvolin
-rwxr-xr-x ./usr/libexec/tarvolin/tarvolin
-rw-r--r-- ./usr/share/applications/tarvolin.desktop
$(doc tarvolin)
-rw-r--r-- ./usr/share/man/man1/tarvolin.1.gz
-rw-r--r-- ./usr/share/metainfo/org.tarvolin.tarvolin.metainfo.xml"
expected_data="$(doc tarvolin-data)
$(for size in 128 16 22 24 256 32 48 64; do
    echo "-rw-r--r-- ./usr/share/icons/hicolor/${size}x${size}/apps/tarvolin.png"
done)
-rw-r--r-- ./usr/share/tarvolin/fonts.dat
-rw-r--r-- ./usr/share/tarvolin/hilf.bmp"
for package in "$deb" "$data_deb"; do
    want=$expected
    [ "$package" = "$data_deb" ] && want=$expected_data
    files=$(dpkg-deb -c "$package" | awk '$1 !~ /^d/ {print $1, $6}')
    if [ "$files" != "$want" ]; then
        echo "$package: its files differ from those it is to hold (< expected, > packaged):"
        diff <(echo "$want") <(echo "$files") || true
        failed=1
    fi
done

# The binary as the package ships it. Debian 12's C start files carry no control flow marks, so no
# program linked here can have them.
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
hardening-check --nocfprotection "$unpacked/usr/libexec/tarvolin/tarvolin" ||
    { echo "the shipped binary lacks Debian's hardening"; failed=1; }
file "$unpacked/usr/libexec/tarvolin/tarvolin" | grep -q ', stripped' ||
    { echo "the shipped binary is not stripped"; failed=1; }
dpkg-deb -x "$data_deb" "$unpacked"
for package in tarvolin tarvolin-data; do
    cmp "$unpacked/usr/share/doc/$package/copyright" "$source/debian/copyright" ||
        { echo "$package's copyright file is not debian/copyright"; failed=1; }
done
rm -rf "$unpacked"

if [ "$(id -u)" -eq 0 ]; then
    apt-get install -s "./$deb" "./$data_deb" >apt.log 2>&1 ||
        { cat apt.log; echo "apt refuses $deb and $data_deb"; failed=1; }
    rm -f apt.log
else
    echo "not root: skipping the simulated apt-get install"
fi
exit "$failed"
