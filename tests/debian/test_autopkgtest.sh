#!/bin/bash
# test_autopkgtest.sh DEBIAN_DIR CHROOTS: runs the source package's autopkgtest (debian/tests/)
# with autopkgtest's own runner against the packages that the clean chroot built
# (DEBIAN_DIR/amd64, test_chroot_build.sh), in a fresh copy of that chroot (make-chroot.sh's
# clean one in CHROOTS): autopkgtest installs them and the tests' Depends from the archive, then
# runs each test. The copy has /proc and /dev, mounted in a mount namespace of its own. With
# TARVOLIN_CHROOT=RELEASE (trixie, unstable), against the packages that the release's chroot
# built (DEBIAN_DIR/amd64-RELEASE, test_release.sh), in a copy of that chroot.
set -euo pipefail
debian_dir=$(cd "$1" && pwd)
chroots=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
kind=${TARVOLIN_CHROOT:-clean}
suffix=
[ "$kind" = clean ] || suffix=-$kind
work=$chroots/work-autopkgtest$suffix
out=$debian_dir/autopkgtest$suffix
started=$(date +%s)

bash "$here/../../packaging/pi/make-chroot.sh" "$kind" "$chroots"
rm -rf "$work" "$out"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
cp -a "$chroots/$kind/root" "$work/root"
cp /etc/resolv.conf "$work/root/etc/resolv.conf"
dsc=$(ls "$debian_dir"/tarvolin_*.dsc)
# The program's package and its data package.
debs=("$debian_dir/amd64$suffix"/tarvolin_*_amd64.deb
    "$debian_dir/amd64$suffix"/tarvolin-data_*_all.deb)

status=0
unshare --mount --propagation private -- bash -euo pipefail -c '
    root=$1
    shift
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    exec autopkgtest --output-dir "$0" "$@" -- chroot "$root"
' "$out" "$work/root" "${debs[@]}" "$dsc" || status=$?
echo "autopkgtest: exit status $status in $(($(date +%s) - started)) s"
cat "$out/summary"
exit "$status"
