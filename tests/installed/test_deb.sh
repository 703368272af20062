#!/bin/bash
# test_deb.sh BUILD_DIR: builds the Debian package and checks its runtime dependencies, its files,
# Debian's own verdicts on it (lintian, hardening-check) and that apt would install it here.
set -euo pipefail
cd "$1"
rm -f tarvolin_*.deb
cpack -G DEB >/dev/null
deb=$(ls tarvolin_*.deb)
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

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in ./usr/bin/tarvolin ./usr/libexec/tarvolin/tarvolin ./usr/share/tarvolin/fonts.dat \
    ./usr/share/tarvolin/hilf.bmp ./usr/share/applications/tarvolin.desktop \
    ./usr/share/icons/hicolor/48x48/apps/tarvolin.png ./usr/share/man/man6/tarvolin.6.gz \
    ./usr/share/doc/tarvolin/copyright ./usr/share/doc/tarvolin/changelog.gz; do
    grep -qx -- "$file" <<<"$files" || { echo "the package lacks $file"; failed=1; }
done

# Every tag fails, down to the pedantic ones and infos; an info that stays needs an override.
lintian --pedantic -I "$deb" >lintian.log 2>&1 || true
if grep -E '^[EWIPX]: ' lintian.log; then
    echo "lintian tags the package"
    failed=1
fi
rm -f lintian.log

# The binary as the package ships it. Debian 12's C start files carry no control flow marks, so no
# program linked here can have them.
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
hardening-check --nocfprotection "$unpacked/usr/libexec/tarvolin/tarvolin" ||
    { echo "the shipped binary lacks Debian's hardening"; failed=1; }
file "$unpacked/usr/libexec/tarvolin/tarvolin" | grep -q ', stripped' ||
    { echo "the shipped binary is not stripped"; failed=1; }
rm -rf "$unpacked"

if [ "$(id -u)" -eq 0 ]; then
    apt-get install -s "./$deb" >apt.log 2>&1 || { cat apt.log; echo "apt refuses $deb"; failed=1; }
    rm -f apt.log
else
    echo "not root: skipping the simulated apt-get install"
fi
exit "$failed"
