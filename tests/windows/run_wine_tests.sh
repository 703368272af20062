#!/bin/bash
# run_wine_tests.sh BUILD_DIR WINDOWS_DIR TEST...: the Windows build's tests under Wine, in a Wine
# prefix of their own that is removed afterwards; runs inside with_xvfb.sh. The cross-built test
# programs TEST... (those that the tests' folders mark WINDOWS); then the installer's silent
# install, the installed program driven by real input (test_wine_program), and the uninstaller.
set -uo pipefail
build=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
shift 2
tests=("$@")
program=$windows/program
setup=$(ls "$windows"/tarvolin-*-win64-setup.exe 2>/dev/null | head -n 1)
needed=("$setup" "$program/wine_probe.exe")
for test in "${tests[@]}"; do
    needed+=("$program/tests/$test.exe")
done
for file in "${needed[@]}"; do
    if ! [ -f "$file" ]; then
        echo "run_wine_tests.sh: ${file:-the installer} is missing: make windows first" >&2
        exit 1
    fi
done

export WINEPREFIX WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
WINEPREFIX=$(mktemp -d /tmp/tarvolin-wine-XXXXXX)
work=$(mktemp -d /tmp/tarvolin-wine-work-XXXXXX)
trap 'wineserver -k 2>/dev/null; rm -rf "$WINEPREFIX" "$work"' EXIT
# Wine's menu builder is off, and what Wine and its tools write into a home (menus, icons,
# caches) goes into a home of this run's own.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
    XDG_CACHE_HOME=$work/home/.cache XDG_STATE_HOME=$work/home/.local/state
mkdir -p "$HOME"

failed=0
fail() { echo "FAILED: $*"; failed=1; }
seconds() { echo "$(($(date +%s) - start))s"; }

start=$(date +%s)
wineboot -i >/dev/null 2>&1 || { echo "wineboot failed"; exit 1; }
echo "Wine prefix made in $(seconds)"

# The test programs, with the data files in their working folder as on Linux.
cp "$build/fonts.dat" "$build/hilf.bmp" "$work/"
# Each on a Wine server of its own: after test_trial has ended children through their job
# object, the next program under the same server could hang in its exit, its tests all passed.
for test in "${tests[@]}"; do
    start=$(date +%s)
    (cd "$work" && timeout 300 wine "$program/tests/$test.exe" --gtest_brief=1) ||
        fail "$test under Wine"
    echo "$test under Wine: $(seconds)"
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
done

start=$(date +%s)
timeout 120 wine "$setup" /S || fail "the installer's status"
install_dir=$WINEPREFIX/drive_c/Program\ Files/Tarvolin
shortcut=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Tarvolin.lnk
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvolin'
installed=(tarvolin.exe fonts.dat hilf.bmp LICENSE.txt uninstall.exe)
for file in "${installed[@]}"; do
    [ -f "$install_dir/$file" ] || fail "not installed: $file"
done
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
# The program's version resource is in German, the language that its block names.
wrestool -l "$install_dir/tarvolin.exe" | grep -q 'language=1031 \[type=version' ||
    fail "the program's version resource is not labelled German"
# The shortcut starts the program in its install folder, where its data files lie.
strings -el "$shortcut" 2>/dev/null | grep -qix 'C:\\Program Files\\Tarvolin' ||
    strings "$shortcut" | grep -qi 'C:\\Program Files\\Tarvolin$' ||
    fail "the shortcut's working folder is not the install folder"
wine reg query "$uninstall_key" /v UninstallString 2>/dev/null | grep -q 'uninstall.exe' ||
    fail "no uninstaller among the installed programs"
echo "silent install: $(seconds)"

# The program from its install folder, a copy in a folder without fonts.dat, and one whose
# fonts.dat holds an object of type FF FF FF FF, on which the library calls a null loader.
mkdir -p "$work/no-fonts" "$work/harmful-fonts"
cp "$install_dir/tarvolin.exe" "$install_dir/hilf.bmp" "$work/no-fonts/"
cp "$install_dir/tarvolin.exe" "$install_dir/hilf.bmp" "$work/harmful-fonts/"
printf 'slh.ALL.\0\0\0\1\377\377\377\377\0\0\0\0\0\0\0\0' >"$work/harmful-fonts/fonts.dat"
start=$(date +%s)
TARVOLIN_WINE_INSTALL_DIR=$install_dir TARVOLIN_WINE_NO_FONTS_DIR=$work/no-fonts \
    TARVOLIN_WINE_HARMFUL_FONTS_DIR=$work/harmful-fonts \
    TARVOLIN_WINE_PROBE=$program/wine_probe.exe "$build/tests/test_wine_program" ||
    fail "the installed program under Wine"
echo "installed program: $(seconds)"

# The uninstaller copies itself away and runs from there: wait for the folder to go.
start=$(date +%s)
timeout 60 wine "$install_dir/uninstall.exe" /S || fail "the uninstaller's status"
for _ in $(seq 300); do
    [ -e "$install_dir" ] || [ -e "$shortcut" ] || break
    sleep 0.1
done
[ -e "$install_dir" ] && fail "left after uninstall: $(ls -A "$install_dir" | tr '\n' ' ')"
[ -e "$shortcut" ] && fail "the shortcut is left after uninstall"
wine reg query "$uninstall_key" >/dev/null 2>&1 && fail "the uninstall entry is left"
echo "uninstall: $(seconds)"
exit "$failed"
