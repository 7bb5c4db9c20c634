#!/usr/bin/env bash
# One window test again and again beside a busy build, to measure how often it fails (a crash
# that comes once in a few runs): RUNS runs (default 50) of build/quarnel_gui_tests with the
# given gtest filter, each in a folder of its own where a crashing program leaves its core file,
# while a clone of the committed tree is built cold (no compiler cache) in a loop beside it.
# Prints a line per run and the counts at the end; the folders of failed runs are kept in WORK.
#
#   bench/window-test-loop.sh 'LanPlay.*' [RUNS]
#
# Settings (environment):
#   LOOP_BUILD   the build folder whose quarnel_gui_tests runs (default build; build-asan for the
#                sanitized build)
#   LOOP_CORES   the cores for the runs and the load (taskset list, default every core)
#   LOOP_JOBS    jobs of the load's build (default the number of cores)
#   LOOP_LOAD_CORES  the cores of the load instead (a taskset list), so that the runs have their
#                cores to themselves beside a busy machine
#   LOOP_WORK    working folder (default /tmp/quarnel-window-test-loop); emptied first
#   LOOP_NO_LOAD set to 1 to run on a quiet machine, to compare
#   QUARNEL_GUI_STARVE  passed on to the window test: the program of each run gets that percentage
#                of one core (see README), so a race with it shows in fewer runs
set -uo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FILTER="${1:?usage: bench/window-test-loop.sh GTEST_FILTER [RUNS]}"
RUNS="${2:-50}"
BUILD="$(cd "$REPO/${LOOP_BUILD:-build}" && pwd)"
WORK="${LOOP_WORK:-/tmp/quarnel-window-test-loop}"
CORES="${LOOP_CORES:-0-$(($(nproc) - 1))}"
PIN=(taskset -c "$CORES")
LOAD_PIN=(taskset -c "${LOOP_LOAD_CORES:-$CORES}")
JOBS="${LOOP_JOBS:-$("${LOAD_PIN[@]}" nproc)}"

[ -x "$BUILD/quarnel_gui_tests" ] || { echo "no $BUILD/quarnel_gui_tests: build it first" >&2; exit 1; }
rm -rf "$WORK"
mkdir -p "$WORK"

# shellcheck source=busy-build.sh
. "$REPO/bench/busy-build.sh"
trap stop_busy_build EXIT
trap 'exit 130' INT TERM
if [ "${LOOP_NO_LOAD:-}" != 1 ]; then
  start_busy_build "$WORK" "$JOBS" "${LOAD_PIN[@]}" || exit 1
fi

ulimit -c unlimited
passed=0
failed=0
crashed=0
for i in $(seq 1 "$RUNS"); do
  run="$WORK/run-$i"
  mkdir -p "$run"
  start=$SECONDS
  # A sanitizer report goes to a file of the run (sanitizer.PID), so that one written by a program
  # as it ends, after its test has passed and removed the home with its log, is counted too.
  (cd "$run" && export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}log_path=$run/sanitizer" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}log_path=$run/sanitizer" &&
    "${PIN[@]}" "$BUILD/quarnel_gui_tests" --gtest_filter="$FILTER") >"$run/out.log" 2>&1
  status=$?
  cores=$(find "$run" -maxdepth 1 -name 'core*' | wc -l)
  faults=$(($(grep -c 'pas panic\|ERROR: AddressSanitizer\|runtime error:' "$run/out.log") +
    $(find "$run" -maxdepth 1 -name 'sanitizer.*' | wc -l)))
  if [ "$status" -eq 0 ] && [ "$cores" -eq 0 ] && [ "$faults" -eq 0 ]; then
    passed=$((passed + 1))
    verdict=passed
    rm -rf "$run"
  else
    failed=$((failed + 1))
    verdict="FAILED ($status)"
  fi
  [ "$cores" -eq 0 ] && [ "$faults" -eq 0 ] || crashed=$((crashed + 1))
  printf 'run %d: %-12s %4d s  core files %d  fault reports %d  load %s\n' "$i" "$verdict" \
    $((SECONDS - start)) "$cores" "$faults" "$(cut -d' ' -f1 /proc/loadavg)"
done

echo "$FILTER on cores $CORES${LOOP_NO_LOAD:+ (no load)}: $passed passed, $failed failed," \
  "$crashed with a crashed program, of $RUNS runs (failed runs kept in $WORK)"
[ "$failed" -eq 0 ]
