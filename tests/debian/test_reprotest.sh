#!/bin/bash
# test_reprotest.sh DEBIAN_DIR: reprotest, the reproducible-builds project's tool, builds make
# deb's source package (in DEBIAN_DIR) twice on this machine, the second time varying the build
# path, the time (faked a year ahead), the locale, the time zone, the umask, the number of
# processors, the kernel's name, the host and domain names, the environment, PATH, the home
# folder, ASLR and the order in which directories list their files, and the packages of the two
# builds must be byte for byte the same. The user does not vary here: reprotest changes it
# through `sudo -h`, which Debian 12's sudo refuses; the second build in the clean chroot
# (test_chroot_build.sh) runs as another user.
set -euo pipefail
debian_dir=$(cd "$1" && pwd)
work=$(mktemp -d /tmp/tarvolin-reprotest-XXXXXX)
trap 'rm -rf "$work"' EXIT
started=$(date +%s)
cp "$debian_dir"/tarvolin_*.dsc "$debian_dir"/tarvolin_*.orig.tar.* \
    "$debian_dir"/tarvolin_*.debian.tar.* "$work/"
cd "$work"
status=0
reprotest --min-cpus=2 "--vary=-user_group,time.faketimes+=+373 days" --store-dir="$work/out" \
    tarvolin_*.dsc -- null >reprotest.log 2>&1 || status=$?
grep -E '^(=+|Reproduction .*|No differences .*|[0-9a-f]{64}  .*)$' reprotest.log ||
    tail -n 40 reprotest.log
echo "reprotest: exit status $status in $(($(date +%s) - started)) s"
exit "$status"
