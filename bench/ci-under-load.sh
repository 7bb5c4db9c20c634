#!/usr/bin/env bash
# CI on a busy machine: `.ci/run` of a fresh clone of the committed main, RUNS times (default 5),
# while a load of its own runs beside it: a second clone built cold (no compiler cache) with as
# many jobs as cores, again and again. Prints each run's result and time, the tests that failed,
# and the count of green runs. Each run's whole output is kept in WORK/run-N.log.
#
# Settings (environment):
#   CI_CORES     pin both the runs and the load to this many cores (taskset, cores 0..N-1);
#                default: every core
#   CI_LOAD_CORES  pin the load to these cores instead (a taskset list, such as 2-14), so that
#                the runs have their cores to themselves beside a busy machine
#   CI_REV       what to clone (default main)
#   CI_WORK      working folder (default /tmp/quarnel-ci-under-load); emptied first
#   CI_NO_LOAD   set to 1 for runs on a quiet machine, to compare
#   CI_COLD      set to 1 to build every run without the compiler cache, as a new machine does
#                (by default the runs share the machine's cache, as CI on this machine does)
set -uo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS="${1:-5}"
REV="${CI_REV:-main}"
WORK="${CI_WORK:-/tmp/quarnel-ci-under-load}"
CORES="${CI_CORES:-$(nproc)}"
PIN=()
if [ -n "${CI_CORES:-}" ]; then PIN=(taskset -c "0-$((CORES - 1))"); fi
LOAD_PIN=("${PIN[@]}")
LOAD_JOBS=$CORES
if [ -n "${CI_LOAD_CORES:-}" ]; then
  LOAD_PIN=(taskset -c "$CI_LOAD_CORES")
  LOAD_JOBS=$(taskset -c "$CI_LOAD_CORES" nproc)
fi

log() { printf '%s\n' "$*" >&2; }

rm -rf "$WORK"
mkdir -p "$WORK"
clone() { git clone --quiet --no-local --branch "$REV" "$REPO" "$1"; }

# The load: a cold build of a clone of its own, in a loop, until this script ends.
# shellcheck source=busy-build.sh
. "$REPO/bench/busy-build.sh"
trap stop_busy_build EXIT
trap 'exit 130' INT TERM
if [ "${CI_NO_LOAD:-}" != 1 ]; then
  start_busy_build "$WORK" "$LOAD_JOBS" "${LOAD_PIN[@]}" || { log "the load's clone failed"; exit 1; }
fi

first_rev=$(git -C "$REPO" rev-parse --short "$REV")
log "CI of $first_rev under load: $RUNS runs on ${CORES} cores" \
  "${CI_NO_LOAD:+(no load)}${CI_LOAD_CORES:+(the load on cores $CI_LOAD_CORES)}"
green=0
results=()
for i in $(seq 1 "$RUNS"); do
  rm -rf "$WORK/ci"
  clone "$WORK/ci" || { log "clone failed"; exit 1; }
  # Each run clones what REV is at its start: a commit landed meanwhile is in the next run.
  rev=$(git -C "$WORK/ci" rev-parse --short HEAD)
  start=$SECONDS
  log "run $i of $rev: load $(cut -d' ' -f1-3 /proc/loadavg) at start"
  (
    cd "$WORK/ci" || exit 1
    [ "${CI_COLD:-}" != 1 ] || export CCACHE_DISABLE=1
    "${PIN[@]}" .ci/run
  ) >"$WORK/run-$i.log" 2>&1
  status=$?
  took=$((SECONDS - start))
  # The summary names every failed test under its suite (scripts/test-summary.py).
  failed=$(sed -n '/^== Test summary ==/,/^Slowest tests:/p' "$WORK/run-$i.log" | grep -E '^    ' |
    sed 's/^    //' | paste -sd ';' -)
  [ -n "$failed" ] || [ "$status" -eq 0 ] || failed="(no summary: see run-$i.log)"
  if [ "$status" -eq 0 ]; then
    green=$((green + 1))
    verdict=green
  else
    verdict="FAILED ($status)"
  fi
  line=$(printf 'run %d (%s): %-12s %4d min %02d s  %s' "$i" "$rev" "$verdict" $((took / 60)) $((took % 60)) "$failed")
  results+=("$line")
  log "$line"
  cp -r "$WORK/ci/build/test-results" "$WORK/results-$i" 2>/dev/null
done

echo
echo "CI under load on $CORES cores${CI_NO_LOAD:+ (no load)}, from $first_rev:"
printf '%s\n' "${results[@]}"
echo "green: $green of $RUNS"
[ "$green" -eq "$RUNS" ]
