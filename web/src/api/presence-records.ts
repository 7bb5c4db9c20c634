// What a user is doing and whether they are online, as the server sends it and as the page
// announces it.
import { asBoolean, isRecord, pick, text, timestamp } from "./fields";

export const ACTIVITY_KINDS = ["launcher", "playing_modpack", "playing_singleplayer_world", "playing_server", "playing_room_world"] as const;
export type ActivityKind = (typeof ACTIVITY_KINDS)[number];

export interface Activity {
  kind: ActivityKind;
  launcher_tab: string | null;
  modpack_name: string | null;
  world_name: string | null;
  server_name: string | null;
  server_address: string | null;
  room_id: string | null;
  room_name: string | null;
  room_member_nickname: string | null;
  room_peer_name: string | null;
  room_visibility: string | null;
  started_at: string | null;
}

export interface Presence {
  user_id: string;
  online: boolean;
  last_seen: string | null;
  activity: Activity | null;
}

export function normalizeActivity(value: unknown): Activity | null {
  if (!isRecord(value)) return null;
  const kind = text(value, "kind");
  if (!kind || !(ACTIVITY_KINDS as readonly string[]).includes(kind)) return null;
  const peer = text(value, "room_peer_name", "roomPeerName", "room_member_nickname", "roomMemberNickname");
  return {
    kind: kind as ActivityKind,
    launcher_tab: text(value, "launcher_tab", "launcherTab"),
    modpack_name: text(value, "modpack_name", "modpackName"),
    world_name: text(value, "world_name", "worldName"),
    server_name: text(value, "server_name", "serverName"),
    server_address: text(value, "server_address", "serverAddress"),
    room_id: text(value, "room_id", "roomId"),
    room_name: text(value, "room_name", "roomName"),
    room_member_nickname: peer,
    room_peer_name: peer,
    room_visibility: text(value, "room_visibility", "roomVisibility", "visibility"),
    started_at: timestamp(value, "started_at", "startedAt"),
  };
}

// A record without a user id or a boolean `online` is no presence.
export function normalizePresence(value: unknown): Presence | null {
  if (!isRecord(value)) return null;
  const userId = text(value, "user_id", "userId");
  const online = pick(value, ["online"], asBoolean);
  if (!userId || online === null) return null;
  return { user_id: userId, online, last_seen: timestamp(value, "last_seen", "lastSeen"), activity: normalizeActivity(value.activity) };
}
