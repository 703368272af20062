#!/bin/bash
# test_piuparts.sh DEBIAN_DIR CHROOTS: piuparts installs the program's package and its data
# package that the clean chroot built (DEBIAN_DIR/amd64, test_chroot_build.sh) into a copy of
# the debootstrap minbase system of the host's release (make-chroot.sh's, in CHROOTS), with their
# dependencies from the archive, removes and purges them, and finds no file left behind or
# changed, no maintainer script failing and nothing that the packages leave running. With
# TARVOLIN_CHROOT=RELEASE (trixie, unstable), against the packages that the release's chroot
# built (DEBIAN_DIR/amd64-RELEASE, test_release.sh), in its minbase system. The packages are in
# no archive, so there is no version to upgrade from.
set -euo pipefail
debian_dir=$(cd "$1" && pwd)
chroots=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
kind=${TARVOLIN_CHROOT:-clean}
suffix='' minbase=$chroots/minbase
[ "$kind" = clean ] || suffix=-$kind minbase=$chroots/minbase-$kind
work=$chroots/work-piuparts$suffix
log=$debian_dir/piuparts$suffix.log
started=$(date +%s)

bash "$here/../../packaging/pi/make-chroot.sh" "$kind" "$chroots"
# The suite and the archive that the minbase system was made from.
read -r suite mirror <"$minbase/.tarvolin-minbase"
rm -rf "$work" "$log"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
debs=("$debian_dir/amd64$suffix"/tarvolin_*_amd64.deb
    "$debian_dir/amd64$suffix"/tarvolin-data_*_all.deb)

status=0
# In a mount namespace of its own, so that no mount of piuparts' stays on the host. Debian 13's
# debconf and later leave their scratch folder behind, made while apt preconfigures the
# dependencies that ask questions (x11-common); Debian 12's piuparts does not know it yet.
unshare --mount --propagation private -- \
    piuparts --existing-chroot "$minbase" --distribution "$suite" --mirror "$mirror main" \
    --no-upgrade-test --ignore=/var/cache/debconf/tmp.ci/ --tmpdir "$work" --log-file "$log" \
    "${debs[@]}" >/dev/null 2>&1 || status=$?
grep -E '(INFO|ERROR): (PASS|FAIL)' "$log" || true
[ "$status" = 0 ] || tail -n 60 "$log"
echo "piuparts in $suite: exit status $status in $(($(date +%s) - started)) s"
exit "$status"
