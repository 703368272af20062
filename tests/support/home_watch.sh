#!/bin/bash
# home_watch.sh record|compare STATE_FILE TEST_HOME: the first test of a run records every entry
# of the real home folder and of the XDG folders outside it (type, size, time and link target)
# into STATE_FILE and makes TEST_HOME, the home that the other tests get, afresh; the last test
# records them again and fails, naming each entry, when anything was made, changed or removed
# there while the tests ran.
set -euo pipefail
mode=$1
state=$2
test_home=$3

# TARVOLIN_HOME_WATCH_SKIP names folders of the home (relative to it, separated by spaces) that
# something beside the tests writes into while they run, such as a desktop session's caches.
snapshot() {
    local folders=() skip=() folder
    for folder in "${HOME:-}" "${XDG_CONFIG_HOME:-}" "${XDG_DATA_HOME:-}" "${XDG_CACHE_HOME:-}" \
        "${XDG_STATE_HOME:-}"; do
        [ -n "$folder" ] && [ -d "$folder" ] && folders+=("$folder")
    done
    [ ${#folders[@]} -eq 0 ] && return
    for folder in ${TARVOLIN_HOME_WATCH_SKIP:-}; do
        skip+=(-path "$HOME/$folder" -prune -o)
    done
    find "${folders[@]}" -xdev "${skip[@]}" -printf '%y %s %T@ %l %p\n' 2>/dev/null | sort -u
}

case $mode in
record)
    rm -rf "$test_home"
    mkdir -p "$test_home"
    snapshot >"$state"
    echo "watching $(wc -l <"$state") entries of ${HOME:-no home}"
    ;;
compare)
    after=$(mktemp)
    trap 'rm -f "$after"' EXIT
    snapshot >"$after"
    if ! diff -q "$state" "$after" >/dev/null; then
        echo "the tests changed the real home folder (< before, > after):"
        diff "$state" "$after" | grep '^[<>]'
        exit 1
    fi
    echo "the $(wc -l <"$after") entries of ${HOME:-no home} are as they were"
    ;;
*)
    echo "usage: home_watch.sh record|compare STATE_FILE TEST_HOME" >&2
    exit 2
    ;;
esac
