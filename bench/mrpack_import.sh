#!/usr/bin/env bash
# import_mrpack_as_new_profile of a pack of 200 files (about 300 MB, served by the local nginx)
# against curl --parallel fetching the same URLs. The import fetches one file after another, so
# the ratio shows what that costs. Runs alternate between the two sides; medians are printed.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_tools
FILES="${FILES:-200}" FILE_KIB="${FILE_KIB:-1536}"
PACK_DIR="$WWW/mrpack"
PACK="$WORK/bench-pack.mrpack"
RUNS_DIR="$WORK/runs"

# The files, the .mrpack naming them (with both digests) and the URL list for curl.
generate_pack() {
  mkdir -p "$WWW/mc/game"
  [ -f "$WWW/mc/game/version_manifest_v2.json" ] ||
    echo '{"latest":{},"versions":[]}' >"$WWW/mc/game/version_manifest_v2.json"
  [ -f "$PACK_DIR/.complete-$FILES-$FILE_KIB" ] && return 0
  log "generating $FILES files of $FILE_KIB KiB into $PACK_DIR"
  rm -rf "$PACK_DIR"
  python3 - "$PACK_DIR" "$PACK" "$BASE_URL" "$FILES" "$FILE_KIB" <<'PY'
import hashlib, json, os, random, sys, zipfile
out, pack, base, files, kib = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
os.makedirs(f"{out}/files", exist_ok=True)
rng = random.Random(11)
entries, urls = [], []
for i in range(files):
    data = rng.randbytes(kib * 1024)
    name = f"mod-{i:04}.jar"
    with open(f"{out}/files/{name}", "wb") as f: f.write(data)
    url = f"{base}/mrpack/files/{name}"
    entries.append({"path": f"mods/{name}", "downloads": [url], "fileSize": len(data),
                    "hashes": {"sha1": hashlib.sha1(data).hexdigest(),
                               "sha512": hashlib.sha512(data).hexdigest()}})
    urls.append(f'url = "{url}"\noutput = "{name}"\n')
index = {"formatVersion": 1, "game": "minecraft", "versionId": "1", "name": "Bench Pack",
         "files": entries, "dependencies": {"minecraft": "1.20.1", "fabric-loader": "0.15.0"}}
with zipfile.ZipFile(pack, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("modrinth.index.json", json.dumps(index))
    z.writestr("overrides/config/bench.txt", "bench\n")
with open(f"{out}/urls.curl", "w") as f: f.write("".join(urls))
PY
  touch "$PACK_DIR/.complete-$FILES-$FILE_KIB"
}

run_quarnel() {
  local home="$RUNS_DIR/mrpack-home"
  fresh_home "$home"
  invoke_command "$home"
  local back="$PWD" out="$RUNS_DIR/mrpack.out"
  cd "$home"
  measure "$out" "${INVOKE_CMD[@]}" --timeout 600 import_mrpack_as_new_profile \
    "{\"mrpackPath\": \"$PACK\"}" || { log "import failed: $(cat "$out")"; exit 1; }
  cd "$back"
  local got
  got=$(find "$(game_root_of "$home")/instances" -path '*/mods/*' -type f | wc -l)
  [ "$got" -eq "$FILES" ] || { log "import left $got of $FILES files"; exit 1; }
  quarnel_s+=("$MEASURED_S")
  log "  quarnel import: ${MEASURED_S} s, peak ${MEASURED_KIB} KiB"
}

run_curl() {
  local target="$RUNS_DIR/mrpack-curl"
  rm -rf "$target"
  mkdir -p "$target"
  measure "$RUNS_DIR/mrpack-curl.out" curl --parallel -sSf --output-dir "$target" \
    -K "$PACK_DIR/urls.curl" || { log "curl failed"; exit 1; }
  curl_s+=("$MEASURED_S")
  log "  curl --parallel: ${MEASURED_S} s"
}

generate_pack
start_nginx
mkdir -p "$RUNS_DIR"
quarnel_s=() curl_s=()
log "load before: $(machine_load)"
for run in $(seq "$RUNS"); do
  log "run $run of $RUNS"
  if [ $((run % 2)) -eq 1 ]; then run_quarnel; run_curl; else run_curl; run_quarnel; fi
done
rm -rf "$RUNS_DIR/mrpack-home" "$RUNS_DIR/mrpack-curl"

q=$(median "${quarnel_s[@]}")
c=$(median "${curl_s[@]}")
echo ".mrpack import of $FILES files, median of $RUNS: quarnel ${q} s, curl --parallel ${c} s, ratio quarnel/curl $(ratio "$q" "$c")"
echo "  quarnel runs: ${quarnel_s[*]}"
echo "  curl runs:    ${curl_s[*]}"
echo "load (1, 5, 15 min): $(machine_load) on $(nproc) cores"
