#!/usr/bin/env bash
# export_build of a large instance as a plain ZIP (every file selected, no ignores) against
# `zip -r -6` of the same folder. Runs alternate between the two sides; medians, their ratio
# (goal at most 1.1) and the export's peak memory are printed.
#
# Settings (environment): QUARNEL_BENCH_DIR, QUARNEL_BUILD_DIR, RUNS (see lib.sh); SCALE
# multiplies the instance's file count (default 1: about 3000 files, 300 MB).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_zip
[ -x "$INVOKE" ] || { log "no $INVOKE: build it first"; exit 1; }
[ -x /usr/bin/time ] || apt-get install -y time >/dev/null

RUNS_DIR="$WORK/export-runs"
SCALE="${SCALE:-1}"

run_export() {
  local home="$1"
  invoke_command "$home"
  local back="$PWD" out="$RUNS_DIR/export.out" target="$RUNS_DIR/export.zip"
  rm -f "$target"
  cd "$home"
  measure "$out" "${INVOKE_CMD[@]}" export_build \
    "{\"buildId\":\"bench\",\"selected\":[\".\"],\"ignores\":[],\"format\":\"zip\",\"outPath\":\"$target\"}" \
    --timeout 600 || { log "export failed: $(cat "$out")"; exit 1; }
  cd "$back"
  grep -q '"skipped_files":\[\]' "$out" || { log "export answered: $(cat "$out")"; exit 1; }
}

mkdir -p "$RUNS_DIR"
HOME_DIR="$RUNS_DIR/home"
make_instance_home "$HOME_DIR" "$SCALE"
log "instance: $(du -sh "$(game_root_of "$HOME_DIR")/instances/bench" | cut -f1), $(find "$(game_root_of "$HOME_DIR")/instances/bench" -type f | wc -l) files"

quarnel_s=() zip_s=() kib=()
log "load before: $(machine_load)"
for run in $(seq "$RUNS"); do
  log "run $run"
  run_export "$HOME_DIR"
  quarnel_s+=("$MEASURED_S") kib+=("$MEASURED_KIB")
  log "  export_build: ${MEASURED_S} s, ${MEASURED_KIB} KiB"
  zip_instance "$HOME_DIR" "$RUNS_DIR"
  zip_s+=("$MEASURED_S")
  log "  zip -r -6:    ${MEASURED_S} s"
done
log "load after: $(machine_load)"
log "sizes: export $(stat -c %s "$RUNS_DIR/export.zip") B, zip $(stat -c %s "$RUNS_DIR/reference.zip") B"

q=$(median "${quarnel_s[@]}") z=$(median "${zip_s[@]}")
echo "export median ${q} s, zip -r -6 median ${z} s, ratio $(ratio "$q" "$z") (goal <= 1.10)"
echo "export peak memory: $(median "${kib[@]}") KiB"
