#!/bin/bash
# test_deb.sh DEBIAN_DIR: the binary package that make deb built in DEBIAN_DIR: its runtime
# dependencies, exactly the files that it is to hold, the shipped program's hardening, and that
# apt would install it here.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
cd "$1"
deb=$(ls tarvolin_*_amd64.deb)
failed=0

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in liballegro4.4 x11-utils; do
    grep -q "\b$needed\b" <<<"$depends" || { echo "Depends lacks $needed"; failed=1; }
done
names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
if grep -qxE -- '.*-dev|cmake|make|g\+\+|gcc|pkg-config|dat' <<<"$names"; then
    echo "Depends names a build tool or -dev package"
    failed=1
fi

# Lines of the long description indented by more than one space are shown unwrapped, as is.
if dpkg-deb -f "$deb" Description | tail -n +2 | grep -q '^  '; then
    echo "the long description has a line that apt shows verbatim"
    failed=1
fi

# Every file that the package holds, with its mode: the same as the package had when CPack made
# it, and the Debian changelog, which every package of Debian's archive carries.
expected="-rwxr-xr-x ./usr/bin/tarvolin
-rwxr-xr-x ./usr/libexec/tarvolin/tarvolin
-rw-r--r-- ./usr/share/applications/tarvolin.desktop
-rw-r--r-- ./usr/share/doc/tarvolin/changelog.Debian.gz
-rw-r--r-- ./usr/share/doc/tarvolin/changelog.gz
-rw-r--r-- ./usr/share/doc/tarvolin/copyright
$(for size in 128 16 22 24 256 32 48 64; do
    echo "-rw-r--r-- ./usr/share/icons/hicolor/${size}x${size}/apps/tarvolin.png"
done)
-rw-r--r-- ./usr/share/man/man1/tarvolin.1.gz
-rw-r--r-- ./usr/share/metainfo/org.tarvolin.tarvolin.metainfo.xml
-rw-r--r-- ./usr/share/tarvolin/fonts.dat
-rw-r--r-- ./usr/share/tarvolin/hilf.bmp"
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $1, $6}')
if [ "$files" != "$expected" ]; then
    echo "the package's files differ from those it is to hold (< expected, > packaged):"
    diff <(echo "$expected") <(echo "$files") || true
    failed=1
fi

# The binary as the package ships it. Debian 12's C start files carry no control flow marks, so no
# program linked here can have them.
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
hardening-check --nocfprotection "$unpacked/usr/libexec/tarvolin/tarvolin" ||
    { echo "the shipped binary lacks Debian's hardening"; failed=1; }
file "$unpacked/usr/libexec/tarvolin/tarvolin" | grep -q ', stripped' ||
    { echo "the shipped binary is not stripped"; failed=1; }
cmp "$unpacked/usr/share/doc/tarvolin/copyright" "$source/debian/copyright" ||
    { echo "the package's copyright file is not debian/copyright"; failed=1; }
rm -rf "$unpacked"

if [ "$(id -u)" -eq 0 ]; then
    apt-get install -s "./$deb" >apt.log 2>&1 || { cat apt.log; echo "apt refuses $deb"; failed=1; }
    rm -f apt.log
else
    echo "not root: skipping the simulated apt-get install"
fi
exit "$failed"
