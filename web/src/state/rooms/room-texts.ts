// The texts the rooms screen derives from a room and its links.
import type { LinkView } from "../../api/p2p/link-manager";
import type { Room } from "../../api/room-records";

type T = (key: string, values?: Record<string, unknown>) => string;

export const ROOM_LOADERS = ["vanilla", "fabric", "quilt", "forge", "neoforge"] as const;
export type RoomLoader = (typeof ROOM_LOADERS)[number];
export const isRoomLoader = (value: unknown): value is RoomLoader => ROOM_LOADERS.includes(value as RoomLoader);

export function shortId(id: string): string {
  return id.length <= 12 ? id : `${id.slice(0, 8)}…${id.slice(-4)}`;
}

export function roomName(room: Room): string {
  return room.name?.trim() || shortId(room.id);
}

// "fabric 1.20.1", "1.20.1" for vanilla, none without a version.
export function gameLabel(room: Pick<Room, "game_version" | "loader">): string | null {
  const version = room.game_version?.trim();
  if (!version) return null;
  const loader = room.loader?.trim();
  return loader && loader !== "vanilla" ? `${loader} ${version}` : version;
}

export function visibilityLabel(visibility: string | null, t: T): string {
  if (visibility === "private") return t("rooms.visibility.private");
  if (visibility === "public") return t("rooms.visibility.public");
  return t("rooms.visibility.unknown");
}

export function statusLabel(status: string, t: T): string {
  return status === "open" || status === "full" || status === "closed" ? t(`rooms.status.${status}`) : status;
}

// `gaveUp`: the links tried long without one opening; the text says what may keep them.
export function linkStatusText(room: Room, view: LinkView, t: T, gaveUp = false): string {
  const memberCount = room.members?.length ?? room.member_count;
  if (Math.max(memberCount, room.member_count) < 2) return t("rooms.p2pWaiting");
  const { aggregate, expected, connected, offline } = view;
  if (offline.length && !expected.length) return t("rooms.p2pPeerOffline");
  const counts = expected.length > 1 ? ` (${connected.length}/${expected.length})` : "";
  if (aggregate.status === "connected") {
    const type = aggregate.connectionType ? ` · ${aggregate.connectionType}` : "";
    return t("rooms.p2pReady") + counts + type;
  }
  if (!expected.length) return t("rooms.p2pWaiting");
  if (gaveUp && connected.length === 0) return t("rooms.p2pNoAnswer");
  const partial = connected.length > 0 ? counts : "";
  return t(aggregate.status === "failed" || aggregate.status === "closed" ? "rooms.p2pReconnecting" : "rooms.p2pConnecting") + partial;
}
