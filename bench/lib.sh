# Shared part of the benchmarks: tools, the synthetic version, the local nginx, isolated homes,
# timing and medians. Sourced by install.sh and integrity.sh; not run by itself.
#
# Settings (environment):
#   QUARNEL_BENCH_DIR   working folder (default /tmp/quarnel-bench): www/ is the generated
#                       version, runs/ the per-run homes and curl folders
#   QUARNEL_BENCH_PORT  nginx port on 127.0.0.1 (default 18080)
#   QUARNEL_BUILD_DIR   build folder holding quarnel-invoke (default: the repository's build/)
#   RUNS                alternated runs per side (default 5)

set -euo pipefail

BENCH_SRC="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
REPO="$(cd "$BENCH_SRC/.." && pwd)"
WORK="${QUARNEL_BENCH_DIR:-/tmp/quarnel-bench}"
PORT="${QUARNEL_BENCH_PORT:-18080}"
BASE_URL="http://127.0.0.1:$PORT"
BUILD_DIR="${QUARNEL_BUILD_DIR:-$REPO/build}"
INVOKE="$BUILD_DIR/quarnel-invoke"
RUNS="${RUNS:-5}"
VERSION_ID="bench-1.21"
WWW="$WORK/www"
NGINX_DIR="$WORK/nginx"

log() { printf '%s\n' "$*" >&2; }

# nginx, GNU time and curl come from Debian; installed here when missing.
ensure_tools() {
  local missing=()
  command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ] || missing+=(nginx)
  [ -x /usr/bin/time ] || missing+=(time)
  command -v curl >/dev/null 2>&1 || missing+=(curl)
  if [ "${#missing[@]}" -gt 0 ]; then
    log "installing ${missing[*]} (apt-get)"
    apt-get install -y "${missing[@]}" >/dev/null 2>&1 ||
      { apt-get update >/dev/null && apt-get install -y "${missing[@]}" >/dev/null; }
  fi
  if [ ! -x "$INVOKE" ]; then
    log "no $INVOKE: build it first (cmake --build $BUILD_DIR --target quarnel-invoke)"
    exit 1
  fi
}

generate_version() {
  mkdir -p "$WORK"
  chmod 755 "$WORK"
  log "generating the synthetic version into $WWW"
  python3 "$BENCH_SRC/generate.py" --out "$WWW" --base-url "$BASE_URL" >&2
}

stop_nginx() {
  if [ -f "$NGINX_DIR/nginx.pid" ]; then
    kill -QUIT "$(cat "$NGINX_DIR/nginx.pid")" 2>/dev/null || true
    for _ in $(seq 50); do [ -f "$NGINX_DIR/nginx.pid" ] || break; sleep 0.1; done
  fi
}

# Our own nginx on 127.0.0.1 with its own config, pid file and logs; stopped on exit.
start_nginx() {
  mkdir -p "$NGINX_DIR/temp"
  cat >"$NGINX_DIR/nginx.conf" <<EOF
daemon on;
user root;
worker_processes 4;
pid $NGINX_DIR/nginx.pid;
error_log $NGINX_DIR/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  keepalive_timeout 60s;
  types { application/json json; application/java-archive jar; }
  default_type application/octet-stream;
  client_body_temp_path $NGINX_DIR/temp/body;
  proxy_temp_path $NGINX_DIR/temp/proxy;
  fastcgi_temp_path $NGINX_DIR/temp/fastcgi;
  uwsgi_temp_path $NGINX_DIR/temp/uwsgi;
  scgi_temp_path $NGINX_DIR/temp/scgi;
  server {
    listen 127.0.0.1:$PORT;
    root $WWW;
  }
}
EOF
  stop_nginx
  local nginx_bin
  nginx_bin="$(command -v nginx || echo /usr/sbin/nginx)"
  "$nginx_bin" -e "$NGINX_DIR/error.log" -c "$NGINX_DIR/nginx.conf"
  trap 'stop_nginx' EXIT
  trap 'exit 130' INT TERM
  for _ in $(seq 50); do
    curl -sf -o /dev/null "$BASE_URL/mc/game/version_manifest_v2.json" && return 0
    sleep 0.1
  done
  log "nginx did not answer on $BASE_URL (see $NGINX_DIR/error.log)"
  exit 1
}

# A new empty home for one run: HOME and every XDG folder inside it, so the launcher's settings
# and game root (XDG_DATA_HOME/Quarnel/game) start from nothing.
fresh_home() {
  local home="$1"
  rm -rf "$home"
  mkdir -p "$home"/{.local/share,.config,.cache,.local/state,run}
  chmod 700 "$home/run"
}

