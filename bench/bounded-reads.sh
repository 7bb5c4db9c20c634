#!/usr/bin/env bash
# What a command takes when someone else decides the size, each case through quarnel-invoke in a
# fresh home: Java runtime files (reinstall_java_runtimes against bench/bounded_reads_fake.py)
# longer than their manifest says, endless, or of no declared size, beside a valid runtime; a
# Prism-like folder with one file at a time made huge, listed and imported; a theme whose
# theme.json (list_themes) or style sheet (get_theme_css) is huge. Each line gives the bytes
# taken (sent by the fake for runtime files; read by the command for local files, the copy of an
# import included), the most bytes the command added to its home and the largest file it wrote
# (both sampled while it runs), its peak resident set, its wall time and its answer, cut short.
# Goals (judged in the column "goal"; the default sizes are past every bound, QUICK's are not):
# under 64 MiB of peak memory for every read; a runtime file never more than its declared size
# on disk, one of no declared size stopped short of its 1 GiB; the valid runtime installed.
#
# Settings (environment): QUARNEL_BENCH_DIR, QUARNEL_BUILD_DIR (see lib.sh);
#   RUNTIME_BYTES   body sent for a runtime file declared as 1 KiB (default 500 MiB)
#   ENDLESS_BYTES   where the fake ends a runtime file sent with no length (default 600 MiB)
#   UNSIZED_BYTES   the runtime file declared with no size (default 1 GiB)
#   FILE_BYTES      each huge file of the Prism folder, and the huge theme.json (default 1 GiB)
#   CSS_BYTES       the huge style sheet (default 320 MiB)
#   QUICK=1         8 MiB for each of these: a run end to end in about a minute, most of it
#                   the runtime's retry waits (1+2+4+8+16 s for each refused file)
#   CASES           groups run, of "runtime importers themes" (default all)
#   CASE_TIMEOUT    seconds before a case is stopped (default 300)
#   MEMORY_CAP_MIB  resident memory at which a case is stopped (default 4096), and
#   DISK_CAP_MIB    bytes added to its home or answer at which it is stopped (default 3072):
#                   both spare the machine; a stopped case says so in its answer
#   SAMPLE_SECONDS  pause between the disk and memory samples (default 0.02)
#   QUARNEL_BENCH_FAKE_PORT (default 18083)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ -x "$INVOKE" ] || { log "no $INVOKE: build it first"; exit 1; }
[ -x /usr/bin/time ] || apt-get install -y time >/dev/null
command -v curl >/dev/null 2>&1 || apt-get install -y curl >/dev/null
MIB=$((1 << 20))
sized() { if [ "${QUICK:-0}" = 1 ]; then echo $((8 * MIB)); else echo "$1"; fi; }
export RUNTIME_BYTES="${RUNTIME_BYTES:-$(sized $((500 * MIB)))}"
export ENDLESS_BYTES="${ENDLESS_BYTES:-$(sized $((600 * MIB)))}"
export UNSIZED_BYTES="${UNSIZED_BYTES:-$(sized $((1024 * MIB)))}"
FILE_BYTES="${FILE_BYTES:-$(sized $((1024 * MIB)))}"
CSS_BYTES="${CSS_BYTES:-$(sized $((320 * MIB)))}"
CASES="${CASES:-runtime importers themes}"
CASE_TIMEOUT="${CASE_TIMEOUT:-300}"
MEMORY_CAP_MIB="${MEMORY_CAP_MIB:-4096}"
DISK_CAP_MIB="${DISK_CAP_MIB:-3072}"
SAMPLE_SECONDS="${SAMPLE_SECONDS:-0.02}"
FAKE_PORT="${QUARNEL_BENCH_FAKE_PORT:-18083}"
FAKE="http://127.0.0.1:$FAKE_PORT"
RUNS_DIR="$WORK/bounded-reads"
rm -rf "$RUNS_DIR"
mkdir -p "$RUNS_DIR"

