#!/bin/bash
# test_trixie.sh DEBIAN_DIR CHROOTS: make deb's source package (in DEBIAN_DIR) in the newest
# Debian release: built for amd64 in the clean chroot of Debian 13 (make-chroot.sh trixie, in
# CHROOTS), into DEBIAN_DIR/amd64-trixie, as Debian's build daemons build; blhc reads the
# build's log, and trixie's own lintian (--pedantic), run in that chroot on the source package
# and the packages built there, names no tag but those that only an upload settles. Its
# appstreamcli misses only the homepage in the metainfo, which the project does not have yet;
# lintian reports that as appstream-metadata-validation-failed. The autopkgtest runs against
# these packages too (test_autopkgtest.sh with TARVOLIN_CHROOT).
set -euo pipefail
debian_dir=$(cd "$1" && pwd)
chroots=$(mkdir -p "$2" && cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
started=$(date +%s)

TARVOLIN_CHROOT=trixie bash "$here/../../packaging/debian/build-in-chroot.sh" amd64 \
    "$debian_dir" "$chroots"
failed=0
blhc "$debian_dir/amd64-trixie.log" ||
    { echo "blhc finds flags missing in the build's log"; failed=1; }

work=$chroots/work-lintian-trixie
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
cp "$debian_dir"/tarvolin_*.dsc "$debian_dir"/tarvolin_*.orig.tar.* \
    "$debian_dir"/tarvolin_*.debian.tar.* "$debian_dir"/amd64-trixie/* "$work/"
upload_only=$(grep -v '^#' "$here/upload-only-tags" | paste -sd'|')
"$here/../../packaging/pi/in-chroot.sh" "$chroots/trixie/root" "$work" /bin/bash -c '
    cd /pi
    echo "lintian $(dpkg-query -W -f="\${Version}" lintian), appstream $(dpkg-query -W -f="\${Version}" appstream)"
    lintian --pedantic -I -E tarvolin_*.dsc tarvolin_*_amd64.changes
    dpkg-deb -x tarvolin_*_amd64.deb unpacked
    appstreamcli validate --no-net --pedantic unpacked/usr/share/metainfo/*.metainfo.xml >appstream.log
' >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log" "$work/appstream.log"
if grep -E '^ *[EWIP]: ' "$work/appstream.log" | grep -v ': url-homepage-missing$'; then
    echo "appstreamcli finds more in the metainfo than the homepage that it lacks"
    failed=1
fi
upload_only+='|appstream-metadata-validation-failed'
if grep -E '^[EWIPXO]: ' "$work/lintian.log" |
    grep -vE "^[WIPX]: tarvolin(-data| source)?: ($upload_only)( |$)"; then
    echo "trixie's lintian tags the package beyond what an upload settles"
    failed=1
fi
echo "the build in trixie and its checks took $(($(date +%s) - started)) s"
exit "$failed"
