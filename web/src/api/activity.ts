// The activity the page announces for the user, derived from the game state, and the texts
// that describe a friend's activity.
import type { Activity, Presence } from "./presence-records";

export type GameState = "idle" | "running" | "stopped" | "crashed";

// How the running game was started (kept by the main window's root).
export interface LaunchContext {
  kind: "modpack" | "server" | "room_world";
  serverAddress?: string | null;
  serverName?: string | null;
  worldName?: string | null;
  startedAt?: string | null;
}

// The room the rooms screen has open.
export interface RoomContext {
  roomId: string;
  roomName: string | null;
  visibility: string | null;
  joinCode?: string | null;
  memberNicknames: string[];
  sessionStartedAt: string | null;
}

export interface ActivityInput {
  gameStatus: GameState;
  tab: string;
  instanceName: string | null;
  room: RoomContext | null;
  launch: LaunchContext | null;
}

const compareNames = (a: string, b: string) => a.localeCompare(b, undefined, { sensitivity: "base" });

export function roomNickname(names: readonly string[]): string | null {
  const cleaned = names.map((n) => n.trim()).filter((n) => n !== "");
  return cleaned.sort(compareNames)[0] ?? null;
}

// An address on this machine's LAN bridge reads "LAN".
export function serverDisplay(address: string | null | undefined): string | null {
  const trimmed = (address ?? "").trim();
  if (!trimmed) return null;
  return trimmed.startsWith("127.0.0.1:") ? "LAN" : trimmed;
}

export function deriveActivity(input: ActivityInput): Activity {
  const { room, launch } = input;
  const nickname = room ? roomNickname(room.memberNicknames) : null;
  const base: Activity = {
    kind: "launcher",
    launcher_tab: null,
    modpack_name: input.instanceName || null,
    world_name: null,
    server_name: null,
    server_address: null,
    room_id: room?.roomId ?? null,
    room_name: room?.roomName ?? null,
    room_member_nickname: nickname,
    room_peer_name: nickname,
    room_visibility: room?.visibility ?? null,
    started_at: null,
  };
  if (input.gameStatus !== "running") return { ...base, launcher_tab: input.tab };
  if (launch?.kind === "room_world") {
    return {
      ...base,
      kind: "playing_room_world",
      world_name: launch.worldName || room?.roomName || input.instanceName || null,
      server_address: launch.serverAddress ?? null,
      started_at: launch.startedAt || room?.sessionStartedAt || null,
    };
  }
  if (launch?.kind === "server") {
    return {
      ...base,
      kind: "playing_server",
      server_address: launch.serverAddress ?? null,
      server_name: launch.serverName || serverDisplay(launch.serverAddress),
      started_at: launch.startedAt || null,
    };
  }
  return { ...base, kind: "playing_modpack", started_at: launch?.startedAt || room?.sessionStartedAt || null };
}

type T = (key: string, values?: Record<string, unknown>) => string;
const trimmed = (v: string | null | undefined) => (v ?? "").trim();

export function activityLabel(presence: Presence | null | undefined, t: T): string {
  if (!presence || !presence.online) return t("friends.offline");
  const a = presence.activity;
  if (!a) return t("friends.online");
  switch (a.kind) {
    case "launcher":
      return t("friends.status.launcher");
    case "playing_modpack":
      return a.modpack_name ? t("friends.status.playingModpackNamed", { name: a.modpack_name }) : t("friends.status.playingModpack");
    case "playing_server": {
      const name = trimmed(a.server_name) || serverDisplay(a.server_address);
      return name ? t("friends.status.playingServerNamed", { name }) : t("friends.status.playingServer");
    }
    case "playing_singleplayer_world": {
      const name = trimmed(a.world_name) || trimmed(a.room_name);
      return name ? t("friends.status.playingWorldNamed", { name }) : t("friends.status.playingWorld");
    }
    case "playing_room_world": {
      const world = trimmed(a.world_name) || a.server_name || a.room_name || t("friends.status.roomFallback");
      const room = trimmed(a.room_name);
      const nick = trimmed(a.room_peer_name) || a.room_member_nickname || "";
      if (nick && room) return t("friends.status.playingRoomWorldWithNamedRoom", { world, nick, room });
      if (nick) return t("friends.status.playingRoomWorldWith", { world, nick });
      if (room) return t("friends.status.playingRoomWorldNamedRoom", { world, room });
      return t("friends.status.playingRoomWorld", { world });
    }
    default:
      return t("friends.online");
  }
}
