#!/usr/bin/env bash
# create_profile_backup of a large instance shaped like a modded one (mod jars, worlds with
# region files, configs) against `zip -r -6` of the same folder. Runs alternate between the two
# sides; medians and their ratio are printed, and the backup's peak memory for the whole
# instance and for a half-sized one (it should not grow with the instance).
#
# Then the same at given sizes (SIZES_GB, default "1 5": the instance above with a large world of
# incompressible region files added up to that size), each side's time and peak memory.
#
# Settings (environment): QUARNEL_BENCH_DIR, QUARNEL_BUILD_DIR, RUNS (see lib.sh); SCALE
# multiplies the instance's file count (default 1: about 3000 files, 300 MB); SIZES_GB ("" skips
# the sized runs).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_zip
[ -x "$INVOKE" ] || { log "no $INVOKE: build it first"; exit 1; }
[ -x /usr/bin/time ] || apt-get install -y time >/dev/null

RUNS_DIR="$WORK/backup-runs"
SCALE="${SCALE:-1}"

run_backup() {
  local home="$1" label="$2"
  invoke_command "$home"
  local back="$PWD" out="$RUNS_DIR/$label.out"
  rm -rf "$(game_root_of "$home")/backups"
  cd "$home"
  measure "$out" "${INVOKE_CMD[@]}" create_profile_backup '{"profileId":"bench"}' --timeout 600 ||
    { log "backup failed: $(cat "$out")"; exit 1; }
  cd "$back"
  grep -q '"profile_name":"Bench"' "$out" || { log "backup answered: $(cat "$out")"; exit 1; }
}

mkdir -p "$RUNS_DIR"
FULL="$RUNS_DIR/full-home"
HALF="$RUNS_DIR/half-home"
make_instance_home "$FULL" "$SCALE"
make_instance_home "$HALF" "$(awk -v s="$SCALE" 'BEGIN {print s / 2}')"
log "instance: $(du -sh "$(game_root_of "$FULL")/instances/bench" | cut -f1), $(find "$(game_root_of "$FULL")/instances/bench" -type f | wc -l) files"

quarnel_s=() zip_s=() full_kib=() half_kib=()
log "load before: $(machine_load)"
for run in $(seq "$RUNS"); do
  log "run $run"
  run_backup "$FULL" full
  quarnel_s+=("$MEASURED_S") full_kib+=("$MEASURED_KIB")
  log "  create_profile_backup: ${MEASURED_S} s, ${MEASURED_KIB} KiB"
  zip_instance "$FULL" "$RUNS_DIR"
  zip_s+=("$MEASURED_S")
  log "  zip -r -6:             ${MEASURED_S} s"
  run_backup "$HALF" half
  half_kib+=("$MEASURED_KIB")
done
log "load after: $(machine_load)"

q=$(median "${quarnel_s[@]}") z=$(median "${zip_s[@]}")
fk=$(median "${full_kib[@]}") hk=$(median "${half_kib[@]}")
echo "backup median ${q} s, zip -r -6 median ${z} s, ratio $(ratio "$q" "$z") (goal <= 1.10)"
echo "backup peak memory: full instance ${fk} KiB, half instance ${hk} KiB, ratio $(ratio "$fk" "$hk")"

# Sized runs: a home of about $1 GB (the 300 MB instance and the rest as a large world), backed
# up and zipped RUNS times each, then removed.
sized_run() {
  local gb="$1" home="$RUNS_DIR/sized-home"
  fresh_home "$home"
  python3 "$BENCH_SRC/generate_instance.py" --out "$(game_root_of "$home")/instances/bench" \
    --noise-mib "$(awk -v g="$gb" 'BEGIN {n = int(g * 1024 - 300); print (n > 0 ? n : 0)}')" >&2
  log "sized instance: $(du -sh "$(game_root_of "$home")/instances/bench" | cut -f1)"
  local b_s=() b_kib=() z_s=() z_kib=()
  for run in $(seq "$RUNS"); do
    run_backup "$home" "sized-$gb"
    b_s+=("$MEASURED_S") b_kib+=("$MEASURED_KIB")
    zip_instance "$home" "$RUNS_DIR"
    z_s+=("$MEASURED_S") z_kib+=("$MEASURED_KIB")
    log "  run $run: backup ${b_s[-1]} s ${b_kib[-1]} KiB, zip -r -6 ${z_s[-1]} s ${z_kib[-1]} KiB"
  done
  local b z
  b=$(median "${b_s[@]}") z=$(median "${z_s[@]}")
  echo "${gb} GB: backup ${b} s, $(median "${b_kib[@]}") KiB; zip -r -6 ${z} s, $(median "${z_kib[@]}") KiB; time ratio $(ratio "$b" "$z")"
  rm -rf "$home" "$RUNS_DIR/reference.zip"
}

for gb in ${SIZES_GB-1 5}; do
  sized_run "$gb"
done
