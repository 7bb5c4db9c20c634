#!/usr/bin/env bash
# resolve_profile_item_metadata on an instance of 300 generated mod jars (fabric.mod.json and an
# icon each; a third known to Modrinth, a third to CurseForge, a third only by their contents)
# against a loopback fake of both services: once with no cache (cold), then warm, each warm run
# beside list_profile_items of the same folder. Goal: warm at most 2x the listing. Medians.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ -x "$INVOKE" ] || { log "no $INVOKE: build it first"; exit 1; }
FILES="${FILES:-300}"
FAKE_PORT="${QUARNEL_BENCH_FAKE_PORT:-18081}"
HOME_DIR="$WORK/runs/item-metadata-home"
STATE="$WORK/item-metadata-state.json"

fresh_home "$HOME_DIR"
invoke_command "$HOME_DIR"
INVOKE_CMD=(env "QUARNEL_MODRINTH_API_URL=http://127.0.0.1:$FAKE_PORT"
  "PLATFORM_API_BASE_URL=http://127.0.0.1:$FAKE_PORT" "${INVOKE_CMD[@]}")
cd "$HOME_DIR"
made=$("${INVOKE_CMD[@]}" create_profile '{"name":"Bench","gameVersion":"1.20.1","loader":"fabric"}')
id=$(python3 -c 'import json,sys; print(json.load(sys.stdin)["id"])' <<<"$made")
mods=$(python3 -c 'import json,sys; print(json.load(sys.stdin)["directory"])' <<<"$made")/mods
mkdir -p "$mods"
log "generating $FILES jars into $mods"
python3 "$BENCH_SRC/item_metadata_fake.py" generate "$mods" "$STATE" "$FILES"

coproc FAKE { exec python3 "$BENCH_SRC/item_metadata_fake.py" serve "$STATE" "$FAKE_PORT"; }
trap 'kill "$FAKE_PID" 2>/dev/null || true' EXIT
read -r ready <&"${FAKE[0]}"
[ "$ready" = ready ] || { log "fake did not start"; exit 1; }

args="{\"profileId\":\"$id\",\"category\":\"mods\"}"
cache="$(dirname "$mods")/.launcher/item-metadata/mods.json"
out="$WORK/runs/item-metadata.out"
cold_s=() warm_s=() list_s=()
log "load before: $(machine_load)"
for run in $(seq "$RUNS"); do
  rm -f "$cache"
  measure "$out" "${INVOKE_CMD[@]}" resolve_profile_item_metadata "$args" ||
    { log "cold run failed: $(cat "$out.err")"; exit 1; }
  cold_s+=("$MEASURED_S")
  got=$(python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); print(sum(1 for e in d if "title" in e))' "$out")
  [ "$got" -eq "$FILES" ] || { log "cold run named $got of $FILES files"; exit 1; }
  measure "$out" "${INVOKE_CMD[@]}" resolve_profile_item_metadata "$args" || exit 1
  warm_s+=("$MEASURED_S")
  measure "$out" "${INVOKE_CMD[@]}" list_profile_items "{\"id\":\"$id\",\"category\":\"mods\"}" || exit 1
  list_s+=("$MEASURED_S")
  log "  run $run: cold ${cold_s[-1]} s, warm ${warm_s[-1]} s, list ${list_s[-1]} s"
done

c=$(median "${cold_s[@]}") w=$(median "${warm_s[@]}") l=$(median "${list_s[@]}")
echo "item metadata of $FILES jars, median of $RUNS: cold ${c} s, warm ${w} s, list_profile_items ${l} s"
echo "  ratio warm/list $(ratio "$w" "$l") (goal: at most 2), cold/warm $(ratio "$c" "$w")"
echo "load (1, 5, 15 min): $(machine_load) on $(nproc) cores"
