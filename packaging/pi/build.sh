#!/bin/bash
# build.sh ARCH PI_DIR [NAME]: cross-builds Tarvolin, its tests and its Debian package for ARCH
# (arm64 or armhf) in the chroot PI_DIR/ARCH/root, which make-chroot.sh makes once, into
# PI_DIR/ARCH/build, and copies the package to PI_DIR. With NAME, builds what the package holds
# and the package alone, into PI_DIR/ARCH/NAME, as a second build to compare with the first. The
# package's dates come from SOURCE_DATE_EPOCH, by default the last commit's date, as in the amd64
# build.
set -euo pipefail
arch=$1
pi_dir=$(mkdir -p "$2" && cd "$2" && pwd)
name=${3:-build}
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -c safe.directory='*' -C "$source" log -1 --format=%ct 2>/dev/null || true)
fi
export SOURCE_DATE_EPOCH

bash "$here/binfmt.sh"
mkdir -p "$pi_dir/$arch"
bash "$here/make-chroot.sh" "$arch" "$pi_dir"

started=$(date +%s)
log=$pi_dir/$arch/$name.log
# The package's library dependencies are read by dpkg-shlibdeps, which takes the architecture
# from DEB_HOST_ARCH.
"$here/in-chroot.sh" "$pi_dir/$arch/root" "$pi_dir" /bin/bash -euo pipefail -c '
    arch=$0 build=/pi/$0/$1
    if [ "$1" = build ]; then
        options=() targets=(all)
    else
        options=(-DBUILD_TESTING=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON)
        targets=(tarvolin built_data_files desktop_files)
    fi
    cmake -S /src -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="/src/packaging/pi/$arch.cmake" "${options[@]}"
    cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
    cd "$build"
    rm -f tarvolin_*.deb
    DEB_HOST_ARCH=$arch cpack -G DEB
' "$arch" "$name" >"$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }
deb=$(cd "$pi_dir/$arch/$name" && ls tarvolin_*_"$arch".deb)
if [ "$name" = build ]; then
    cp "$pi_dir/$arch/$name/$deb" "$pi_dir/$deb"
fi
echo "build.sh: $arch: $pi_dir/$arch/$name/$deb built in $(($(date +%s) - started)) s"
