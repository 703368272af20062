#!/bin/bash
# test_chroot_build.sh DEBIAN_DIR CHROOTS: builds make deb's source package (in DEBIAN_DIR) for
# amd64 in the clean chroot, as Debian's build daemons do, which proves that the build needs
# nothing beyond its Build-Depends; then a second time with the variations of
# build-in-chroot.sh (another path and user, one processor, umask, time zone, locale, home),
# whose packages must be byte for byte those of the first; blhc reads the first build's log. The first build's packages are the
# ones that test_autopkgtest.sh installs.
set -euo pipefail
debian_dir=$(cd "$1" && pwd)
chroots=$2
build=$(cd "$(dirname "$0")/../../packaging/debian" && pwd)/build-in-chroot.sh
started=$(date +%s)

bash "$build" amd64 "$debian_dir" "$chroots"
bash "$build" amd64 "$debian_dir" "$chroots" amd64-again
failed=0
# The flags of every compile and link line: dpkg-buildflags' hardening, each once.
blhc "$debian_dir/amd64.log" || { echo "blhc finds flags missing in the build's log"; failed=1; }
if grep -E -- '-D_FORTIFY_SOURCE=[0-9].* -D_FORTIFY_SOURCE=|-fstack-protector-strong.* -fstack-protector-strong' \
    "$debian_dir/amd64.log"; then
    echo "a compile line carries the hardening flags twice"
    failed=1
fi
for deb in $(cd "$debian_dir/amd64" && ls *.deb); do
    first=$(sha256sum <"$debian_dir/amd64/$deb" | cut -d' ' -f1)
    second=$(sha256sum <"$debian_dir/amd64-again/$deb" | cut -d' ' -f1)
    echo "$deb: $first $second"
    [ "$first" = "$second" ] || { echo "$deb differs between the two builds"; failed=1; }
done
echo "two builds in the clean chroot and their comparison took $(($(date +%s) - started)) s"
exit "$failed"
