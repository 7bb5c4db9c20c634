#!/usr/bin/env bash
# import_selected_external_instance of a CurseForge-app instance of a few thousand files (a few
# hundred MB: mods, region files, configs) against `cp -a` of the same folder. Runs alternate
# between the two sides on a warm page cache; medians and the ratio are printed.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ -x /usr/bin/time ] || { log "installing time (apt-get)"; apt-get install -y time >/dev/null; }
[ -x "$INVOKE" ] || { log "no $INVOKE: build it first"; exit 1; }

SOURCE="$WORK/import-source/curseforge/minecraft/Instances/Bench Pack"
RUNS_DIR="$WORK/runs"
MODS="${MODS:-300}" REGIONS="${REGIONS:-120}" CONFIGS="${CONFIGS:-3000}"

# The same folder every time: 1 MiB mods, 1 MiB region files and small text configs.
generate_source() {
  [ -f "$SOURCE/.complete-$MODS-$REGIONS-$CONFIGS" ] && return 0
  log "generating the instance into $SOURCE"
  rm -rf "$SOURCE"
  mkdir -p "$SOURCE"/{mods,saves/World/region,config}
  printf '{"name": "Bench Pack", "gameVersion": "1.20.1", "baseModLoader": {"name": "forge-47.2.0"}}' \
    >"$SOURCE/minecraftinstance.json"
  python3 - "$SOURCE" "$MODS" "$REGIONS" "$CONFIGS" <<'PY'
import os, random, sys
root, mods, regions, configs = sys.argv[1], *map(int, sys.argv[2:])
rng = random.Random(7)
for i in range(mods):
    with open(f"{root}/mods/mod-{i:04}.jar", "wb") as f: f.write(rng.randbytes(1 << 20))
for i in range(regions):
    with open(f"{root}/saves/World/region/r.{i}.0.mca", "wb") as f: f.write(rng.randbytes(1 << 20))
for i in range(configs):
    d = f"{root}/config/group-{i % 50:02}"
    os.makedirs(d, exist_ok=True)
    with open(f"{d}/setting-{i:05}.toml", "w") as f: f.write(f"value = {rng.random()}\n" * 20)
PY
  touch "$SOURCE/.complete-$MODS-$REGIONS-$CONFIGS"
}

run_quarnel() {
  local home="$RUNS_DIR/import-home"
  fresh_home "$home"
  invoke_command "$home"
  local args
  args="$(printf '{"launcherType": "curse_forge", "instancePath": "%s"}' "$SOURCE")"
  local back="$PWD" out="$RUNS_DIR/import.out"
  cd "$home"
  measure "$out" "${INVOKE_CMD[@]}" import_selected_external_instance "$args" --timeout 600 ||
    { log "import failed: $(cat "$out")"; exit 1; }
  cd "$back"
  local copied
  copied=$(find "$(game_root_of "$home")/instances" -type f | wc -l)
  [ "$copied" -ge "$file_count" ] || { log "import copied $copied files of $file_count"; exit 1; }
  quarnel_s+=("$MEASURED_S")
  log "  quarnel import: ${MEASURED_S} s"
}

run_cp() {
  local target="$RUNS_DIR/cp-target"
  rm -rf "$target"
  measure "$RUNS_DIR/cp.out" cp -a "$SOURCE" "$target" || { log "cp failed"; exit 1; }
  cp_s+=("$MEASURED_S")
  log "  cp -a:          ${MEASURED_S} s"
}

generate_source
mkdir -p "$RUNS_DIR"
file_count=$(find "$SOURCE" -type f | wc -l)
bytes=$(du -sb "$SOURCE" | cut -f1)
quarnel_s=() cp_s=()
log "load before: $(machine_load)"
for run in $(seq "$RUNS"); do
  log "run $run of $RUNS ($file_count files, $bytes bytes)"
  if [ $((run % 2)) -eq 1 ]; then run_quarnel; run_cp; else run_cp; run_quarnel; fi
done
rm -rf "$RUNS_DIR/cp-target" "$RUNS_DIR/import-home"

q=$(median "${quarnel_s[@]}")
c=$(median "${cp_s[@]}")
echo "external import, median of $RUNS: quarnel ${q} s, cp -a ${c} s, ratio quarnel/cp $(ratio "$q" "$c") (target <= 1.2)"
echo "  quarnel runs: ${quarnel_s[*]}"
echo "  cp -a runs:   ${cp_s[*]}"
echo "load (1, 5, 15 min): $(machine_load) on $(nproc) cores"
