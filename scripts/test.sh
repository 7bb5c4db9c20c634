#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and runs every test: the page's tests (Vitest, with
# Chromium for the browser files), the native tests (CTest) and the window tests (CTest label gui,
# under Xvfb). Each suite runs even when an earlier one failed; one summary of all three follows
# (scripts/test-summary.py), and the exit status is non-zero when any of them failed.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh || exit 1
scripts/build.sh || exit 1

BUILD_DIR=${BUILD_DIR:-build}
RESULTS="$(pwd)/$BUILD_DIR/test-results"
rm -rf "$RESULTS"
mkdir -p "$RESULTS"
JOBS=$(nproc)

# Runs one suite with its output shown and kept; records its exit status and time.
suite() {
  local name=$1
  shift
  local start=$SECONDS
  echo "== $name tests =="
  "$@" 2>&1 | tee "$RESULTS/$name.log"
  echo "$name ${PIPESTATUS[0]} $((SECONDS - start))" >>"$RESULTS/suites"
}

# build.sh has just built the page, so Vitest runs without `npm test`'s second build.
suite page bash -c "cd web && npx vitest run --reporter=default --reporter=json --outputFile.json='$RESULTS/page.json'"
suite native ctest --test-dir "$BUILD_DIR" -LE gui --output-on-failure -j "$JOBS" --timeout 300 \
  --output-junit "$RESULTS/native.xml"
# Window tests run two at a time (a quarter of the cores on a larger machine): one alone leaves a
# quarter of two cores idle while its program starts and its page waits.
WINDOW_JOBS=$((JOBS / 4 > 2 ? JOBS / 4 : 2))
suite window ctest --test-dir "$BUILD_DIR" -L gui --output-on-failure -j "$WINDOW_JOBS" \
  --output-junit "$RESULTS/window.xml"

python3 scripts/test-summary.py "$RESULTS"
