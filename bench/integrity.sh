#!/usr/bin/env bash
# check_version_files_integrity on an installed copy of the synthetic version, against sha1sum
# over the same files (client jar and libraries) with xargs -P$(nproc). Runs alternate between
# the two sides; medians and the ratio are printed.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_tools
generate_version
start_nginx

RUNS_DIR="$WORK/runs"
mkdir -p "$RUNS_DIR"
HOME_DIR="$RUNS_DIR/integrity-home"
fresh_home "$HOME_DIR"
log "installing the version once (not timed)"
timed_install "$HOME_DIR" integrity-install
ROOT="$(game_root_of "$HOME_DIR")"
file_count=$(wc -l <"$WWW/integrity.list")
# One sha1sum per core, each with its share of the files: starting a process costs more here than
# hashing most of these files, so one process per file would handicap the reference.
per_process=$(((file_count + $(nproc) - 1) / $(nproc)))

run_quarnel() {
  timed_integrity "$HOME_DIR"
  quarnel_s+=("$MEASURED_S")
  quarnel_cpu+=("$MEASURED_CPU")
  log "  quarnel check_version_files_integrity: ${MEASURED_S} s, cpu ${MEASURED_CPU} s"
}

run_sha1sum() {
  local back="$PWD"
  cd "$ROOT"
  measure "$RUNS_DIR/sha1sum.out" xargs -a "$WWW/integrity.list" -d '\n' -n "$per_process" -P"$(nproc)" sha1sum ||
    { log "sha1sum failed: $(cat "$RUNS_DIR/sha1sum.out.err")"; exit 1; }
  cd "$back"
  [ "$(wc -l <"$RUNS_DIR/sha1sum.out")" -eq "$file_count" ] || { log "sha1sum missed files"; exit 1; }
  sha1sum_s+=("$MEASURED_S")
  sha1sum_cpu+=("$MEASURED_CPU")
  log "  xargs -P$(nproc) sha1sum:              ${MEASURED_S} s, cpu ${MEASURED_CPU} s"
}

quarnel_s=() sha1sum_s=() quarnel_cpu=() sha1sum_cpu=()
log "load before: $(machine_load)"
for run in $(seq "$RUNS"); do
  log "run $run of $RUNS ($file_count files, $(du -sbc "$ROOT/$VERSION_ID.jar" "$ROOT/libraries" | tail -1 | cut -f1) bytes)"
  if [ $((run % 2)) -eq 1 ]; then run_quarnel; run_sha1sum; else run_sha1sum; run_quarnel; fi
done

q=$(median "${quarnel_s[@]}")
s=$(median "${sha1sum_s[@]}")
qc=$(median "${quarnel_cpu[@]}")
sc=$(median "${sha1sum_cpu[@]}")
echo "integrity check, median of $RUNS: quarnel ${q} s, sha1sum ${s} s, ratio quarnel/sha1sum $(ratio "$q" "$s") (target <= 1.0)"
echo "  cpu: quarnel ${qc} s, sha1sum ${sc} s, ratio $(ratio "$qc" "$sc")"
echo "  quarnel runs: ${quarnel_s[*]}"
echo "  sha1sum runs: ${sha1sum_s[*]}"
echo "load (1, 5, 15 min): $(machine_load) on $(nproc) cores"
