#!/bin/bash
# install-deps.sh: installs the Debian packages that building, running and testing Tarvolin
# need, calling apt-get only when one of them is missing.
set -eu

packages=(
    g++ cmake make pkg-config          # build
    liballegro4-dev                    # the library, its dat tool and its runtime
    libfreetype-dev fonts-dejavu-core  # rasterising the fonts of fonts.dat
    x11-utils                          # xmessage for message boxes, xwininfo
    libgtest-dev libbenchmark-dev      # unit tests and benchmarks
    xvfb libx11-dev libxtst-dev        # an X server of the tests' own and real input
    libxres-dev                        # which process owns a window, to raise its input thread
    imagemagick                        # screenshots to PNG
    valgrind                           # instruction counts in the benchmarks
    dpkg-dev file                      # the Debian package: its library dependencies
    lintian devscripts git             # the package's checks, hardening-check, clean clones
    desktop-file-utils appstream       # validating the desktop entry and the metainfo
    openbox                            # a window manager for the desktop test
    g++-mingw-w64-x86-64 gcc-mingw-w64-x86-64         # the Windows program, cross-built,
    mingw-w64-x86-64-dev binutils-mingw-w64-x86-64    #   with DirectX's headers
    nsis zip icoutils                  # its installer, zip and icon
    wine wine64 googletest             # the Windows tests: Wine and GoogleTest's sources
    patch                              # mending Allegro's source for Windows
    debootstrap qemu-user-static       # the Raspberry Pi packages: chroots, ARM programs
    gcc libx11-dev libxext-dev libxpm-dev libxxf86vm-dev   # Allegro built with the sanitizers,
    libxcursor-dev libsm-dev libice-dev                    #   with its X11 driver
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$package")
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps.sh: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps.sh: run as root (or with sudo) to install these packages" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
