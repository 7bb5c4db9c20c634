#!/usr/bin/env bash
# A launcher left open, compressed into one run: the real window under Xvfb against loopback fakes
# as a user with mods and news has them (a Modrinth of 1,500 projects with icons, galleries and
# long descriptions; two news banners on the play screen; an instance selected whose mods Modrinth
# knows). First a blank WebKit window with the launcher's settings, the floor of the idle figures;
# then the launcher per phase (idle, each screen idle, browsing rounds, tab rounds, idle again):
# PSS, anonymous memory and CPU of the program and its WebKit processes ("web": the web and
# network processes together; "ui": the program's own process), the seconds in which they ran,
# what ran in the page (timers, animation frames, changes of the document), the growth per 100
# rounds after warm-up (least squares), the CPU and the requests of one browsing round and the
# addresses asked again.
#   bench/soak.sh                       the current build
#   bench/soak.sh /path/to/old/quarnel  another program (a build from before a change), same run
#   ROUNDS=150 TAB_ROUNDS=100 bench/soak.sh          the full run (the defaults are 30 and 20)
# Also: START_IDLE_SECONDS (the play screen at start and the floor, 30), IDLE_SECONDS (each
# screen, 15), FINAL_IDLE_SECONDS (60), SETTLE_SECONDS (20), SCREENS (the screens left idle,
# "accounts,mods" or "none"; all by default), FLOOR=0 (no blank window). ROUNDS=0 or TAB_ROUNDS=0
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