coproc SERVICE { exec python3 "$BENCH_SRC/bounded_reads_fake.py" "$FAKE_PORT"; }
trap 'kill "$SERVICE_PID" 2>/dev/null || true; rm -rf "$RUNS_DIR"' EXIT
read -r ready <&"${SERVICE[0]}"
[ "$ready" = ready ] || { log "the fake did not start"; exit 1; }

mib() { awk -v b="$1" 'BEGIN {printf "%.1f", b / 1048576}'; }

# The quarnel-invoke process working in the home, if it runs yet.
invoke_pid() {
  local pid
  for pid in $(pgrep -x quarnel-invoke); do
    [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "$1" ] && { echo "$pid"; return; }
  done
}

# One sample of the case: the bytes under the home, the largest file written since the start and
# the size of the answer so far.
sample_case() {
  local home="$1" answer="$2" record="$3"
  find "$home" "$answer" \( -path "$answer" -printf 'answer %s\n' \) -o \
    \( -type f -newer "$record.start" -printf 'new %s\n' \) -o -printf 'old %s\n' 2>/dev/null |
    awk '$1 == "answer" {a = $2; next} {t += $2} $1 == "new" && $2 > n {n = $2}
      END {printf "%d %d %d\n", t, n, a}'
}

# Samples while a case runs, into $3: the most bytes the home held beyond what it held at the
# start, the largest file written since the start, and the cap the command was stopped at, if any
# (it is killed, by its process id, past MEMORY_CAP_MIB of resident memory or DISK_CAP_MIB added
# to the home and its answer $2). The last sample is taken once the command has ended.
watch_case() {
  set +e
  local home="$1" answer="$2" record="$3"
  local base size file answer_size most=0 largest=0 pid="" key value rss stopped="" last=""
  touch "$record.start"
  read -r base _ _ < <(sample_case "$home" "$answer" "$record")
  touch "$record.started"
  while [ -z "$last" ]; do
    [ ! -e "$record.stop" ] || last=yes
    read -r size file answer_size < <(sample_case "$home" "$answer" "$record")
    size=$((size - base))
    [ "$size" -le "$most" ] || most=$size
    [ "$file" -le "$largest" ] || largest=$file
    [ -n "$pid" ] || pid=$(invoke_pid "$home")
    if [ -n "$pid" ] && [ -z "$stopped" ] && [ -z "$last" ]; then
      rss=0
      while read -r key value _; do [ "$key" != VmRSS: ] || rss=$value; done \
        2>/dev/null <"/proc/$pid/status"
      if [ "$rss" -gt $((MEMORY_CAP_MIB * 1024)) ]; then
        stopped="memory cap"
      elif [ $((size + answer_size)) -gt $((DISK_CAP_MIB * MIB)) ]; then
        stopped="disk cap"
      fi
      [ -z "$stopped" ] || kill -KILL "$pid" 2>/dev/null
    fi
    echo "$most $largest $stopped" >"$record"
    [ -n "$last" ] || sleep "$SAMPLE_SECONDS"
  done
}

# Runs the command in the bounds of CASE_TIMEOUT, then writes the bytes read by it and its
# children (their counters reach this shell once they are reaped) to the file named second.
COUNTED='timeout -k 5 "$1" "${@:3}"; status=$?
grep "^rchar" /proc/$$/io | cut -d" " -f2 >"$2"; exit $status'

printf '%-50s %10s %10s %10s %9s %7s %5s  %s\n' case "taken MiB" "disk+ MiB" "file MiB" \
  "peak MiB" "time s" goal answer

