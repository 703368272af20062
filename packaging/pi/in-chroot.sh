#!/bin/bash
# in-chroot.sh ROOT PI_DIR COMMAND...: runs COMMAND in the chroot ROOT with /proc, /dev and /sys,
# the source tree at /src (read-only), PI_DIR, where the ARM builds go, at /pi, and the
# environment given by the caller. Everything is mounted
# in a mount namespace of its own, so the mounts end with COMMAND, however it ends, and nothing
# of them is left on the host.
set -euo pipefail
root=$(cd "$1" && pwd)
pi_dir=$(cd "$2" && pwd)
shift 2
source=$(cd "$(dirname "$0")/../.." && pwd)
exec unshare --mount --propagation private -- bash -euo pipefail -c '
    root=$1 source=$2 pi_dir=$3
    shift 3
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    mkdir -p "$root/src"
    mount --bind "$source" "$root/src"
    mount -o remount,bind,ro "$root/src"
    mkdir -p "$root/pi"
    mount --bind "$pi_dir" "$root/pi"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    exec chroot "$root" /usr/bin/env -u LD_PRELOAD HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"
' in-chroot "$root" "$source" "$pi_dir" "$@"