game_root_of() { printf '%s/.local/share/Quarnel/game' "$1"; }

# The command line that runs quarnel-invoke with the home given, the launcher pointed at the
# local server (run it from inside the home, so no project .env is picked up).
invoke_command() {
  local home="$1"
  INVOKE_CMD=(env HOME="$home" XDG_DATA_HOME="$home/.local/share"
    XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
    XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home/run"
    QUARNEL_MOJANG_META_URL="$BASE_URL" QUARNEL_PISTON_META_URL="$BASE_URL"
    QUARNEL_MOJANG_RESOURCES_URL="$BASE_URL/assets" "$INVOKE")
}

# Installs the version cold into the home, timed; fails loudly when the install did.
timed_install() {
  local home="$1" label="$2"
  invoke_command "$home"
  local args="{\"versionId\":\"$VERSION_ID\",\"versionUrl\":\"$(cat "$WWW/version_url")\"}"
  local back="$PWD" out
  out="$(dirname "$home")/$label.out"
  cd "$home"
  measure "$out" "${INVOKE_CMD[@]}" install_version "$args" --timeout 600 ||
    { log "install_version failed: $(cat "$out")"; exit 1; }
  cd "$back"
  [ "$(cat "$out")" = "null" ] || { log "install_version answered: $(cat "$out")"; exit 1; }
}

now_ns() { date +%s%N; }

# Runs a command under GNU time, its standard output to the file named first (standard error
# beside it, .err). Sets MEASURED_S (wall-clock seconds), MEASURED_CPU (user + system seconds of
# the command and its children) and MEASURED_KIB (peak resident set). A command given as
# `env NAME=value… program …` gets its variables from this shell, so the program is timed
# alone, as curl is, without the start of env in front of it.
measure() {
  local output="$1"
  shift
  local assignments=()
  if [ "$1" = env ]; then
    shift
    while [[ "$1" == *=* ]]; do assignments+=("$1"); shift; done
  fi
  local start end status=0
  start=$(now_ns)
  (
    for assignment in "${assignments[@]}"; do export "$assignment"; done
    exec /usr/bin/time -v -o "$output.time" "$@" >"$output" 2>"$output.err"
  ) || status=$?
  end=$(now_ns)
  MEASURED_KIB=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$output.time")
  MEASURED_CPU=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.3f", s}' "$output.time")
  MEASURED_S=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", (b - a) / 1e9}')
  return $status
}

# check_version_files_integrity on the version installed in the home, timed; fails loudly unless
# it finds every file of integrity.list (and the version JSON) intact.
timed_integrity() {
  local home="$1" out
  out="$(dirname "$home")/integrity.out"
  invoke_command "$home"
  local back="$PWD"
  cd "$home"
  measure "$out" "${INVOKE_CMD[@]}" check_version_files_integrity "{\"versionId\":\"$VERSION_ID\"}" ||
    { log "check failed: $(cat "$out")"; exit 1; }
  cd "$back"
  # The version JSON counts as one more checked file.
  local want
  want="{\"is_ok\":true,\"checked_files\":$(($(wc -l <"$WWW/integrity.list") + 1)),\"missing_files\":0,\"corrupted_files\":0}"
  [ "$(cat "$out")" = "$want" ] || { log "check answered $(cat "$out"), expected $want"; exit 1; }
}

# Debian's zip, the reference of the archive benchmarks.
ensure_zip() {
  if ! command -v zip >/dev/null 2>&1; then
    log "installing zip (apt-get)"
    apt-get install -y zip >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y zip >/dev/null; }
  fi
}

# One isolated home holding one instance "bench" (generate_instance.py); $2 scales its file count.
make_instance_home() {
  local home="$1" scale="$2"
  fresh_home "$home"
  local folder
  folder="$(game_root_of "$home")/instances/bench"
  python3 "$BENCH_SRC/generate_instance.py" --out "$folder" --scale "$scale" >&2
}

# `zip -r -6` of the home's instance "bench" into $2/reference.zip, timed.
zip_instance() {
  local home="$1" runs_dir="$2"
  local folder back="$PWD"
  folder="$(game_root_of "$home")/instances/bench"
  rm -f "$runs_dir/reference.zip"
  cd "$folder"
  measure "$runs_dir/zip.out" zip -r -6 -q "$runs_dir/reference.zip" . ||
    { log "zip failed: $(cat "$runs_dir/zip.out.err")"; exit 1; }
  cd "$back"
}

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

machine_load() { cut -d' ' -f1-3 /proc/loadavg; }
