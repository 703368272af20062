#!/bin/bash
# test_copyright.sh SOURCE_DIR: debian/copyright is true of the committed source: each of its
# Files patterns matches a file, and each licence that licensecheck finds in a file is one that
# the file's paragraph (the last that matches it) names. Two files name licences that they are
# not under: debian/copyright quotes them, package-lock.json lists those of the npm packages it
# pins, whose code is not in the source.
set -euo pipefail
source=$(cd "$1" && pwd)
cd "$source"
git -c safe.directory='*' ls-files -z |
    xargs -0 licensecheck --check=. --shortname-scheme=debian,spdx |
    python3 -c '
import fnmatch, re, sys

quoting = {"debian/copyright", "package-lock.json"}
paragraphs = []
for block in open("debian/copyright").read().split("\n\n"):
    fields = re.findall(r"^([A-Za-z-]+):((?:.*)(?:\n .*)*)", block, re.M)
    fields = {name: value.split() for name, value in fields}
    if "Files" in fields:
        paragraphs.append((fields["Files"], set(fields["License"]) - {"and", "or"}))
files = [line.split(": ", 1) for line in sys.stdin.read().splitlines()]
failed = False
for patterns, _ in paragraphs:
    for pattern in patterns:
        if not any(fnmatch.fnmatchcase(name, pattern) for name, _ in files):
            print(f"debian/copyright: the pattern {pattern} matches no file")
            failed = True
for name, found in files:
    if name in quoting or found.endswith("UNKNOWN"):
        continue
    stated = set()
    for patterns, licences in paragraphs:
        if any(fnmatch.fnmatchcase(name, pattern) for pattern in patterns):
            stated = licences
    for licence in re.split(r" and/or | and | or ", found.replace("*No copyright* ", "")):
        if licence not in stated:
            print(f"{name}: licensecheck finds {licence}, debian/copyright names "
                  f"{sorted(stated)}")
            failed = True
print(f"{len(files)} files, {len(paragraphs)} paragraphs of debian/copyright")
sys.exit(1 if failed else 0)
'
