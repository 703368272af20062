#!/bin/bash
# make-chroot.sh ARCH PI_DIR: makes PI_DIR/ARCH/root an amd64 Debian chroot that cross-builds
# Tarvolin for ARCH (arm64 or armhf) and runs its tests: the cross compilers, the ARCH libraries
# and the host tools of the build and the tests. ARCH is added to the chroot's dpkg only; the
# host's own package configuration stays as it is. Each chroot starts as a copy of one
# debootstrap minbase system, PI_DIR/base, made once from the archive that the host's apt
# sources name. A finished chroot is marked and kept: it is made again only when the list of its
# packages changes.
set -euo pipefail
arch=$1
pi_dir=$2
base=$pi_dir/base
root=$pi_dir/$arch/root
here=$(cd "$(dirname "$0")" && pwd)

case "$arch" in
arm64) qemu=qemu-aarch64-static ;;
armhf) qemu=qemu-arm-static ;;
*) echo "make-chroot.sh: no such architecture: $arch" >&2; exit 2 ;;
esac

# The build machine's tools, the same in both chroots, installed once into the base.
tools=(
    cmake make pkg-config dpkg-dev file  # the build, the package's dependencies
    imagemagick fonts-dejavu-core        # the icons, the fonts' sources
    xvfb x11-utils openbox               # the tests' X server, message boxes, window manager
)
# The architecture's own: its cross compilers and libraries.
target_packages=("crossbuild-essential-$arch" liballegro4-dev:$arch libfreetype-dev:$arch
    libgtest-dev:$arch libbenchmark-dev:$arch libx11-dev:$arch libxtst-dev:$arch
    libxres-dev:$arch)
wanted="${tools[*]} ${target_packages[*]}"
stamp=$root/.tarvolin-chroot
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
    exit 0
fi

# The first archive and suite of the host's sources: deb822 files or the one-line format.
mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
if [ -z "$mirror" ]; then
    mirror=$(awk '$1 == "deb" && $2 !~ /^\[/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
fi
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
if [ -z "$mirror" ] || [ -z "$suite" ]; then
    echo "make-chroot.sh: the host's apt sources name no archive" >&2
    exit 1
fi

started=$(date +%s)
# install ROOT PACKAGE...: installs the packages into the chroot.
install() {
    local into=$1
    shift
    "$here/in-chroot.sh" "$into" "$pi_dir" /bin/bash -euo pipefail -c '
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq --no-install-recommends "$@"
        apt-get clean
    ' install "$@"
}

if ! [ -f "$base/.tarvolin-base" ] || [ "$(cat "$base/.tarvolin-base")" != "${tools[*]}" ]; then
    rm -rf "$base"
    mkdir -p "$base"
    unshare --mount --propagation private -- \
        debootstrap --variant=minbase --arch=amd64 "$suite" "$base" "$mirror" >"$base.log" 2>&1 ||
        { tail -n 30 "$base.log" >&2; exit 1; }
    # No service starts in a chroot.
    printf '#!/bin/sh\nexit 101\n' >"$base/usr/sbin/policy-rc.d"
    chmod +x "$base/usr/sbin/policy-rc.d"
    install "$base" "${tools[@]}" >>"$base.log" 2>&1 || { tail -n 30 "$base.log" >&2; exit 1; }
    echo "${tools[*]}" >"$base/.tarvolin-base"
    echo "make-chroot.sh: the base system $base took $(($(date +%s) - started)) s"
fi
rm -rf "$root"
mkdir -p "$(dirname "$root")"
cp -a "$base" "$root"
rm "$root/.tarvolin-base"

# The emulator that CMake runs the build's own generators with.
cp "/usr/bin/$qemu" "$root/usr/bin/$qemu"

chroot "$root" dpkg --add-architecture "$arch"
install "$root" "${target_packages[@]}" >"$root.log" 2>&1 || { tail -n 30 "$root.log" >&2; exit 1; }
echo "$wanted" >"$stamp"
echo "make-chroot.sh: the $arch chroot took $(($(date +%s) - started)) s in all"
