#!/usr/bin/env bash
# Start to the play screen drawn, as medians of several starts of the real window under Xvfb
# (see bench/start.cpp). Other programs given as arguments (a build from before a change) are
# measured beside the build's own in the same run.
#   RUNS=7 bench/start.sh [/path/to/other/quarnel ...]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QUARNEL_BUILD_DIR:-build}
cmake --build "$BUILD_DIR" --target quarnel quarnel_bench_start >/dev/null
programs=()
for program in "$@"; do programs+=("$(realpath "$program")"); done
"$BUILD_DIR/quarnel_bench_start" "${programs[@]}" 2>&1 | grep -v '^_XSERV'
