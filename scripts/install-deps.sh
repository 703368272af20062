#!/bin/bash
# install-deps.sh NEED...: makes sure that the Debian packages that each NEED takes are installed.
# As root it installs the missing ones with apt-get (and calls apt-get only then); as another
# user it names them and the command that installs them, and fails.
#   build     building, running and installing Tarvolin (make run, make install)
#   deb       its Debian source package and amd64 packages (make deb; make pi too)
#   test      the tests, the benchmarks and the screenshots (make test, make bench), Wine among
#             them for the Windows build's tests
#   sanitize  Allegro built with the sanitizers, for the sanitizer build of the tests
#   windows   the Windows program, its installer and zip (make windows)
#   pi        the Raspberry Pi packages (make pi)
#   web       the program in the browser, its page and single file (make web)
#   all       all of them (make test)
set -eu

need_build=(
    g++ cmake make pkg-config          # the build
    liballegro4-dev                    # the library, its dat tool that makes fonts.dat, its runtime
    libfreetype-dev fonts-dejavu-core  # rasterising the fonts of fonts.dat
    imagemagick                        # the icons: Allegro's BMPs to transparent PNGs
    dpkg-dev                           # the release date, read from the changelog at configure time
    x11-utils                          # xmessage, which shows the program's message boxes
)
need_deb=(
    git xz-utils                       # the orig tarball: the last commit, packed
    debhelper                          # debian/rules (dh, its cmake build)
    fakeroot                           # its binary target as a user (Debian 12's dpkg wants root)
    libgtest-dev                       # the unit tests that the package's build runs
)
need_test=(
    libgtest-dev libbenchmark-dev      # unit tests and benchmarks
    xvfb libx11-dev libxtst-dev        # an X server of the tests' own and real input
    libxres-dev                        # which process owns a window, to raise its input thread
    valgrind                           # instruction counts in the benchmarks
    strace                             # that a run creates, renames or removes no file
    file lintian devscripts git        # the package: its program, lintian, hardening-check, the commit
    blhc licensecheck                  # its build logs' flags, its copyright file against the source
    autopkgtest                        # the source package's tests against its built packages
    piuparts                           # installing and purging them in a clean chroot
    reprotest faketime disorderfs      # two builds of it, the second varied (time, file order)
    desktop-file-utils appstream       # validating the desktop entry and the metainfo
    openbox                            # a window manager for the desktop test
    wine wine64                        # the Windows build's tests
    chromium firefox-esr nodejs        # the page's tests and bench (nodejs brings npm here)
    nginx-light libnginx-mod-http-brotli-static   # the page behind a real web server, with its compressed copies
    orca at-spi2-core dbus             # the page with a real screen reader: Orca on the accessibility bus,
    speech-dispatcher espeak-ng        #   its speech through speech-dispatcher and espeak-ng,
    xdotool                            #   driven by real X keys
)
need_sanitize=(
    gcc patch                          # Allegro's C sources and the mend of its X11 keyboard
    libx11-dev libxext-dev libxpm-dev libxxf86vm-dev   # its X11 driver
    libxcursor-dev libsm-dev libice-dev
)
need_windows=(
    g++-mingw-w64-x86-64 gcc-mingw-w64-x86-64         # the Windows program, cross-built,
    mingw-w64-x86-64-dev binutils-mingw-w64-x86-64    #   with DirectX's headers
    patch                              # mending Allegro's source for Windows
    nsis zip icoutils                  # its installer, zip and icon
    googletest                         # GoogleTest's sources, for its tests
)
need_web=(
    emscripten                         # Allegro and the program compiled for the browser
    nodejs                             # emcc's own tools, the page's assembly (assemble.mjs)
    googletest                         # GoogleTest's sources, for the unit tests under node
)
need_pi=(
    debootstrap qemu-user-static       # the chroots that build (clean and cross), ARM programs
)

[ $# -gt 0 ] || { echo "usage: install-deps.sh build|deb|test|sanitize|windows|pi|web|all..." >&2; exit 2; }
needs=()
for need; do
    case $need in
    all) needs+=(build deb test sanitize windows pi web) ;;
    build | deb | test | sanitize | windows | pi | web) needs+=("$need") ;;
    *) echo "install-deps.sh: no such need: $need" >&2; exit 2 ;;
    esac
done

missing=()
for need in "${needs[@]}"; do
    declare -n packages="need_$need"
    for package in "${packages[@]}"; do
        status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
        if [ "$status" != installed ] && ! [[ " ${missing[*]} " == *" $package "* ]]; then
            missing+=("$package")
        fi
    done
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps.sh: missing Debian packages (for ${needs[*]}): ${missing[*]}" >&2
    echo "install-deps.sh: install them as root with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "install-deps.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
