#!/bin/bash
# test_install.sh BUILD_DIR: installs into a temporary prefix, checks what lands where and what
# the desktop's validators say of it, and starts the installed launcher from another folder in an
# X server of its own, once bare and once under openbox.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
with_xvfb=$here/../support/with_xvfb.sh
prefix=$(mktemp -d /tmp/tarvolin-prefix-XXXXXX)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
for file in bin/tarvolin libexec/tarvolin/tarvolin share/tarvolin/fonts.dat \
    share/tarvolin/hilf.bmp share/applications/tarvolin.desktop \
    share/man/man1/tarvolin.1.gz share/metainfo/org.tarvolin.tarvolin.metainfo.xml \
    share/doc/tarvolin/LICENSE share/doc/tarvolin/copyright \
    share/doc/tarvolin/changelog.gz; do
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
grep -qx 'StartupWMClass=Tarvolin' "$prefix/share/applications/tarvolin.desktop" ||
    { echo "desktop entry does not name the window's class"; failed=1; }
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/tarvolin.png
    identify -format '%m %wx%h\n' "$icon" 2>/dev/null | grep -qx "PNG ${size}x${size}" ||
        { echo "no ${size} x ${size} PNG icon"; failed=1; }
done
hints=$(desktop-file-validate "$prefix/share/applications/tarvolin.desktop" 2>&1) || true
[ -z "$hints" ] || { echo "desktop-file-validate: $hints"; failed=1; }
appstreamcli validate --no-net "$prefix/share/metainfo/org.tarvolin.tarvolin.metainfo.xml" ||
    { echo "appstreamcli refuses the metainfo"; failed=1; }
gzip -dc "$prefix/share/man/man1/tarvolin.1.gz" | grep -q '^\.TH TARVOLIN 1' ||
    { echo "no man page in section 1"; failed=1; }
[ "$failed" -eq 0 ] || exit 1

# The launcher finds its data files from any working directory.
cd /
TARVOLIN_INSTALLED="$prefix/bin/tarvolin" "$with_xvfb" "$build/tests/test_program" \
    --gtest_filter='InstalledLauncher.*'
TARVOLIN_INSTALLED="$prefix/bin/tarvolin" TARVOLIN_ICONS="$prefix/share/icons/hicolor" \
    TARVOLIN_WM_SHOT="$build/openbox-window.png" \
    "$with_xvfb" "$here/with_openbox.sh" "$build/tests/test_window_manager"
