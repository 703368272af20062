#!/bin/bash
# build.sh ARCH PI_DIR: cross-builds Tarvolin and its tests for ARCH (arm64 or armhf) in the
# chroot PI_DIR/ARCH/root, which make-chroot.sh makes once, into PI_DIR/ARCH/build, where
# tests/pi/run_pi_tests.sh runs the tests under qemu-user. The ARCH package is built from the
# Debian source package instead (packaging/debian/build-in-chroot.sh).
set -euo pipefail
arch=$1
pi_dir=$(mkdir -p "$2" && cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

bash "$here/binfmt.sh"
mkdir -p "$pi_dir/$arch"
bash "$here/make-chroot.sh" "$arch" "$pi_dir"

started=$(date +%s)
log=$pi_dir/$arch/build.log
"$here/in-chroot.sh" "$pi_dir/$arch/root" "$pi_dir" /bin/bash -euo pipefail -c '
    cmake -S /src -B "/pi/$0/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="/src/packaging/pi/$0.cmake"
    cmake --build "/pi/$0/build" -j "$(nproc)"
' "$arch" >"$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }
echo "build.sh: $arch: $pi_dir/$arch/build built in $(($(date +%s) - started)) s"
