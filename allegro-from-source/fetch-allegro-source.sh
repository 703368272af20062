#!/bin/bash
# fetch-allegro-source.sh DIR: puts Allegro 4.4.3.1's source tarball from Debian into DIR, checked
# against its sha256, and prints its path. An intact tarball already there is kept as it is.
set -euo pipefail
mkdir -p "$1"
dir=$(cd "$1" && pwd)
tarball=$dir/allegro4.4_4.4.3.1.orig.tar.gz
sha256=ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4

# The builds that take the source (sanitizer, Windows, browser) may fetch at once.
exec 9>"$dir/.lock"
flock 9

tarball_is_intact() { [ -f "$tarball" ] && echo "$sha256  $tarball" | sha256sum -c --quiet - 2>/dev/null; }

# The source comes through apt with a sources list of its own, so that the machine's apt
# configuration, lists and caches stay as they are.
if ! tarball_is_intact; then
    rm -f "$tarball"
    apt_dir=$dir/apt
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    # A copy of the system's entries as source entries: deb822 files, else the one-line list.
    sources=$apt_dir/debian-src.sources
    for file in /etc/apt/sources.list.d/*.sources; do
        if [ -f "$file" ]; then
            sed 's/^Types:.*/Types: deb-src/' "$file"
            echo
        fi
    done >"$sources"
    if ! [ -s "$sources" ]; then
        sources=$apt_dir/debian-src.list
        cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
            sed -n 's/^deb \(.*\)/deb-src \1/p' >"$sources"
    fi
    apt_options=(-o Dir::Etc::SourceList="$sources" -o Dir::Etc::SourceParts=/dev/null
        -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache")
    apt-get "${apt_options[@]}" -qq update
    # The package's debian.tar.xz may be gone from the mirror; only the .orig tarball matters.
    (cd "$dir" && apt-get "${apt_options[@]}" -qq source --download-only allegro4.4) >&2 || true
    if ! tarball_is_intact; then
        echo "fetch-allegro-source.sh: no allegro4.4_4.4.3.1.orig.tar.gz with sha256 $sha256" >&2
        exit 1
    fi
fi
echo "$tarball"
