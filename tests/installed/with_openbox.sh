#!/bin/bash
# with_openbox.sh COMMAND...: runs COMMAND while openbox manages the windows of $DISPLAY, with the
# tests' settings (openbox-rc.xml), and stops openbox afterwards, whatever COMMAND did.
set -u
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d /tmp/tarvolin-openbox-XXXXXX)
HOME="$home" XDG_CONFIG_HOME="$home" XDG_CACHE_HOME="$home" XDG_DATA_HOME="$home" \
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
# openbox names that window before it manages the windows that follow; a window mapped right then
# can be left unmanaged (seen under emulation). Ready is when a probe window of ours has been
# managed: openbox has set its WM_STATE. The probe is gone before COMMAND starts.
probe=tarvolin-openbox-probe
xmessage -title "$probe" -name "$probe" probe >/dev/null 2>&1 &
probe_pid=$!
managed=0
for _ in $(seq 100); do
    xprop -name "$probe" WM_STATE 2>/dev/null | grep -q 'window state' && { managed=1; break; }
    sleep 0.1
done
kill "$probe_pid" 2>/dev/null
wait "$probe_pid" 2>/dev/null
for _ in $(seq 50); do
    xwininfo -name "$probe" >/dev/null 2>&1 || break
    sleep 0.1
done
if [ "$managed" -ne 1 ]; then
    echo "with_openbox.sh: openbox did not manage a window within 10 s" >&2
    cat "$home/log" >&2
    exit 1
fi
"$@"
