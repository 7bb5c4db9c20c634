// The installable versions of a project, as rows, filtered by the game version and the loader.
import { count, text, texts, type ContentType, type CurseforgeFile, type LoaderFilter, type ModrinthVersion, type RawVersions, type VersionRow, list, record } from "./records";

export interface VersionFilters {
  type: ContentType;
  gameVersion: string;
  loader: LoaderFilter;
}

export function modrinthVersions(answer: unknown): ModrinthVersion[] {
  return list(answer).map((v) => {
    const r = record(v);
    return {
      id: text(r.id),
      version_number: text(r.version_number),
      game_versions: texts(r.game_versions),
      loaders: texts(r.loaders),
      files: list(r.files).map((f) => ({ url: text(record(f).url), filename: text(record(f).filename), primary: record(f).primary === true })),
    };
  });
}

export function curseforgeFiles(answer: unknown): CurseforgeFile[] {
  return list(answer).map((v) => {
    const r = record(v);
    return {
      id: count(r.id),
      displayName: text(r.displayName),
      fileName: text(r.fileName),
      downloadUrl: typeof r.downloadUrl === "string" ? r.downloadUrl : null,
      gameVersions: texts(r.gameVersions),
      loaders: texts(r.loaders),
    };
  });
}

// The versions request's filters for Modrinth: the loader only for mods.
export function modrinthVersionQuery(f: VersionFilters): { gameVersion?: string; loader?: string } {
  return { gameVersion: f.gameVersion || undefined, loader: f.type === "mod" && f.loader !== "any" ? f.loader : undefined };
}

export function versionRows(raw: RawVersions, f: VersionFilters): VersionRow[] {
  const checkLoader = f.type === "mod" && f.loader !== "any";
  if (raw.provider === "modrinth") {
    return raw.list
      .filter((v) => !(f.gameVersion && !v.game_versions.includes(f.gameVersion)) && !(checkLoader && !v.loaders.includes(f.loader)))
      .map((v) => {
        const file = v.files.find((x) => x.primary) ?? v.files[0];
        return { id: v.id, version_number: v.version_number, game_versions: v.game_versions, loaders: v.loaders, file_url: file?.url ?? "", filename: file?.filename ?? "" };
      });
  }
  return raw.list
    .filter((x) => !(f.gameVersion && x.gameVersions.length > 0 && !x.gameVersions.includes(f.gameVersion)) && !(checkLoader && x.loaders.length > 0 && !x.loaders.includes(f.loader)))
    .map((x) => ({ id: String(x.id), version_number: x.displayName, game_versions: x.gameVersions, loaders: x.loaders, file_url: x.downloadUrl ?? "", filename: x.fileName }));
}

// Every file name the versions hold, for installed-state detection.
export function versionFileNames(raw: RawVersions): string[] {
  return raw.provider === "modrinth" ? raw.list.flatMap((v) => v.files.map((f) => f.filename)) : raw.list.map((f) => f.fileName);
}

// "MC " and the filter, else the first four game versions with "…" when there are more.
export function gameVersionsText(row: VersionRow, filter: string): string {
  if (filter) return `MC ${filter}`;
  const shown = row.game_versions.slice(0, 4).join(", ");
  return row.game_versions.length > 4 ? `${shown}…` : shown;
}
