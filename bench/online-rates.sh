#!/usr/bin/env bash
# The online layer's traffic with the real program under Xvfb against the loopback fake of the
# launcher's own API server (tests/fakes/own_api): requests per minute while idle signed in and
# signed out, then a network outage of three minutes: socket attempts per minute after the first
# minute, whether the user is still signed in, and the time to a connected socket once the
# server is back.
#
# Settings (environment):
#   QUARNEL_BUILD_DIR   build folder holding `quarnel` and `quarnel-invoke` (default build/)
#   WARMUP_SECONDS      wait after start before counting (default 60)
#   IDLE_SECONDS        counting time of each idle phase (default 180)
#   OUTAGE_SECONDS      length of the outage (default 180)
set -euo pipefail

REPO="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${QUARNEL_BUILD_DIR:-$REPO/build}"
PROGRAM="$BUILD_DIR/quarnel"
INVOKE="$BUILD_DIR/quarnel-invoke"
WARMUP="${WARMUP_SECONDS:-60}"
IDLE="${IDLE_SECONDS:-180}"
OUTAGE="${OUTAGE_SECONDS:-180}"
for tool in "$PROGRAM" "$INVOKE"; do [ -x "$tool" ] || { echo "no $tool: build it first" >&2; exit 1; }; done
for tool in node curl python3 Xvfb; do command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 1; }; done

work="$(mktemp -d /tmp/quarnel-online-rates.XXXXXX)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
log() { printf '%s\n' "$*" >&2; }

node "$REPO/tests/fakes/own_api/server.mjs" > "$work/fake.out" 2> "$work/fake.err" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/fake.out" ] && break; sleep 0.1; done
base="http://127.0.0.1:$(python3 -c 'import json,sys; print(json.loads(sys.stdin.readline())["port"])' < "$work/fake.out")"
control() { curl -sf -X POST "$base/control$1" -d "$2"; }
state() { curl -sf "$base/control/state"; }
# Reads the fake's state with a Python expression over `s` (the state) and `now` (ms).
query() { state | python3 -c "import json,sys,time; s=json.load(sys.stdin); now=time.time()*1000; print($1)"; }

Xvfb -displayfd 1 -screen 0 1400x900x24 -nolisten tcp > "$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"

home_env() {
  local home="$1"
  echo HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    XDG_CACHE_HOME="$home/cache" DISPLAY="$display" WAYLAND_DISPLAY= PLATFORM_API_BASE_URL="$base" QUARNEL_CREDENTIAL_STORE=file
}

make_home() {
  local home="$work/$1"
  mkdir -p "$home/runtime" "$home/data/Quarnel" && chmod 700 "$home/runtime"
  echo '{"onboarding_completed": true}' > "$home/data/Quarnel/settings.json"
  echo "$home"
}

start_program() {
  local home="$1"
  (cd "$home" && exec env $(home_env "$home") "$PROGRAM" > "$home/app.log" 2>&1) &
  app=$!
  pids+=("$app")
}

stop_program() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}

# Requests the program sent (not counting dropped ones) since the log was cleared, per minute.
rate_per_minute() {
  control /clear-log '{}' >/dev/null
  sleep "$IDLE"
  query "round(len([r for r in s['requests'] if not r.get('dropped')]) * 60 / $IDLE, 2)"
}

wait_until() {
  local what="$1" expression="$2" limit="$3"
  for _ in $(seq "$limit"); do
    [ "$(query "$expression")" = "True" ] && return 0
    sleep 1
  done
  log "never: $what"
  exit 1
}

log "fake API server at $base"
control /seed '{"users": [{"nickname": "Bench"}, {"nickname": "Friend"}], "friends": [["Bench", "Friend"]]}' >/dev/null
tokens="$(control /login '{"nickname": "Bench"}')"

signed_in="$(make_home signed-in)"
args="$(python3 -c 'import json,sys; t=json.load(sys.stdin); print(json.dumps({"accessToken": t["access_token"], "refreshToken": t["refresh_token"]}))' <<< "$tokens")"
(cd "$signed_in" && env $(home_env "$signed_in") "$INVOKE" set_platform_tokens "$args" > /dev/null)

log "signed in: starting, ${WARMUP} s warm-up, ${IDLE} s counted"
start_program "$signed_in"
wait_until "a socket opened" "any(x.get('opened') for x in s['sockets'])" 120
sleep "$WARMUP"
idle_in="$(rate_per_minute)"
echo "idle signed in: $idle_in requests per minute (goal <= 8)"

log "outage of ${OUTAGE} s"
control /outage "{\"ms\": $((OUTAGE * 1000))}" >/dev/null
started_ms="$(query "int(now)")"
sleep "$OUTAGE"
attempts="$(query "round(len([x for x in s['sockets'] if x.get('refused') and x['at'] >= $started_ms + 60000]) * 60 / ($OUTAGE - 60), 2)")"
echo "socket attempts per minute after the first minute of the outage: $attempts (goal <= 4)"
wait_until "the server back up" "not s['down']" 30
back_ms="$(query "int(now)")"
wait_until "a socket opened after the outage" "any(x.get('opened') and x['at'] >= $back_ms for x in s['sockets'])" 120
connected_s="$(query "round((min(x['at'] for x in s['sockets'] if x.get('opened') and x['at'] >= $back_ms) - $back_ms) / 1000, 1)")"
still="$(cd "$signed_in" && env $(home_env "$signed_in") "$INVOKE" get_platform_tokens | python3 -c 'import json,sys; t=json.load(sys.stdin); print("yes" if t["access_token"] and t["refresh_token"] else "no")')"
echo "still signed in after the outage: $still"
echo "time to connected once back: ${connected_s} s"
stop_program

signed_out="$(make_home signed-out)"
log "signed out: starting, ${WARMUP} s warm-up, ${IDLE} s counted"
start_program "$signed_out"
sleep "$WARMUP"
idle_out="$(rate_per_minute)"
echo "idle signed out: $idle_out requests per minute (goal 0)"
stop_program
