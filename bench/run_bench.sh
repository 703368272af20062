#!/bin/bash
# run_bench.sh BUILD_DIR: frame cost per screen against a bare frame, the instructions of each
# frame split between the program's own functions and the libraries, and start-up time and
# peak memory against a bare Allegro program (and start-up against one that loads the C++
# runtime too), all in an X server of their own; then the page (make web) in the browsers
# against a bare Allegro page and the frame cost measured here, and Lighthouse's scores of it
# behind nginx.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$1"
with_xvfb=$source_dir/tests/support/with_xvfb.sh
frames=300

echo "== Frame cost (Google Benchmark, real 8-bit 640 x 480 mode, no retrace wait)"
"$with_xvfb" bench/bench_frames --benchmark_min_time=0.5 --benchmark_color=false \
    --benchmark_out=bench-frames.json --benchmark_out_format=json

echo
echo "== Instructions per frame (callgrind, $frames frames each, counted inside the frames only)"
printf '  %-7s %12s %12s %8s\n' screen "per frame" "own" "own %"
for screen in bare menu ring_4 ring_5 help; do
    out=$(mktemp)
    "$with_xvfb" valgrind --tool=callgrind --toggle-collect='bench_frame*' \
        --callgrind-out-file="$out" bench/frame_profile "$screen" "$frames" >/dev/null 2>&1
    # Self cost per function; the program's own functions are those that the profiled program
    # holds from a file under src/, which the build names relative to the source folder
    # ("./src/...", "././src/...").
    callgrind_annotate --inclusive=no --auto=no --threshold=100 "$out" | tr -d ',' | awk \
        -v program="[$PWD/bench/frame_profile]" -v frames="$frames" -v screen="$screen" '
        /PROGRAM TOTALS/ { total = $1 }
        $1 ~ /^[0-9]+$/ && $0 ~ /%\) +(\.\/)*src\// && index($0, program) { own += $1 }
        END { printf "  %-7s %12d %12d %7.2f%%\n", screen, total / frames, own / frames,
                     total ? 100 * own / total : 0 }'
    rm -f "$out"
done

echo
echo "== Start-up to first frame and peak memory, against a bare Allegro program"
"$with_xvfb" bench/startup_time "$PWD/tarvolin" "$PWD/bench/bare_program" "$PWD"
echo "-- the same against the bare program with the C++ runtime loaded"
"$with_xvfb" bench/startup_time "$PWD/tarvolin" "$PWD/bench/bare_program_cxx" "$PWD"

echo
echo "== In the browser: the page against a bare Allegro page of the same toolchain and layer"
sh "$source_dir/allegro-from-source/emscripten-env.sh" cmake --build web-build/program --target bare_web \
    >/dev/null
node "$source_dir/bench/web/bench_web.mjs" "$PWD"
