#!/bin/bash
# test_readme_install.sh README DEBIAN_DIR PI_DIR CHROOTS: the install lines of README's "Getting
# it", taken from README as they stand, run in a fresh copy of the clean chroot (make-chroot.sh
# clean, in CHROOTS) from a folder holding the files that they name, which make deb (DEBIAN_DIR)
# and make pi (PI_DIR) built. The amd64 line installs the packages with the chroot's apt and its
# archive, as on a user's Debian 12, and the command that the row then names starts the
# installed program: its window opens, in an X server of the test's own, and not the message
# box that the program shows when a data file is missing. The Raspberry Pi lines name packages
# of another architecture: with arm64 and armhf added to the chroot's dpkg, apt, given each line
# with --simulate, finds everything that they need and would install both of the line's
# packages.
set -euo pipefail
readme=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
debian_dir=$(cd "$2" && pwd)
pi_dir=$(cd "$3" && pwd)
chroots=$(mkdir -p "$4" && cd "$4" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source=$here/../..
if [ -z "${DISPLAY:-}" ]; then
    exec "$source/tests/support/with_xvfb.sh" "$0" "$@"
fi
started=$(date +%s)

# The section's rows that install a Debian package: each row's install line, and what the row
# then starts.
section=$(awk '/^## / {inside = ($0 == "## Getting it")} inside' "$readme")
rows=$(grep -F '`sudo apt install ./' <<<"$section" || true)
line_of() { grep -F "_$1.deb" <<<"$rows" | grep -o '`sudo apt install [^`]*`' | tr -d '`'; }
amd64_line=$(line_of amd64)
arm64_line=$(line_of arm64)
armhf_line=$(line_of armhf)
start=$(grep -F "_amd64.deb" <<<"$rows" | sed -n 's/.*, then `\([^`]*\)`.*/\1/p')
failed=0
for arch in amd64 arm64 armhf; do
    declare -n line=${arch}_line
    echo "README, $arch: ${line:-no install line}"
    [ "$(wc -l <<<"$line")" = 1 ] && [ -n "$line" ] ||
        { echo "README's Getting it has not one install line for $arch"; failed=1; }
done
echo "README, amd64, then: ${start:-nothing}"
[ -n "$start" ] || { echo "README's amd64 row names no command that starts the program"; failed=1; }
[ "$failed" = 0 ] || exit 1

work=$chroots/work-readme-install
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/files"
chmod 755 "$work" "$work/files"
bash "$source/packaging/pi/make-chroot.sh" clean "$chroots"
cp -a "$chroots/clean/root" "$work/root"
# The files that the lines name, where the README's File column says they are built.
for file in $(grep -o '\./[^ ]*\.deb' <<<"$amd64_line"); do
    cp "$debian_dir/$file" "$work/files/" || failed=1
done
for file in $(grep -o '\./[^ ]*\.deb' <<<"$arm64_line $armhf_line"); do
    cp "$pi_dir/$file" "$work/files/" || failed=1
done
[ "$failed" = 0 ] || { echo "a file that README's lines name is not built"; exit 1; }

status=0
"$source/packaging/pi/in-chroot.sh" "$work/root" "$work/files" /bin/bash -euo pipefail -c '
    amd64_line=$0 start=$1 arm64_line=$2 armhf_line=$3
    export DEBIAN_FRONTEND=noninteractive
    # The user answers apt'"'"'s question with yes; a Debian system has sudo.
    echo "APT::Get::Assume-Yes \"true\";" >/etc/apt/apt.conf.d/50yes
    apt-get update -qq
    apt-get install -qq --no-install-recommends sudo >/dev/null
    # The system knows its own name, as an installed one does, which sudo looks up.
    echo "127.0.1.1 $(cat /proc/sys/kernel/hostname)" >>/etc/hosts
    cd /pi

    # The Raspberry Pi lines first, while neither package is installed.
    dpkg --add-architecture arm64
    dpkg --add-architecture armhf
    apt-get update -qq
    for arch in arm64 armhf; do
        declare -n line=${arch}_line
        echo "\$ $line --simulate"
        bash -c "$line --simulate" >simulated.log 2>&1
        grep -E "^Inst (tarvolin:$arch|tarvolin-data) " simulated.log
        [ "$(grep -cE "^Inst (tarvolin:$arch|tarvolin-data) " simulated.log)" = 2 ] ||
            { cat simulated.log; echo "apt would not install both packages for $arch"; exit 1; }
    done
    dpkg --remove-architecture arm64
    dpkg --remove-architecture armhf
    apt-get update -qq

    echo "\$ $amd64_line"
    bash -c "$amd64_line" >install.log 2>&1 || { cat install.log; exit 1; }
    dpkg-query -W tarvolin tarvolin-data
    # The program as a user starts it, from the home folder; the window is the program'"'"'s,
    # titled tarvolin, within 60 s.
    cd /home/builder
    setsid runuser -u builder -- bash -c "$start" &
    program=$!
    title=
    for _ in $(seq 600); do
        title=$(xwininfo -root -children | awk "\$2 ~ /^\"(tarvolin|xmessage)\":/ {print \$2; exit}")
        [ -n "$title" ] && break
        sleep 0.1
    done
    echo "the window of $start: ${title:-none within 60 s}"
    kill -- "-$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    [ "$title" = "\"tarvolin\":" ]
' "$amd64_line" "$start" "$arm64_line" "$armhf_line" || status=$?
echo "README's install lines in the clean chroot took $(($(date +%s) - started)) s"
exit "$status"
