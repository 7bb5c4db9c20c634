// A player's appearance as the page knows it, and the key that names a person across screens.

// The appearance input of avatars and the viewer: any field may be missing or blank.
export interface Appearance {
  nickname?: string | null;
  ely_username?: string | null;
  ely_uuid?: string | null;
  mc_uuid?: string | null;
}

export const DEFAULT_SKIN = "/launcher-assets/steve.png";

export const trimmed = (value: string | null | undefined): string => (typeof value === "string" ? value.trim() : "");

export const hasAnyId = (p: Appearance): boolean => !!(trimmed(p.ely_username) || trimmed(p.mc_uuid) || trimmed(p.ely_uuid));

// One person is the same whichever screen shows them: by Ely.by name, else Minecraft id, else
// nickname.
export function identityKey(p: Appearance): string {
  const ely = trimmed(p.ely_username).toLowerCase();
  if (ely) return `ely:${ely}`;
  const mc = trimmed(p.mc_uuid).toLowerCase().replace(/-/g, "");
  if (mc) return `mc:${mc}`;
  return `nick:${trimmed(p.nickname).toLowerCase() || "?"}`;
}