# One command in the home (prepared by the caller), the runtime service pointed at the fake's
# case $5 if given, whose runtime file may take $6 bytes on disk if given; prints the line of
# figures, whether it meets the goals, and removes the home.
run_case() {
  local label="$1" home="$2" command="$3" args="$4" served="${5:-}" declared="${6:-}"
  local out="$RUNS_DIR/case.out" record="$RUNS_DIR/case.watch" status=0
  rm -f "$out" "$record" "$record".*
  mkdir -p "$home/tmp"
  invoke_command "$home"
  # After the home's own settings (which point the Mojang services at lib.sh's server).
  INVOKE_CMD=("${INVOKE_CMD[@]:0:${#INVOKE_CMD[@]}-1}" "TMPDIR=$home/tmp"
    "QUARNEL_PISTON_META_URL=$FAKE/$served" bash -c "$COUNTED" counted "$CASE_TIMEOUT"
    "$RUNS_DIR/case.read" "$INVOKE")
  watch_case "$home" "$out" "$record" &
  local watcher=$!
  while [ ! -e "$record.started" ]; do sleep 0.01; done
  local back="$PWD"
  cd "$home"
  measure "$out" "${INVOKE_CMD[@]}" "$command" "$args" || status=$?
  cd "$back"
  touch "$record.stop"
  wait "$watcher"
  local most largest stopped taken answer
  read -r most largest stopped <"$record"
  if [ -n "$served" ]; then
    local stats
    stats=$(curl -sf "$FAKE/stats/$served")
    taken=$(sed 's/.*"sent": \([0-9]*\).*/\1/' <<<"$stats")
    answer="[$(sed 's/.*"attempts": \([0-9]*\).*/\1/' <<<"$stats") attempts] "
  else
    taken=$(cat "$RUNS_DIR/case.read" 2>/dev/null || echo 0)
    answer=""
  fi
  if [ -n "$stopped" ]; then
    answer+="STOPPED at the $stopped"
  elif [ "$status" = 124 ] || [ "$status" = 137 ]; then
    answer+="TIMED OUT after $CASE_TIMEOUT s"
  else
    [ "$status" -le 2 ] || answer+="exit $status "
    [ "$command" != get_theme_css ] || answer+="($(stat -c %s "$out") bytes) "
    local text
    text="$(head -c 120 "$out" | tr -d '\0' | tr '\n' ' ')"
    [ -n "$text" ] || text="$(grep -v '^{"event"' "$out.err" 2>/dev/null | tail -1 | head -c 120)"
    answer+="$text"
  fi
  # Every read under 64 MiB; a runtime file never past its bound, a valid one installed.
  local goal=ok
  [ "$MEASURED_KIB" -lt $((64 * 1024)) ] || goal=over
  [ -z "$declared" ] || [ "$largest" -le "$declared" ] || goal=over
  [ "$served" != valid ] || [ "$status" = 0 ] || goal=over
  printf '%-50s %10s %10s %10s %9s %7s %5s  %s\n' "$label" "$(mib "$taken")" "$(mib "$most")" \
    "$(mib "$largest")" "$(mib $((MEASURED_KIB * 1024)))" "$MEASURED_S" "$goal" "$answer"
  rm -rf "$home" "$out" "$out".*
}

runtime_cases() {
  local home="$RUNS_DIR/home" args='{"majors":[8]}'
  fresh_home "$home"
  run_case "runtime: declared 1 KiB, sent $(mib "$RUNTIME_BYTES") MiB" "$home" \
    reinstall_java_runtimes "$args" overlong 1024
  fresh_home "$home"
  run_case "runtime: declared 1 KiB, no length, $(mib "$ENDLESS_BYTES") MiB" "$home" \
    reinstall_java_runtimes "$args" endless 1024
  fresh_home "$home"
  # Declared with no size, the file must stop at a bound short of its whole body.
  run_case "runtime: no size declared, $(mib "$UNSIZED_BYTES") MiB" "$home" \
    reinstall_java_runtimes "$args" unsized $((UNSIZED_BYTES - 1))
  fresh_home "$home"
  run_case "runtime: valid, 1 KiB" "$home" reinstall_java_runtimes "$args" valid 1024
}

