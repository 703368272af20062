#!/bin/sh
# tarvolin: starts the installed program in the folder of its data files, which it reads from
# its working directory, wherever it is started from.
prefix=$(dirname "$(readlink -f "$0")")/..
cd "$prefix/share/tarvolin" || exit 1
exec "$prefix/libexec/tarvolin/tarvolin"
