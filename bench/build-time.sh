#!/usr/bin/env bash
# A cold build and test run, as CI does it, on a copy of the committed tree pinned to two cores
# with ccache off: the page's build and tests, configure, build every target, then the native
# tests. Prints wall and CPU seconds of each step and the whole. Run it alone: the machine's load
# changes the figure.
#
# Settings (environment):
#   BUILD_TIME_CORES   cores to pin to, taskset syntax (default 0,1)
#   BUILD_TIME_JOBS    compile and test jobs (default 2)
#   BUILD_TIME_DIR     working folder (default /tmp/quarnel-build-time); emptied first
#   BUILD_TIME_REV     revision to build (default HEAD)
#   BUILD_TIME_TESTS   ctest arguments (default: every test); "none" skips the page's and the
#                      native tests
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORES="${BUILD_TIME_CORES:-0,1}"
JOBS="${BUILD_TIME_JOBS:-2}"
WORK="${BUILD_TIME_DIR:-/tmp/quarnel-build-time}"
REV="${BUILD_TIME_REV:-HEAD}"
TESTS="${BUILD_TIME_TESTS:-}"

log() { printf '%s\n' "$*" >&2; }

[ -x /usr/bin/time ] || { log "GNU time is missing (apt-get install time)"; exit 1; }
[ -d "$REPO/web/node_modules" ] || { log "run scripts/bootstrap.sh first (web/node_modules)"; exit 1; }

rm -rf "$WORK"
mkdir -p "$WORK/src"
git -C "$REPO" archive "$REV" | tar -x -C "$WORK/src"
# The page's packages are installed once by the bootstrap; the copy borrows them.
ln -s "$REPO/web/node_modules" "$WORK/src/web/node_modules"

export CCACHE_DISABLE=1 CMAKE_BUILD_PARALLEL_LEVEL="$JOBS"
total_wall=0 total_cpu=0
# Runs one step pinned to the cores; adds its wall and CPU (user + system, children included).
step() {
  local name="$1"
  shift
  local out="$WORK/$name"
  local status=0
  (cd "$WORK/src" && taskset -c "$CORES" /usr/bin/time -f '%e %U %S' -o "$out.time" "$@") \
    >"$out.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    log "$name failed ($status); last lines of $out.log:"
    tail -20 "$out.log" >&2
    exit 1
  fi
  read -r wall user sys <"$out.time"
  local cpu
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.1f", u + s}')
  printf '%-10s wall %8.1f s   cpu %8.1f s\n' "$name" "$wall" "$cpu"
  total_wall=$(awk -v a="$total_wall" -v b="$wall" 'BEGIN {print a + b}')
  total_cpu=$(awk -v a="$total_cpu" -v b="$cpu" 'BEGIN {print a + b}')
}

log "cold build of $(git -C "$REPO" rev-parse --short "$REV") on cores $CORES, $JOBS jobs, ccache off"
log "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
# The page is built and, as in scripts/test.sh, tested before the native tree.
if [ "$TESTS" != none ]; then
  step web bash -c 'cd web && npm test --silent'
else
  step web bash -c 'cd web && npm run build --silent'
fi
step configure cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
step build cmake --build build
if [ "$TESTS" != none ]; then
  # shellcheck disable=SC2086 # the arguments are meant to split
  step tests ctest --test-dir build --output-on-failure -j "$JOBS" --timeout 300 $TESTS
fi
printf '%-10s wall %8.1f s   cpu %8.1f s   (%.1f minutes)\n' total "$total_wall" "$total_cpu" \
  "$(awk -v w="$total_wall" 'BEGIN {print w / 60}')"
log "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
