#!/bin/bash
# test_release.sh RELEASE DEBIAN_DIR CHROOTS: make deb's source package (in DEBIAN_DIR) in another
# Debian release, trixie (Debian 13, the newest) or unstable (where an upload goes): built for
# amd64 in the release's clean chroot (make-chroot.sh RELEASE, in CHROOTS), into
# DEBIAN_DIR/amd64-RELEASE, as Debian's build daemons build; blhc reads the build's log, and the
# release's own lintian (--pedantic), run in that chroot on the source package and the packages
# built there, names no tag but those that only an upload settles and those that the release's
# tools give for a reason named below. Its appstreamcli misses only the homepage in the
# metainfo, which the project does not have yet (lintian's appstream-metadata-validation-failed). The autopkgtest and piuparts run against these
# packages too (test_autopkgtest.sh, test_piuparts.sh with TARVOLIN_CHROOT).
set -euo pipefail
release=$1
debian_dir=$(cd "$2" && pwd)
chroots=$(mkdir -p "$3" && cd "$3" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
started=$(date +%s)

expected=$(grep -v '^#' "$here/upload-only-tags" | paste -sd'|')
case "$release" in
# Trixie's lintian knows the policy up to 4.7.2, and wants the source's Priority, which its dpkg
# takes as optional where none is named, as unstable's lintian knows.
trixie)
    expected+='|newer-standards-version 4\.7\.4 \(current is 4\.7\.2\)'
    expected+='|recommended-field \(in section for source\) Priority'
    ;;
# Unstable's debhelper recommends compat 14, which Debian 12's debhelper does not provide, and the
# package is built there too (make deb).
unstable) expected+='|package-uses-old-debhelper-compat-version 13' ;;
*) echo "test_release.sh: no such release: $release" >&2; exit 2 ;;
esac

TARVOLIN_CHROOT=$release bash "$here/../../packaging/debian/build-in-chroot.sh" amd64 \
    "$debian_dir" "$chroots"
failed=0
blhc "$debian_dir/amd64-$release.log" ||
    { echo "blhc finds flags missing in the build's log"; failed=1; }

work=$chroots/work-lintian-$release
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
cp "$debian_dir"/tarvolin_*.dsc "$debian_dir"/tarvolin_*.orig.tar.* \
    "$debian_dir"/tarvolin_*.debian.tar.* "$debian_dir/amd64-$release"/* "$work/"
"$here/../../packaging/pi/in-chroot.sh" "$chroots/$release/root" "$work" /bin/bash -c '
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
if grep -E '^[EWIPXO]: ' "$work/lintian.log" |
    grep -vE "^[WIPX]: tarvolin(-data| source)?: ($expected)( |$)"; then
    echo "$release's lintian tags the package beyond what an upload settles"
    failed=1
fi
echo "the build in $release and its checks took $(($(date +%s) - started)) s"
exit "$failed"
