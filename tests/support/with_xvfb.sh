#!/bin/bash
# with_xvfb.sh COMMAND...: runs COMMAND against an X server of its own, on a display number
# that the server picks itself, and stops that server afterwards, whatever COMMAND did. The
# server does not reset when its last client leaves, so tests may connect one after another.
set -u
# The server and COMMAND get System V shared memory of their own where that can be had (as root):
# the window images that clients share with the server then depend on no table of the machine's,
# whose exhaustion would have every client send its frames whole, and none outlives the run,
# whatever ends its client.
if [ -z "${TARVOLIN_OWN_IPC:-}" ] && unshare --ipc true 2>/dev/null; then
    TARVOLIN_OWN_IPC=1 exec unshare --ipc -- bash "$0" "$@"
fi
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
done
if ! [ -s "$display_file" ]; then
    echo "with_xvfb.sh: Xvfb did not start within 10 s" >&2
    exit 1
fi
export DISPLAY=":$(head -n 1 "$display_file")"
"$@"
