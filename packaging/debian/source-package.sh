#!/bin/bash
# source-package.sh OUT: the Debian source package of the last commit and its binary packages
# for this machine, built with dpkg-buildpackage as the user who runs it, into OUT: the orig
# tarball, the .dsc, the .debian.tar.xz, the .changes, the .buildinfo and the .debs. The orig
# tarball is the commit without its Debian packaging (debian/), as an upstream release would be;
# git archive dates every file at the commit's time and one xz thread packs it, so the same
# commit always gives the same bytes.
set -euo pipefail
out=$(mkdir -p "$1" && cd "$1" && pwd)
source=$(cd "$(dirname "$0")/../.." && pwd)
git() { command git -c safe.directory='*' -C "$source" "$@"; }

if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "source-package.sh: uncommitted changes are not in the package; it is built from" \
        "$(git rev-parse --short HEAD)" >&2
fi
version=$(git show HEAD:debian/changelog | dpkg-parsechangelog -l - -SVersion)
upstream=${version%-*}
tree=$out/tarvolin-$upstream

rm -rf "$tree" "$out"/tarvolin_* "$out"/tarvolin-dbgsym_* "$out"/tarvolin-data_*
upstream_files=$(git ls-tree --name-only HEAD | grep -vx debian)
git archive --format=tar --prefix="tarvolin-$upstream/" HEAD $upstream_files |
    xz -6 -T1 >"$out/tarvolin_$upstream.orig.tar.xz"
tar -C "$out" -xf "$out/tarvolin_$upstream.orig.tar.xz"
git archive --format=tar --prefix="tarvolin-$upstream/" HEAD debian | tar -C "$out" -xf -
(cd "$tree" && dpkg-buildpackage --no-sign -J"$(nproc)") >"$out/build.log" 2>&1 ||
    { tail -n 40 "$out/build.log" >&2; exit 1; }
rm -rf "$tree"
ls "$out"/tarvolin*_"$version"*
