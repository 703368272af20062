#!/bin/sh
# emscripten-env.sh COMMAND...: runs COMMAND as Debian's emscripten needs it: emcc finds its node
# modules through NODE_PATH and keeps its cache where it is installed (no EM_CACHE).
unset EM_CACHE
export NODE_PATH=/usr/share/nodejs
exec "$@"
