#!/bin/bash
# build-in-chroot.sh ARCH DEBIAN_DIR CHROOTS [NAME]: builds the binary packages for ARCH (amd64,
# arm64 or armhf) from the source package in DEBIAN_DIR (make deb's) as Debian's build daemons
# do: in a fresh copy of the clean chroot that make-chroot.sh keeps in CHROOTS, into which only
# the source's Build-Depends are installed, as the unprivileged user builder, on every processor,
# in /build/ARCH/tarvolin-VERSION. arm64 and armhf are cross-built (dpkg-buildpackage
# --host-arch) with Debian's cross compilers; the build's own generators and Allegro's dat, ARM
# programs then, run through the kernel's binfmt_misc and qemu-user, as in the Raspberry Pi
# builds. The packages, the .buildinfo and the .changes land in DEBIAN_DIR/ARCH, the build's log
# in DEBIAN_DIR/ARCH.log. With TARVOLIN_CHROOT=trixie, in make-chroot.sh's chroot of Debian
# trixie instead, into DEBIAN_DIR/ARCH-trixie.
# With NAME, a second build into DEBIAN_DIR/NAME, to be compared with the first: it varies what
# reprotest varies between two builds, where a chroot allows it: the build path
# (/build/NAME/...), the user (root), the processors (one), the umask, the time zone, the locale
# and the home folder.
set -euo pipefail
arch=$1
debian_dir=$(cd "$2" && pwd)
chroots=$(mkdir -p "$3" && cd "$3" && pwd)
kind=${TARVOLIN_CHROOT:-clean}
name=${4:-}
if [ -z "$name" ]; then
    name=$arch
    [ "$kind" = clean ] || name=$arch-$kind
    mask=0022 jobs=$(nproc) build_as=(runuser -u builder -- env)
else
    mask=0002 jobs=1 build_as=(taskset -c 0 env TZ=Etc/GMT-14 LC_ALL=C.UTF-8 LANGUAGE=et
        HOME=/nonexistent/second)
fi
here=$(cd "$(dirname "$0")" && pwd)
pi=$here/../pi
dsc=$(cd "$debian_dir" && ls tarvolin_*.dsc)

bash "$pi/make-chroot.sh" "$kind" "$chroots"
[ "$arch" = amd64 ] || bash "$pi/binfmt.sh"

started=$(date +%s)
work=$chroots/work-$name
out=$debian_dir/$name
log=$debian_dir/$name.log
rm -rf "$work" "$out"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work" "$out"
cp -a "$chroots/$kind/root" "$work/root"
mkdir -p "$work/root/build/$name"
cp "$debian_dir/$dsc" "$debian_dir"/tarvolin_*.orig.tar.* "$debian_dir"/tarvolin_*.debian.tar.* \
    "$work/root/build/$name/"

"$pi/in-chroot.sh" "$work/root" "$work" /bin/bash -euo pipefail -c '
    arch=$0 name=$1 dsc=$2 mask=$3 jobs=$4
    shift 4
    export DEBIAN_FRONTEND=noninteractive
    cross=()
    if [ "$arch" != amd64 ]; then
        cross=(-a "$arch")
        dpkg --add-architecture "$arch"
    fi
    apt-get update -qq
    if [ "$arch" != amd64 ]; then
        apt-get install -y -qq --no-install-recommends "crossbuild-essential-$arch"
    fi
    apt-get build-dep -y -qq --no-install-recommends "${cross[@]}" "/build/$name/$dsc"
    chown -R builder: /build
    cd "/build/$name"
    umask "$mask"
    "$@" dpkg-source -x "$dsc"
    cd tarvolin-*/
    # The build options as a build daemon logs them: -J gives the build parallel=JOBS, and blhc
    # reads it to look far enough past the "Building" line of a parallel build for its compiler.
    echo "DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$jobs"
    "$@" dpkg-buildpackage --no-sign --build=any,all -J"$jobs" "${cross[@]}"
' "$arch" "$name" "$dsc" "$mask" "$jobs" "${build_as[@]}" >"$log" 2>&1 ||
    { tail -n 40 "$log" >&2; exit 1; }
cp "$work/root/build/$name"/*.deb "$work/root/build/$name"/*.buildinfo \
    "$work/root/build/$name"/*.changes "$out/"
echo "build-in-chroot.sh: $arch: $(cd "$out" && echo *.deb) in $out in $(($(date +%s) - started)) s"
