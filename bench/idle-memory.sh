#!/usr/bin/env bash
# Idle memory of the launcher: starts the program under Xvfb in an isolated home, waits for the
# play screen to settle, then prints the proportional set size (PSS) of the program and of every
# process it started (WebKit's web and network processes), and the total in MiB.
#
# Settings (environment):
#   QUARNEL_BUILD_DIR   build folder holding the `quarnel` program (default: the repository's build/)
#   SETTLE_SECONDS      wait after start before measuring (default 20)
#   GOAL_MIB            the goal the total is compared with (default 250)
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${QUARNEL_BUILD_DIR:-$REPO/build}"
PROGRAM="$BUILD_DIR/quarnel"
SETTLE="${SETTLE_SECONDS:-20}"
GOAL="${GOAL_MIB:-250}"
[ -x "$PROGRAM" ] || { echo "no $PROGRAM: build it first" >&2; exit 1; }

home="$(mktemp -d /tmp/quarnel-memory.XXXXXX)"
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
cleanup() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

Xvfb -displayfd 1 -screen 0 1400x900x24 -nolisten tcp > "$home/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$home/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$home/display")"

HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_CACHE_HOME="$home/cache" DISPLAY="$display" WAYLAND_DISPLAY= "$PROGRAM" > "$home/app.log" 2>&1 &
app=$!
sleep "$SETTLE"
kill -0 "$app" 2>/dev/null || { echo "the program ended:" >&2; cat "$home/app.log" >&2; exit 1; }

# The program and all its descendants.
descendants() {
  local pid=$1
  echo "$pid"
  for child in $(pgrep -P "$pid" || true); do descendants "$child"; done
}

total=0
web=0
printf '%-8s %-28s %10s\n' PID PROCESS "PSS (KiB)"
for pid in $(descendants "$app"); do
  pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
  name=$(tr -d '\0' < "/proc/$pid/comm" 2>/dev/null || echo "?")
  printf '%-8s %-28s %10s\n' "$pid" "$name" "$pss"
  total=$((total + ${pss:-0}))
  [ "$pid" = "$app" ] || web=$((web + ${pss:-0}))
done
echo "program: $(((total - web) / 1024)) MiB, its web processes: $((web / 1024)) MiB"
echo "total: $((total / 1024)) MiB (goal: at most ${GOAL} MiB)"
