#!/usr/bin/env bash
# duplicate_profile of a large instance shaped like a modded one (mod jars, worlds with region
# files, configs) against `cp -a` of the same folder beside it, at each size of SIZES_GB (default
# "1 5": about 1 GB and 5 GB). Runs alternate between the two sides on a warm page cache; the
# medians, their ratio and the duplicate's peak memory at each size are printed (the memory
# should not grow with the instance).
#
# Settings (environment): QUARNEL_BENCH_DIR, QUARNEL_BUILD_DIR, RUNS (see lib.sh); SIZES_GB.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ -x "$INVOKE" ] || { log "no $INVOKE: build it first"; exit 1; }
[ -x /usr/bin/time ] || apt-get install -y time >/dev/null

RUNS_DIR="$WORK/duplicate-runs"
SIZES_GB="${SIZES_GB:-1 5}"
# generate_instance.py makes about 240 MB at scale 1.
MB_PER_SCALE=240

# Every instance folder but the source goes: the copy of the run before.
remove_copies() {
  local instances="$1" name
  for name in "$instances"/*; do
    [ "$(basename "$name")" = bench ] || rm -rf "$name"
  done
}

run_duplicate() {
  local home="$1" label="$2"
  invoke_command "$home"
  local back="$PWD" out="$RUNS_DIR/$label.out"
  remove_copies "$(game_root_of "$home")/instances"
  sync
  cd "$home"
  measure "$out" "${INVOKE_CMD[@]}" duplicate_profile '{"profileId":"bench"}' --timeout 1800 ||
    { log "duplicate failed: $(cat "$out")"; exit 1; }
  cd "$back"
  grep -q '"name":"Bench (копия)"' "$out" || { log "duplicate answered: $(cat "$out")"; exit 1; }
}

run_cp() {
  local home="$1" instances
  instances="$(game_root_of "$home")/instances"
  remove_copies "$instances"
  sync
  measure "$RUNS_DIR/cp.out" cp -a "$instances/bench" "$instances/cp-copy" ||
    { log "cp -a failed: $(cat "$RUNS_DIR/cp.out.err")"; exit 1; }
}

mkdir -p "$RUNS_DIR"
log "load before: $(machine_load)"
for gb in $SIZES_GB; do
  home="$RUNS_DIR/home-${gb}gb"
  make_instance_home "$home" "$(awk -v g="$gb" -v m="$MB_PER_SCALE" 'BEGIN {print g * 1000 / m}')"
  folder="$(game_root_of "$home")/instances/bench"
  log "${gb} GB instance: $(du -sh "$folder" | cut -f1), $(find "$folder" -type f | wc -l) files"
  quarnel_s=() cp_s=() kib=()
  for run in $(seq "$RUNS"); do
    log "run $run"
    run_duplicate "$home" "dup-${gb}gb"
    quarnel_s+=("$MEASURED_S") kib+=("$MEASURED_KIB")
    log "  duplicate_profile: ${MEASURED_S} s, ${MEASURED_KIB} KiB"
    run_cp "$home"
    cp_s+=("$MEASURED_S")
    log "  cp -a:             ${MEASURED_S} s"
  done
  remove_copies "$(game_root_of "$home")/instances"
  q=$(median "${quarnel_s[@]}") c=$(median "${cp_s[@]}")
  echo "${gb} GB: duplicate median ${q} s, cp -a median ${c} s, ratio $(ratio "$q" "$c"); peak memory $(median "${kib[@]}") KiB"
  rm -rf "$home"
done
log "load after: $(machine_load)"
