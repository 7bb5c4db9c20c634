// Instance groups of the list: reading the stored array, keeping every id in one group at most,
// and the moves, edits and deletions the screen makes.
export const GROUPS_KEY = "modpacks_profile_groups";
export const GROUP_COLORS = ["purple", "orange", "red", "yellow", "green"] as const;
export type GroupColor = (typeof GROUP_COLORS)[number];

export interface InstanceGroup {
  id: string;
  name: string;
  color: GroupColor;
  profileIds: string[];
  collapsed: boolean;
}

// An id found in several groups stays only in the first.
function firstGroupWins(groups: InstanceGroup[]): InstanceGroup[] {
  const seen = new Set<string>();
  return groups.map((g) => {
    const ids = g.profileIds.filter((id) => !seen.has(id));
    ids.forEach((id) => seen.add(id));
    return ids.length === g.profileIds.length ? g : { ...g, profileIds: ids };
  });
}

export function readGroups(text: string | null): InstanceGroup[] {
  try {
    const value: unknown = JSON.parse(text ?? "[]");
    if (!Array.isArray(value)) return [];
    const groups: InstanceGroup[] = [];
    for (const raw of value) {
      if (!raw || typeof raw !== "object") continue;
      const g = raw as Record<string, unknown>;
      if (typeof g.id !== "string" || typeof g.name !== "string" || !Array.isArray(g.profileIds)) continue;
      if (!(GROUP_COLORS as readonly unknown[]).includes(g.color)) continue;
      const ids = [...new Set(g.profileIds.filter((id): id is string => typeof id === "string"))];
      groups.push({ id: g.id, name: g.name, color: g.color as GroupColor, profileIds: ids, collapsed: Boolean(g.collapsed) });
    }
    return firstGroupWins(groups);
  } catch {
    return [];
  }
}

export function newGroupId(now: number, random: () => number): string {
  let suffix = "";
  for (let i = 0; i < 7; i++) suffix += Math.floor(random() * 36).toString(36);
  return `grp_${now}_${suffix}`;
}

const withoutIds = (groups: InstanceGroup[], ids: string[]) =>
  groups.map((g) => (g.profileIds.some((id) => ids.includes(id)) ? { ...g, profileIds: g.profileIds.filter((id) => !ids.includes(id)) } : g));
const dropEmpty = (groups: InstanceGroup[]) => groups.filter((g) => g.profileIds.length > 0);

// Ids of vanished instances leave every group; null when nothing changed.
export function pruneGroups(groups: InstanceGroup[], known: Set<string>): InstanceGroup[] | null {
  const pruned = firstGroupWins(groups.map((g) => (g.profileIds.every((id) => known.has(id)) ? g : { ...g, profileIds: g.profileIds.filter((id) => known.has(id)) })));
  return pruned.some((g, i) => g !== groups[i]) ? pruned : null;
}

// A drop: onto a group adds the ids there and takes them from the others; onto the ungrouped
// area takes them from every group. Groups left empty disappear.
export function moveToGroup(groups: InstanceGroup[], ids: string[], target: string | "ungrouped"): InstanceGroup[] {
  const moved = withoutIds(groups, ids).map((g) => (g.id === target ? { ...g, profileIds: [...g.profileIds, ...ids.filter((id) => !g.profileIds.includes(id))] } : g));
  return dropEmpty(moved);
}

export interface GroupDraft {
  name: string;
  color: GroupColor;
  profileIds: string[];
}

export function createGroup(groups: InstanceGroup[], draft: GroupDraft, id: string): InstanceGroup[] {
  const rest = draft.profileIds.length > 0 ? dropEmpty(withoutIds(groups, draft.profileIds)) : groups;
  return [...rest, { id, name: draft.name.trim(), color: draft.color, profileIds: [...new Set(draft.profileIds)], collapsed: false }];
}

// The edited group goes last.
export function editGroup(groups: InstanceGroup[], id: string, draft: GroupDraft): InstanceGroup[] {
  const old = groups.find((g) => g.id === id);
  const others = dropEmpty(withoutIds(groups.filter((g) => g.id !== id), draft.profileIds));
  return [...others, { id, name: draft.name.trim(), color: draft.color, profileIds: [...new Set(draft.profileIds)], collapsed: old?.collapsed ?? false }];
}

export function deleteGroup(groups: InstanceGroup[], id: string): InstanceGroup[] {
  return dropEmpty(groups.filter((g) => g.id !== id));
}
