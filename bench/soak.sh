#!/usr/bin/env bash
# A launcher left open, compressed into one run: the real window under Xvfb against a loopback
# Modrinth with hundreds of projects. Prints PSS and CPU of the program and its WebKit processes
# ("web": the web and network processes together) per phase (idle, each screen idle, browsing
# rounds, tab rounds, idle again), the growth in MiB per 100 rounds after warm-up (least squares),
# the CPU of one browsing round and the requests asked twice.
#   bench/soak.sh                       the current build
#   bench/soak.sh /path/to/old/quarnel  another program (a build from before a change), same run
#   ROUNDS=150 TAB_ROUNDS=100 bench/soak.sh          the full run (the defaults are 30 and 20)
# Also: IDLE_SECONDS (each screen, 15), FINAL_IDLE_SECONDS (60), SETTLE_SECONDS (20), SCREENS
# (the screens left idle, "accounts,mods" or "none"; all by default). ROUNDS=0 or TAB_ROUNDS=0
# leaves a phase out, so one screen's cost can be told from the browsing's.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QUARNEL_BUILD_DIR:-build}
cmake --build "$BUILD_DIR" --target quarnel quarnel_bench_soak >/dev/null
if [ "$#" -eq 0 ]; then set -- "$BUILD_DIR/quarnel"; fi
for program in "$@"; do
  "$BUILD_DIR/quarnel_bench_soak" "$(realpath "$program")"
  echo
done
