#!/usr/bin/env bash
# Peak memory of unpacking archives of many small entries through quarnel-invoke: a .mrpack
# whose overrides stay within the entry bound, one past it (refused), a CurseForge modpack ZIP,
# and an instance backup restored as a new instance. Each figure is printed beside that of a one-entry archive of the
# same kind, with the difference per entry, so what an unpack keeps for each entry shows
# whatever the program's own base. No network is used.
#
# Settings (environment): QUARNEL_BENCH_DIR, QUARNEL_BUILD_DIR (see lib.sh); MRPACK_FILES (default
# 99,000 files in 100 folders: the .mrpack bound with its folders), MRPACK_PAST (default 105,000),
# BACKUP_FILES (default 199,000 in 200 folders).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ -x "$INVOKE" ] || { log "no $INVOKE: build it first"; exit 1; }
[ -x /usr/bin/time ] || apt-get install -y time >/dev/null

RUNS_DIR="$WORK/unpack-memory"
MRPACK_FILES="${MRPACK_FILES:-99000}"
MRPACK_PAST="${MRPACK_PAST:-105000}"
BACKUP_FILES="${BACKUP_FILES:-199000}"

# `kind` (mrpack or backup) with `files` entries of a few bytes each, spread over `folders`.
make_archive() {
  local kind="$1" files="$2" folders="$3" out="$4"
  [ -f "$out" ] && [ -f "$out.complete" ] && return 0
  rm -f "$out" "$out.complete"
  python3 - "$kind" "$files" "$folders" "$out" <<'PY'
import json, sys, zipfile
kind, files, folders, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    if kind == "mrpack":
        z.writestr("modrinth.index.json", json.dumps({
            "formatVersion": 1, "game": "minecraft", "versionId": "1", "name": "Many Files",
            "files": [], "dependencies": {"minecraft": "1.20.1"}}))
        prefix = "overrides/config"
    elif kind == "curseforge":
        z.writestr("manifest.json", json.dumps({
            "minecraft": {"version": "1.20.1", "modLoaders": []},
            "manifestType": "minecraftModpack", "name": "Many Files", "files": [],
            "overrides": "overrides"}))
        prefix = "overrides/config"
    else:
        z.writestr("config.json", json.dumps({
            "id": "old", "name": "Many Files", "icon_path": None, "game_version": "1.20.1",
            "loader": "vanilla", "loader_version": None, "created_at": 0,
            "last_played_at": None}))
        prefix = "saves/world/data"
    for i in range(files):
        z.writestr(f"{prefix}/folder-{i % folders:04}/setting-file-number-{i:07}.txt", "x\n")
PY
  touch "$out.complete"
}

# Runs one command in a fresh home; sets MEASURED_KIB and ANSWER.
run_in_fresh_home() {
  local label="$1" setup="$2" command="$3" args="$4"
  local home="$RUNS_DIR/$label-home"
  fresh_home "$home"
  $setup "$home"
  invoke_command "$home"
  local back="$PWD" out="$RUNS_DIR/$label.out"
  cd "$home"
  measure "$out" "${INVOKE_CMD[@]}" --timeout 1200 "$command" "$args" || true
  cd "$back"
  ANSWER="$(head -c 300 "$out") $(head -c 300 "$out.err")"
  rm -rf "$home"
}

no_setup() { :; }

backup_setup() {
  local folder
  folder="$(game_root_of "$1")/backups/old"
  mkdir -p "$folder"
  ln -s "$BACKUP_ARCHIVE" "$folder/2024-01-01_00-00-00.zip"
}

# One measured import of the .mrpack at $2, labelled $1.
mrpack_run() {
  run_in_fresh_home "$1" no_setup import_mrpack_as_new_profile "{\"mrpackPath\": \"$2\"}"
}

curseforge_run() {
  run_in_fresh_home "$1" no_setup install_curseforge_zip_as_new_profile "{\"zipPath\": \"$2\"}"
}

backup_run() {
  BACKUP_ARCHIVE="$2"
  run_in_fresh_home "$1" backup_setup restore_profile_backup_as_new \
    '{"profileId": "old", "backupId": "2024-01-01_00-00-00"}'
}

# Prints one line: the case, its peak, the one-entry peak, and the difference per entry.
report() {
  local name="$1" entries="$2" peak="$3" base="$4"
  awk -v n="$name" -v e="$entries" -v p="$peak" -v b="$base" -v s="$MEASURED_S" 'BEGIN {
    printf "%-34s %7d entries  %6.1f s  peak %7d KiB  (one entry: %6d KiB)  %5.0f bytes/entry\n",
           n, e, s, p, b, (p - b) * 1024 / e }'
}

mkdir -p "$RUNS_DIR"
make_archive mrpack 1 1 "$RUNS_DIR/one.mrpack"
make_archive mrpack "$MRPACK_FILES" 100 "$RUNS_DIR/many.mrpack"
make_archive mrpack "$MRPACK_PAST" 100 "$RUNS_DIR/past.mrpack"
make_archive curseforge 1 1 "$RUNS_DIR/one-curseforge.zip"
make_archive curseforge "$MRPACK_FILES" 100 "$RUNS_DIR/many-curseforge.zip"
make_archive backup 1 1 "$RUNS_DIR/one.zip"
make_archive backup "$BACKUP_FILES" 200 "$RUNS_DIR/many.zip"

log "load before: $(machine_load)"
mrpack_run one "$RUNS_DIR/one.mrpack"
one_mrpack="$MEASURED_KIB"
mrpack_run many "$RUNS_DIR/many.mrpack"
report ".mrpack import (accepted)" "$MRPACK_FILES" "$MEASURED_KIB" "$one_mrpack"
log "  answer: $ANSWER"
mrpack_run past "$RUNS_DIR/past.mrpack"
report ".mrpack import (past the bound)" "$MRPACK_PAST" "$MEASURED_KIB" "$one_mrpack"
log "  answer: $ANSWER"
curseforge_run one-curseforge "$RUNS_DIR/one-curseforge.zip"
one_curseforge="$MEASURED_KIB"
curseforge_run many-curseforge "$RUNS_DIR/many-curseforge.zip"
report "CurseForge ZIP install (accepted)" "$MRPACK_FILES" "$MEASURED_KIB" "$one_curseforge"
log "  answer: $ANSWER"
backup_run one-backup "$RUNS_DIR/one.zip"
one_backup="$MEASURED_KIB"
backup_run many-backup "$RUNS_DIR/many.zip"
report "backup restore (accepted)" "$BACKUP_FILES" "$MEASURED_KIB" "$one_backup"
log "  answer: $ANSWER"
log "load after: $(machine_load)"
