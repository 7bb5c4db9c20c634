#!/usr/bin/env bash
# Peak memory of answers held whole in memory, through quarnel-invoke against a loopback fake
# (answer_memory_fake.py): for each kind of answer, a command whose service answers with a body
# of 2 GiB sent chunked, which must be refused as it arrives, and a Modrinth version of 200,000
# file entries (36 MiB) read by download_modrinth_with_dependencies. Each line gives the
# command's peak resident set and its answer, cut short.
#
# Settings (environment): QUARNEL_BENCH_DIR, QUARNEL_BUILD_DIR (see lib.sh); HUGE_BYTES (the
# refused body, default 2 GiB), FILES (the version's file entries, default 200,000),
# QUARNEL_BENCH_FAKE_PORT (default 18082).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ -x "$INVOKE" ] || { log "no $INVOKE: build it first"; exit 1; }
[ -x /usr/bin/time ] || apt-get install -y time >/dev/null
FAKE_PORT="${QUARNEL_BENCH_FAKE_PORT:-18082}"
export HUGE_BYTES="${HUGE_BYTES:-$((2 << 30))}" FILES="${FILES:-200000}"
FAKE="http://127.0.0.1:$FAKE_PORT"
RUNS_DIR="$WORK/answer-memory"
mkdir -p "$RUNS_DIR"

coproc SERVICE { exec python3 "$BENCH_SRC/answer_memory_fake.py" "$FAKE_PORT"; }
trap 'kill "$SERVICE_PID" 2>/dev/null || true' EXIT
read -r ready <&"${SERVICE[0]}"
[ "$ready" = ready ] || { log "the fake did not start"; exit 1; }

# One command in a fresh home with every outside service pointed at the fake.
run_case() {
  local label="$1" command="$2" args="$3"
  local home="$RUNS_DIR/$label-home" out="$RUNS_DIR/$label.out"
  fresh_home "$home"
  invoke_command "$home"
  # After the home's own settings (which point the Mojang services at lib.sh's server).
  INVOKE_CMD=("${INVOKE_CMD[@]:0:${#INVOKE_CMD[@]}-1}" "QUARNEL_FABRIC_META_URL=$FAKE"
    "QUARNEL_PISTON_META_URL=$FAKE" "QUARNEL_ELY_AUTH_URL=$FAKE" "QUARNEL_ELY_SKINS_URL=$FAKE"
    "QUARNEL_MODRINTH_API_URL=$FAKE" "$INVOKE")
  local back="$PWD"
  cd "$home"
  measure "$out" "${INVOKE_CMD[@]}" --timeout 600 "$command" "$args" || true
  cd "$back"
  printf '%-44s peak %8d KiB  %6.1f s  %s\n' "$label ($command)" "$MEASURED_KIB" "$MEASURED_S" \
    "$(head -c 160 "$out" | tr '\n' ' ')"
  rm -rf "$home"
}

log "load before: $(machine_load)"
run_case "loader profile" install_fabric '{"gameVersion":"1.20.1","loaderVersion":"0.15.0"}'
run_case "runtime index" reinstall_java_runtimes '{"majors":[17]}'
run_case "sign-in step (Ely.by password)" ely_login_with_password \
  '{"username":"bench","password":"bench"}'
run_case "picture (Ely.by skin)" get_ely_skin '{"username":"bench"}'
run_case "version of $FILES files" download_modrinth_with_dependencies \
  '{"category":"mods","versionId":"many","gameVersion":"1.20.1","loader":"fabric"}'
log "load after: $(machine_load)"
