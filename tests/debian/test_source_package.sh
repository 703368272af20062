#!/bin/bash
# test_source_package.sh DEBIAN_DIR SOURCE_DIR: Debian's verdicts on the source package that make
# deb built in DEBIAN_DIR from the last commit of SOURCE_DIR. lintian --pedantic on the .changes,
# source and binaries, names no tag but those that only an upload to Debian settles; dpkg-source
# extracts the .dsc into the commit's own files, and packs them again into a Debian tarball of
# the same files.
set -euo pipefail
debian_dir=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/tarvolin-source-XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0
cd "$debian_dir"
changes=$(ls tarvolin_*_amd64.changes)
dsc=$(ls tarvolin_*.dsc)

expected=$(grep -v '^#' "$here/upload-only-tags" | paste -sd'|')
# And those of Debian 12's lintian alone.
expected+="|$(grep -v '^#' "$here/debian12-tags" | paste -sd'|')"
lintian --pedantic -I -E "$changes" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -E '^[EWIPXO]: ' "$work/lintian.log" |
    grep -vE "^[WIPX]: tarvolin(-data| source)?: ($expected)( |$)"; then
    echo "lintian tags the package beyond what an upload settles"
    failed=1
fi

# Unpacked where dpkg-source -b finds the orig tarball beside it; .pc is quilt's record.
version=$(sed -n 's/^Version: //p' "$dsc")
tree=tarvolin-${version%-*}
mkdir "$work/again"
cp tarvolin_*.orig.tar.* "$work/again/"
dpkg-source -x "$dsc" "$work/again/$tree" >/dev/null 2>&1
git -c safe.directory='*' -C "$source" archive --format=tar --prefix=commit/ HEAD |
    tar -C "$work" -xf -
diff -r -x .pc "$work/commit" "$work/again/$tree" ||
    { echo "the extracted source package is not the commit"; failed=1; }
(cd "$work/again" && dpkg-source -b "$tree") >/dev/null
mkdir "$work/first" "$work/second"
tar -C "$work/first" -xJf tarvolin_*.debian.tar.xz
tar -C "$work/second" -xJf "$work/again"/tarvolin_*.debian.tar.xz
diff -r "$work/first" "$work/second" ||
    { echo "dpkg-source -b packs the extracted source into another Debian tarball"; failed=1; }
exit "$failed"
