#!/usr/bin/env bash
# Cold installation of the synthetic version through quarnel-invoke, against curl fetching the
# same URLs from the same server with the same concurrency (12); then a re-install of the
# complete version. Runs alternate between the two sides; medians and the ratio are printed.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_tools
generate_version
start_nginx

RUNS_DIR="$WORK/runs"
mkdir -p "$RUNS_DIR"
HOME_DIR="$RUNS_DIR/home"
CURL_DIR="$RUNS_DIR/curl"
expected_objects=$(grep -c '/assets/' "$WWW/urls.curl" || true)

run_quarnel() {
  rm -rf "$HOME_DIR"
  fresh_home "$HOME_DIR"
  sync
  timed_install "$HOME_DIR" quarnel
  quarnel_s+=("$MEASURED_S")
  quarnel_cpu+=("$MEASURED_CPU")
  quarnel_kib+=("$MEASURED_KIB")
  local got
  got=$(find "$(game_root_of "$HOME_DIR")/assets/objects" -type f | wc -l)
  [ "$got" -eq "$expected_objects" ] || { log "install left $got of $expected_objects objects"; exit 1; }
  log "  quarnel install_version: ${MEASURED_S} s, cpu ${MEASURED_CPU} s, peak ${MEASURED_KIB} KiB"
}

run_curl() {
  rm -rf "$CURL_DIR"
  mkdir -p "$CURL_DIR"
  sync
  measure "$RUNS_DIR/curl.out" curl --parallel --parallel-max 12 -sSf --create-dirs \
    --output-dir "$CURL_DIR" -K "$WWW/urls.curl" ||
    { log "curl failed: $(cat "$RUNS_DIR/curl.out.err")"; exit 1; }
  curl_s+=("$MEASURED_S")
  curl_cpu+=("$MEASURED_CPU")
  log "  curl --parallel-max 12:  ${MEASURED_S} s, cpu ${MEASURED_CPU} s"
}

quarnel_s=() quarnel_cpu=() quarnel_kib=() curl_s=() curl_cpu=()
log "load before: $(machine_load)"
for run in $(seq "$RUNS"); do
  log "run $run of $RUNS"
  if [ $((run % 2)) -eq 1 ]; then run_quarnel; run_curl; else run_curl; run_quarnel; fi
done
rm -rf "$CURL_DIR"

# The last home holds a complete installation: installing again fetches only the version JSON.
# Alternated with the integrity check of the same installation, the work it should stay near.
reinstall_s=() reinstall_cpu=() integrity_s=() integrity_cpu=()
for run in $(seq "$RUNS"); do
  timed_install "$HOME_DIR" reinstall
  reinstall_s+=("$MEASURED_S")
  reinstall_cpu+=("$MEASURED_CPU")
  timed_integrity "$HOME_DIR"
  integrity_s+=("$MEASURED_S")
  integrity_cpu+=("$MEASURED_CPU")
done
# What starting the tool alone costs here, for reading the figure above: a command that does
# nothing (reset_download_cancel), same home, same environment.
noop_s=()
invoke_command "$HOME_DIR"
for run in $(seq "$RUNS"); do
  (cd "$HOME_DIR" && measure "$RUNS_DIR/noop.out" "${INVOKE_CMD[@]}" reset_download_cancel &&
    echo "$MEASURED_S") >"$RUNS_DIR/noop.s"
  noop_s+=("$(cat "$RUNS_DIR/noop.s")")
done
log "load after: $(machine_load)"

q=$(median "${quarnel_s[@]}")
c=$(median "${curl_s[@]}")
qc=$(median "${quarnel_cpu[@]}")
cc=$(median "${curl_cpu[@]}")
peak=$(median "${quarnel_kib[@]}")
max_peak=$(printf '%s\n' "${quarnel_kib[@]}" | sort -n | tail -1)
r=$(median "${reinstall_s[@]}")
rc=$(median "${reinstall_cpu[@]}")
i=$(median "${integrity_s[@]}")
ic=$(median "${integrity_cpu[@]}")
echo "cold install, median of $RUNS: quarnel ${q} s, curl ${c} s, ratio quarnel/curl $(ratio "$q" "$c") (target <= 0.35)"
echo "  cpu: quarnel ${qc} s, curl ${cc} s, ratio $(ratio "$qc" "$cc") (target <= 1.5)"
echo "  quarnel runs: ${quarnel_s[*]}; cpu ${quarnel_cpu[*]}"
echo "  curl runs:    ${curl_s[*]}; cpu ${curl_cpu[*]}"
echo "install peak memory: median $((peak / 1024)) MiB, largest $((max_peak / 1024)) MiB (target < 64 MiB)"
echo "re-install of the complete version, median of $RUNS: ${r} s, cpu ${rc} s; runs: ${reinstall_s[*]}"
echo "  integrity check of it: ${i} s, cpu ${ic} s; ratio re-install/check $(ratio "$r" "$i") (target <= 1.5)"
echo "  of which starting quarnel-invoke (a no-op command), median: $(median "${noop_s[@]}") s; runs: ${noop_s[*]}"
echo "load (1, 5, 15 min): $(machine_load) on $(nproc) cores"
