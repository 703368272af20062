#!/bin/bash
# binfmt.sh: lets the kernel run ARM programs through qemu-user (Debian's qemu-user-static):
# mounts binfmt_misc where it is not mounted yet and registers qemu-aarch64 and qemu-arm from
# their binfmt.d entries where they are not registered. The entries have the F flag: the kernel
# keeps the emulator open, so ARM programs also run inside chroots that lack it.
set -euo pipefail
misc=/proc/sys/fs/binfmt_misc
if ! [ -e "$misc/register" ]; then
    mount -t binfmt_misc binfmt_misc "$misc"
fi
for name in qemu-aarch64 qemu-arm; do
    if ! [ -e "$misc/$name" ]; then
        cat "/usr/lib/binfmt.d/$name.conf" >"$misc/register"
    fi
    if [ "$(head -n 1 "$misc/$name")" != enabled ]; then
        echo "binfmt.sh: $name is registered but disabled" >&2
        exit 1
    fi
done
