#!/bin/bash
# with_xvfb.sh COMMAND...: runs COMMAND against an X server of its own, on a display number
# that the server picks itself, and stops that server afterwards, whatever COMMAND did. The
# server does not reset when its last client leaves, so tests may connect one after another.
set -u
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
