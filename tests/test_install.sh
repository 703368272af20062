#!/bin/bash
# test_install.sh BUILD_DIR: installs into a temporary prefix, checks what lands where, and starts
# the installed launcher from another folder in an X server of its own.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d /tmp/tarvolin-prefix-XXXXXX)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
for file in bin/tarvolin libexec/tarvolin/tarvolin share/tarvolin/fonts.dat \
    share/tarvolin/hilf.bmp share/applications/tarvolin.desktop \
    share/icons/hicolor/48x48/apps/tarvolin.png share/man/man6/tarvolin.6.gz; do
    if ! [ -f "$prefix/$file" ]; then
        echo "missing after install: $file"
        failed=1
    fi
done
for program in bin/tarvolin libexec/tarvolin/tarvolin; do
    [ -x "$prefix/$program" ] || { echo "not executable: $program"; failed=1; }
done
grep -q '^Categories=.*Education;.*Electronics;' "$prefix/share/applications/tarvolin.desktop" ||
    { echo "desktop entry without Education and Electronics"; failed=1; }
grep -q '^Exec=tarvolin$' "$prefix/share/applications/tarvolin.desktop" ||
    { echo "desktop entry does not start tarvolin"; failed=1; }
identify -format '%m %wx%h\n' "$prefix/share/icons/hicolor/48x48/apps/tarvolin.png" |
    grep -qx 'PNG 48x48' || { echo "the icon is no 48 x 48 PNG"; failed=1; }
gzip -dc "$prefix/share/man/man6/tarvolin.6.gz" | grep -q '^\.TH TARVOLIN 6' ||
    { echo "no man page in section 6"; failed=1; }
[ "$failed" -eq 0 ] || exit 1

# The launcher finds its data files from any working directory.
cd /
TARVOLIN_INSTALLED="$prefix/bin/tarvolin" "$here/with_xvfb.sh" "$build/tests/test_program" \
    --gtest_filter='InstalledLauncher.*'
