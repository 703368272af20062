#!/bin/bash
# build-in-chroot.sh ARCH DEBIAN_DIR CHROOTS [NAME]: builds the binary packages for ARCH (amd64,
# arm64 or armhf) from the source package in DEBIAN_DIR (make deb's) as Debian's build daemons
# do: in a fresh copy of the clean chroot that make-chroot.sh keeps in CHROOTS, into which only
# the source's Build-Depends are installed, as the unprivileged user builder, on every processor,
# in /build/ARCH/tarvolin-VERSION: for amd64 every package, for arm64 and armhf those of the
# architecture, cross-built as a build daemon cross-builds (dpkg-buildpackage --host-arch ARCH -B)
# with Debian's cross compilers, in a user namespace whose binfmt_misc is empty
# (in-chroot.sh's TARVOLIN_EMPTY_BINFMT), so that no emulator runs a program of ARCH; the log
# shows it, and that a program built there does not start. The packages, the .buildinfo and the
# .changes land in DEBIAN_DIR/ARCH, the build's log in DEBIAN_DIR/ARCH.log. With
# TARVOLIN_CHROOT=RELEASE (trixie, unstable), in make-chroot.sh's chroot of that release instead,
# into DEBIAN_DIR/ARCH-RELEASE.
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
empty_binfmt=
[ "$arch" = amd64 ] || empty_binfmt=1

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

TARVOLIN_EMPTY_BINFMT=$empty_binfmt "$pi/in-chroot.sh" "$work/root" "$work" /bin/bash -euo pipefail -c '
    arch=$0 name=$1 dsc=$2 mask=$3 jobs=$4
    shift 4
    export DEBIAN_FRONTEND=noninteractive
    build=(--build=any,all) depends=()
    cross=()
    if [ "$arch" != amd64 ]; then
        # As sbuild cross-builds: the packages of the architecture alone, with the profiles cross
        # and nocheck (no test runs for a foreign architecture), which apt and dpkg-buildpackage
        # take from the environment, and its C and C++ libraries beside the cross compilers.
        build=(--build=any) depends=(--arch-only)
        cross=(-a "$arch")
        export DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }nocheck
        export DEB_BUILD_PROFILES="cross nocheck"
        dpkg --add-architecture "$arch"
    fi
    apt-get update -qq
    if [ "$arch" != amd64 ]; then
        apt-get satisfy -y -qq --no-install-recommends \
            "crossbuild-essential-$arch, libc-dev:$arch, libstdc++-dev:$arch"
    fi
    apt-get build-dep -y -qq --no-install-recommends "${cross[@]}" "${depends[@]}" \
        "/build/$name/$dsc"
    chown -R builder: /build
    cd "/build/$name"
    umask "$mask"
    "$@" dpkg-source -x "$dsc"
    cd tarvolin-*/
    # The build options as a build daemon logs them: -J gives the build parallel=JOBS, and blhc
    # reads it to look far enough past the "Building" line of a parallel build for its compiler.
    echo "DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }parallel=$jobs"
    [ -z "${DEB_BUILD_PROFILES:-}" ] || echo "DEB_BUILD_PROFILES=$DEB_BUILD_PROFILES"
    "$@" dpkg-buildpackage --no-sign "${build[@]}" -J"$jobs" "${cross[@]}"
    if [ "$arch" != amd64 ]; then
        # The proof that no emulator was at hand: the kernel refuses the program just built.
        started=0
        obj-*/tarvolin </dev/null >/dev/null 2>../probe.log || started=$?
        if [ "$started" = 126 ] && grep -q "Exec format error" ../probe.log; then
            echo "build-in-chroot.sh: the $arch program does not start here: Exec format error"
        else
            echo "build-in-chroot.sh: the $arch program is missing or starts here (status" \
                "$started): an emulator is at hand" >&2
            exit 1
        fi
    fi
' "$arch" "$name" "$dsc" "$mask" "$jobs" "${build_as[@]}" >"$log" 2>&1 ||
    { tail -n 40 "$log" >&2; exit 1; }
cp "$work/root/build/$name"/*.deb "$work/root/build/$name"/*.buildinfo \
    "$work/root/build/$name"/*.changes "$out/"
echo "build-in-chroot.sh: $arch: $(cd "$out" && echo *.deb) in $out in $(($(date +%s) - started)) s"
