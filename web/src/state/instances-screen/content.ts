// Pure rules of the instance detail's content list: accepted extensions, search, the order of
// resource packs and where a dragged pack lands.
import type { ContentCategory, ProfileItemEntry, ProfileItemMetadata } from "../../bridge/records";

export const CONTENT_TABS: ContentCategory[] = ["mods", "resourcepacks", "shaderpacks"];
export const EXTENSIONS: Record<ContentCategory, string[]> = {
  mods: ["jar"],
  shaderpacks: ["zip"],
  resourcepacks: ["zip", "rar", "7z", "mcpack"],
};

export function hasTabExtension(tab: ContentCategory, path: string): boolean {
  const base = path.split(/[\\/]/).pop() ?? "";
  const dot = base.lastIndexOf(".");
  return dot > 0 && EXTENSIONS[tab].includes(base.slice(dot + 1).toLowerCase());
}

export function matchingItems(items: ProfileItemEntry[], search: string): ProfileItemEntry[] {
  const q = search.trim().toLowerCase();
  return q === "" ? items : items.filter((i) => i.name.toLowerCase().includes(q));
}

export interface ItemView {
  title: string;
  // The file name as a second line when the title differs from it.
  subtitle: string | null;
  icon: string | null;
  provider: "modrinth" | "curseforge" | null;
}

export function itemView(item: ProfileItemEntry, meta: ProfileItemMetadata | undefined, tab: ContentCategory): ItemView {
  const title = meta?.title?.trim() || item.name;
  const icon = meta?.iconUrl?.trim() || meta?.iconDataUri?.trim() || null;
  const source = meta?.source;
  const provider = tab === "mods" && (source === "modrinth" || source === "curseforge") ? source : null;
  return { title, subtitle: title !== item.name ? item.name : null, icon, provider };
}

// Enabled pack names in their new order after a move from `from` to `to`.
export function movedOrder(enabled: string[], from: number, to: number): string[] {
  const next = [...enabled];
  const [moved] = next.splice(from, 1);
  next.splice(to, 0, moved);
  return next;
}

export interface RowBox {
  top: number;
  bottom: number;
}

// The target index for a pointer at `y` over the enabled rows (none when it is off them).
export function dropIndex(rows: RowBox[], y: number): number | null {
  if (rows.length === 0) return null;
  if (y < rows[0].top) return 0;
  if (y > rows[rows.length - 1].bottom) return rows.length - 1;
  for (let i = 0; i < rows.length; i++) {
    const r = rows[i];
    if (y >= r.top && y <= r.bottom) return y < (r.top + r.bottom) / 2 ? i : Math.min(i + 1, rows.length - 1);
  }
  return null;
}

export const SPLIT_KEY = "modpack_manage_main_width_frac";
export const CONSOLE_EXPANDED_KEY = "modpack_manage_console_expanded";
export const SPLIT_MIN = 0.22;
export const SPLIT_MAX = 0.9;
export const SPLIT_DEFAULT = 0.68;

export function readSplit(text: string | null): number {
  const value = text === null || text.trim() === "" ? NaN : Number(text);
  return Number.isFinite(value) && value >= SPLIT_MIN && value <= SPLIT_MAX ? value : SPLIT_DEFAULT;
}

export const clampSplit = (value: number) => Math.min(SPLIT_MAX, Math.max(SPLIT_MIN, value));
