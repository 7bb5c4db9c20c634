# The busy machine of the loops in bench/: a clone of the committed tree built cold (no compiler
# cache) again and again, beside what is measured. Sourced, not run by itself.
#
#   start_busy_build FOLDER JOBS [PIN...]   clones into FOLDER/load, builds the page once with the
#                                           checkout's packages, then loops the native build with
#                                           JOBS jobs under the PIN command (taskset -c …)
#   stop_busy_build                         ends the loop and every compiler under it

busy_build_pid=""

start_busy_build() {
  local folder=$1 jobs=$2
  shift 2
  local repo
  repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  # The clone and the page build run under PIN too, so that nothing of the load leaves its cores.
  "$@" git clone --quiet --no-local "$repo" "$folder/load" || return 1
  ln -s "$repo/web/node_modules" "$folder/load/web/node_modules"
  (cd "$folder/load/web" && "$@" npm run build --silent) >"$folder/load-page.log" 2>&1
  # A process group of its own, so that stopping it reaches every compiler in it.
  set -m
  (
    cd "$folder/load" || exit 1
    export CCACHE_DISABLE=1
    while :; do
      rm -rf build-load
      "$@" cmake -G Ninja -S . -B build-load -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null 2>&1
      "$@" cmake --build build-load -j "$jobs" >"$folder/load-build.log" 2>&1
    done
  ) &
  busy_build_pid=$!
  set +m
}

stop_busy_build() {
  [ -n "$busy_build_pid" ] || return 0
  kill -TERM -- "-$busy_build_pid" 2>/dev/null || kill -TERM "$busy_build_pid" 2>/dev/null
  wait "$busy_build_pid" 2>/dev/null
  busy_build_pid=""
}
