#!/bin/bash
# make-chroot.sh KIND DIR: makes the Debian chroots of the builds that are made in one, from the
# archive that the host's apt sources name, so that the host's own package configuration stays
# as it is. All but trixie and unstable start as copies of one debootstrap minbase system of the
# host's release, DIR/minbase, made once.
#   clean         DIR/clean/root, a build daemon's chroot: minbase, build-essential, fakeroot
#                 and an unprivileged user, builder; each Debian package is built in a fresh
#                 copy with its Build-Depends alone (packaging/debian/build-in-chroot.sh)
#   trixie,       DIR/KIND/root, the same for Debian 13, the newest release, and for unstable,
#   unstable      where an upload goes, each from a minbase system of its own
#                 (DIR/minbase-KIND), with its lintian and appstream, which judge the packages
#                 built there. The archive here serves unstable with Release files whose
#                 Valid-Until has passed: the chroot's own apt configuration lets them pass.
#   arm64, armhf  DIR/KIND/root, which cross-builds Tarvolin and its tests for KIND and runs
#                 them: the cross compilers, the KIND libraries and the host tools of the build
#                 and the tests. KIND is added to the chroot's dpkg only. The tools are installed
#                 once into DIR/base, of which each is a copy.
# A finished chroot is marked and kept: it is made again only when the list of its packages
# changes.
set -euo pipefail
kind=$1
pi_dir=$2
minbase=$pi_dir/minbase
release=
case "$kind" in trixie | unstable) release=$kind minbase=$pi_dir/minbase-$kind ;; esac
base=$pi_dir/base
root=$pi_dir/$kind/root
here=$(cd "$(dirname "$0")" && pwd)

case "$kind" in
clean | trixie | unstable) ;;
arm64) qemu=qemu-aarch64-static ;;
armhf) qemu=qemu-arm-static ;;
*) echo "make-chroot.sh: no such chroot: $kind" >&2; exit 2 ;;
esac

# The build machine's tools, the same in both chroots, installed once into the base.
tools=(
    cmake make pkg-config dpkg-dev       # the build, the release date from the changelog
    imagemagick fonts-dejavu-core        # the icons, the fonts' sources
    xvfb x11-utils openbox               # the tests' X server, message boxes, window manager
)
# fakeroot: dpkg before 1.22.13 (Debian 12) builds a package that names no Rules-Requires-Root
# as root, through fakeroot, as its build daemons do.
if [ "$kind" = clean ]; then
    wanted="build-essential fakeroot builder"
elif [ -n "$release" ]; then
    wanted="build-essential fakeroot lintian appstream builder"
else
    # The architecture's own: its cross compilers and libraries.
    arch=$kind
    target_packages=("crossbuild-essential-$arch" liballegro4-dev:$arch libfreetype-dev:$arch
        libgtest-dev:$arch libbenchmark-dev:$arch libx11-dev:$arch libxtst-dev:$arch
        libxres-dev:$arch)
    wanted="${tools[*]} ${target_packages[*]}"
fi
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
[ -z "$release" ] || suite=$release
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

if ! [ -f "$minbase/.tarvolin-minbase" ]; then
    rm -rf "$minbase"
    mkdir -p "$minbase"
    unshare --mount --propagation private -- \
        debootstrap --variant=minbase --arch=amd64 "$suite" "$minbase" "$mirror" >"$minbase.log" 2>&1 ||
        { tail -n 30 "$minbase.log" >&2; exit 1; }
    # Its Release files' Valid-Until may have passed (unstable's does here); the archive's
    # signature still proves them.
    [ -z "$release" ] ||
        echo 'Acquire::Check-Valid-Until "false";' >"$minbase/etc/apt/apt.conf.d/50valid-until"
    # No service starts in a chroot.
    printf '#!/bin/sh\nexit 101\n' >"$minbase/usr/sbin/policy-rc.d"
    chmod +x "$minbase/usr/sbin/policy-rc.d"
    echo "$suite $mirror" >"$minbase/.tarvolin-minbase"
    echo "make-chroot.sh: the minbase system $minbase took $(($(date +%s) - started)) s"
fi
# copy FROM: makes root a copy of the chroot FROM, without FROM's mark.
copy() {
    rm -rf "$root"
    mkdir -p "$(dirname "$root")"
    cp -a "$1" "$root"
    rm "$root"/.tarvolin-*
}

if [ "$kind" = clean ] || [ -n "$release" ]; then
    copy "$minbase"
    install "$root" ${wanted% builder} >"$root.log" 2>&1 || { tail -n 30 "$root.log" >&2; exit 1; }
    chroot "$root" useradd --create-home builder
    echo "$wanted" >"$stamp"
    echo "make-chroot.sh: the $kind chroot took $(($(date +%s) - started)) s in all"
    exit 0
fi

if ! [ -f "$base/.tarvolin-base" ] || [ "$(cat "$base/.tarvolin-base")" != "${tools[*]}" ]; then
    rm -rf "$base"
    cp -a "$minbase" "$base"
    rm "$base/.tarvolin-minbase"
    install "$base" "${tools[@]}" >"$base.log" 2>&1 || { tail -n 30 "$base.log" >&2; exit 1; }
    echo "${tools[*]}" >"$base/.tarvolin-base"
    echo "make-chroot.sh: the base system $base took $(($(date +%s) - started)) s"
fi
copy "$base"

# The emulator that CMake runs the build's own generators with.
cp "/usr/bin/$qemu" "$root/usr/bin/$qemu"

chroot "$root" dpkg --add-architecture "$arch"
install "$root" "${target_packages[@]}" >"$root.log" 2>&1 || { tail -n 30 "$root.log" >&2; exit 1; }
echo "$wanted" >"$stamp"
echo "make-chroot.sh: the $arch chroot took $(($(date +%s) - started)) s in all"
