#!/bin/bash
# with_openbox.sh COMMAND...: runs COMMAND while openbox manages the windows of $DISPLAY, with the
# tests' settings (openbox-rc.xml), and stops openbox afterwards, whatever COMMAND did.
set -u
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d /tmp/tarvolin-openbox-XXXXXX)
XDG_CONFIG_HOME="$home" XDG_CACHE_HOME="$home" XDG_DATA_HOME="$home" \
    openbox --sm-disable --config-file "$here/openbox-rc.xml" >"$home/log" 2>&1 &
openbox_pid=$!
trap 'kill "$openbox_pid" 2>/dev/null; wait "$openbox_pid" 2>/dev/null; rm -rf "$home"' EXIT
# openbox names its check window on the root once it manages the screen.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "with_openbox.sh: openbox did not take the display within 10 s" >&2
    cat "$home/log" >&2
    exit 1
fi
"$@"
