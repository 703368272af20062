#!/bin/bash
# in-chroot.sh ROOT PI_DIR COMMAND...: runs COMMAND in the chroot ROOT with /proc, /dev and /sys,
# the source tree at /src (read-only), PI_DIR, where the ARM builds go, at /pi, and the
# environment given by the caller. Everything is mounted
# in a mount namespace of its own, so the mounts end with COMMAND, however it ends, and nothing
# of them is left on the host.
# With TARVOLIN_EMPTY_BINFMT=1, COMMAND runs in a user namespace of its own too (the host's first
# 65536 users and groups mapped to themselves, and a process namespace for its /proc), whose binfmt_misc is mounted
# afresh and is empty: the kernel (Linux 6.7 and later) gives each user namespace its own, so the
# host's qemu-user entries are out of its reach and a program of another architecture does not
# start. Refused where an entry is there all the same.
set -euo pipefail
root=$(cd "$1" && pwd)
pi_dir=$(cd "$2" && pwd)
shift 2
source=$(cd "$(dirname "$0")/../.." && pwd)
# The commands in the namespaces: the mounts, then COMMAND in the chroot.
inside='
    root=$1 source=$2 pi_dir=$3
    shift 3
    mount -t proc proc "$root/proc"
    if [ "${TARVOLIN_EMPTY_BINFMT:-}" = 1 ]; then
        misc=$root/proc/sys/fs/binfmt_misc
        mount -t binfmt_misc binfmt_misc "$misc"
        entries=$(ls "$misc" | grep -vxE "register|status" || true)
        if [ -n "$entries" ]; then
            echo "in-chroot.sh: binfmt_misc is not empty:" $entries >&2
            exit 1
        fi
        echo "in-chroot.sh: binfmt_misc of a user namespace of its own:" $(ls "$misc")
    fi
    mount --rbind /dev "$root/dev"
    mount --rbind /sys "$root/sys"
    mkdir -p "$root/src"
    mount --bind "$source" "$root/src"
    mount -o remount,bind,ro "$root/src"
    mkdir -p "$root/pi"
    mount --bind "$pi_dir" "$root/pi"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    exec chroot "$root" /usr/bin/env -u LD_PRELOAD HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"
'
if [ "${TARVOLIN_EMPTY_BINFMT:-}" != 1 ]; then
    exec unshare --mount --propagation private -- bash -euo pipefail -c "$inside" in-chroot \
        "$root" "$source" "$pi_dir" "$@"
fi
# unshare's own --map-users would need newuidmap (the uidmap package); root writes the maps
# itself, once the namespace is there, and the commands wait for them.
wait_for_map='until grep -q . /proc/self/uid_map; do sleep 0.05; done; '
unshare --user --mount --propagation private --pid --fork --kill-child -- \
    bash -euo pipefail -c "$wait_for_map$inside" in-chroot "$root" "$source" "$pi_dir" "$@" &
namespaced=$!
trap 'kill "$namespaced" 2>/dev/null || true' EXIT
until [ "$(readlink "/proc/$namespaced/ns/user")" != "$(readlink /proc/self/ns/user)" ]; do
    sleep 0.05
done
echo '0 0 65536' >"/proc/$namespaced/uid_map"
echo '0 0 65536' >"/proc/$namespaced/gid_map"
status=0
wait "$namespaced" || status=$?
trap - EXIT
exit "$status"