# A Prism-like data folder in the home: prismlauncher.cfg and the instance "bench" (instance.cfg,
# mmc-pack.json, a mod); prints the data folder.
make_prism() {
  local prism="$1/.local/share/PrismLauncher"
  local instance="$prism/instances/bench"
  mkdir -p "$instance/minecraft/mods"
  printf 'InstanceDir=instances\n' >"$prism/prismlauncher.cfg"
  printf '[General]\nInstanceType=OneSix\nname=Bench pack\n' >"$instance/instance.cfg"
  printf '%s\n' '{"formatVersion":1,"components":[{"uid":"net.minecraft","version":"1.20.1"},' \
    '{"uid":"net.fabricmc.fabric-loader","version":"0.15.0"}]}' >"$instance/mmc-pack.json"
  printf 'mod' >"$instance/minecraft/mods/bench.jar"
  printf '%s' "$prism"
}

# Makes the file $2 (a path inside the Prism folder) huge in the way $1 names.
make_huge() {
  local kind="$1" file="$2"
  case "$kind" in
    zeros) truncate -s 0 "$file" && truncate -s "$FILE_BYTES" "$file" ;;
    line) rm -f "$file" && ln "$RUNS_DIR/long-line" "$file" ;;
    name) printf 'name=' >"$file" && truncate -s $((FILE_BYTES + 5)) "$file" ;;
  esac
}

importer_cases() {
  local home="$RUNS_DIR/home" size
  size="$(mib "$FILE_BYTES") MiB"
  # One line of real bytes, made once and linked into the cases that need it.
  head -c "$FILE_BYTES" /dev/zero | tr '\0' x >"$RUNS_DIR/long-line"
  local variant kind file prism
  for variant in "zeros instances/bench/instance.cfg" "line instances/bench/instance.cfg" \
    "name instances/bench/instance.cfg" "zeros instances/bench/mmc-pack.json" \
    "zeros prismlauncher.cfg"; do
    read -r kind file <<<"$variant"
    local what
    case "$kind" in
      zeros) what="${file##*/}, $size of zeros" ;;
      line) what="${file##*/}, one line of $size" ;;
      name) what="${file##*/}, name= then $size of NUL" ;;
    esac
    for command in list_importable_instances import_selected_external_instance; do
      fresh_home "$home"
      prism="$(make_prism "$home")"
      make_huge "$kind" "$prism/$file"
      local args="{\"launcherType\":\"prism_launcher\",\"basePath\":\"$prism\""
      [ "$command" = list_importable_instances ] ||
        args+=",\"instancePath\":\"$prism/instances/bench\""
      run_case "${command%%_*}: $what" "$home" "$command" "$args}"
    done
  done
  rm -f "$RUNS_DIR/long-line"
}

# The theme "bench" in the home's themes folder, small.
make_theme() {
  local theme="$1/.local/share/Quarnel/themes/bench"
  mkdir -p "$theme"
  printf '{"name":"Bench","author":"bench","description":"","version":"1.0"}\n' >"$theme/theme.json"
  printf 'body { color: #123456; }\n' >"$theme/style.css"
  printf '%s' "$theme"
}

theme_cases() {
  local home="$RUNS_DIR/home" theme
  fresh_home "$home"
  theme="$(make_theme "$home")"
  truncate -s "$FILE_BYTES" "$theme/theme.json"
  run_case "list_themes: theme.json of $(mib "$FILE_BYTES") MiB zeros" "$home" list_themes '{}'
  fresh_home "$home"
  theme="$(make_theme "$home")"
  (yes 'a { color: #123456; }' || true) | head -c "$CSS_BYTES" >"$theme/style.css"
  run_case "get_theme_css: style.css of $(mib "$CSS_BYTES") MiB" "$home" get_theme_css \
    '{"themeId":"bench"}'
}

log "disk before: $(df -h "$WORK" | tail -1)"
log "load before: $(machine_load)"
for group in $CASES; do
  case "$group" in
    runtime) runtime_cases ;;
    importers) importer_cases ;;
    themes) theme_cases ;;
    *) log "unknown group $group (runtime, importers, themes)"; exit 1 ;;
  esac
done
log "load after: $(machine_load)"
