# The busy machine of the loops in bench/: a clone of the committed tree built cold (no compiler
# cache) again and again, beside what is measured. Sourced, not run by itself.
#
#   start_busy_build FOLDER JOBS [PIN...]   clones into FOLDER/load, builds the page once with the
#                                           checkout's packages (its own on a fresh machine),
#                                           then loops the native build with JOBS jobs under the
#                                           PIN command (taskset -c …)
#   stop_busy_build                         ends the loop and every compiler under it

busy_build_pid=""

start_busy_build() {
  local folder=$1 jobs=$2
  shift 2
  local repo
  repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  # The clone and the page build run under PIN too, so that nothing of the load leaves its cores.
  "$@" git clone --quiet --no-local "$repo" "$folder/load" || return 1
  # The checkout's packages when it has them; a fresh machine's checkout has none yet, and
  # without its page the load's build would stop at the page's packing step within seconds.
  if [ -d "$repo/web/node_modules" ]; then
    ln -s "$repo/web/node_modules" "$folder/load/web/node_modules"
  else
    (cd "$folder/load/web" && "$@" npm ci --silent --no-audit --no-fund) >"$folder/load-page.log" 2>&1
  fi
  (cd "$folder/load/web" && "$@" npm run build --silent) >>"$folder/load-page.log" 2>&1
  # A process group of its own, so that stopping it reaches every compiler in it.
  set -m
  (
    cd "$folder/load" || exit 1
    export CCACHE_DISABLE=1
    while :; do
      rm -rf build-load
      # On a fresh machine the build's packages arrive with the first run's bootstrap: until
      # then the configure fails, and is tried again every few seconds rather than in a spin.
      if ! "$@" cmake -G Ninja -S . -B build-load -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        >"$folder/load-configure.log" 2>&1; then
        sleep 5
        continue
      fi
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
