// The room calls of the launcher's own API server: lists, one room, creation, update, joining,
// leaving or kicking, invitations, closing and the play session.
import { segment } from "./base-url";
import type { ApiClient } from "./client";
import { isRecord } from "./fields";
import { readFrom as read } from "./read";
import { normalizeSession, roomList, roomOf, type Room, type RoomSession } from "./room-records";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

export interface RoomSettings {
  max_players?: number;
  name?: string;
  visibility?: string;
  password?: string;
  world_name?: string;
  game_version?: string;
  loader?: string;
}

export interface RoomUpdate {
  name?: string;
  world_name?: string;
  game_version?: string;
  loader?: string;
}

async function call<T>(api: ApiClient, path: string, method = "GET", body?: unknown): Promise<T> {
  await api.ensureValidAccessToken();
  return api.request<T>(path, body === undefined ? { method } : { method, body });
}


export const fetchOwnRooms = async (api: ApiClient, signal?: AbortSignal): Promise<Room[]> => roomList(await read(api, "/rooms", signal));

export const fetchFriendsRooms = async (api: ApiClient, signal?: AbortSignal): Promise<Room[]> => roomList(await read(api, "/rooms/friends", signal));

// The normalised room, else the answer's raw `room` field.
export async function fetchRoom(api: ApiClient, id: string): Promise<Room | null> {
  const answer = await call<unknown>(api, `/rooms/${segment(id)}`);
  const room = roomOf(answer);
  if (room) return room;
  return isRecord(answer) && isRecord(answer.room) ? (answer.room as unknown as Room) : null;
}

export function createBody(settings: number | RoomSettings): Record<string, unknown> {
  if (typeof settings === "number") return { max_players: settings };
  const body: Record<string, unknown> = {};
  if (typeof settings.max_players === "number") body.max_players = settings.max_players;
  const name = settings.name?.trim();
  if (name) body.name = name;
  if (settings.visibility === "public" || settings.visibility === "private") body.visibility = settings.visibility;
  for (const key of ["password", "world_name", "game_version", "loader"] as const) {
    const value = settings[key]?.trim();
    if (value) body[key] = value;
  }
  return body;
}

export const createRoom = async (api: ApiClient, settings: number | RoomSettings): Promise<Room | null> => roomOf(await call(api, "/rooms", "POST", createBody(settings)));

export function updateBody(update: RoomUpdate): Record<string, string> {
  const body: Record<string, string> = {};
  if (typeof update.name === "string") body.name = update.name.trim();
  if (typeof update.world_name === "string") body.world_name = update.world_name.trim();
  const version = update.game_version?.trim();
  if (version) body.game_version = version;
  const loader = update.loader?.trim();
  if (loader) body.loader = loader;
  return body;
}

export const updateRoom = async (api: ApiClient, id: string, update: RoomUpdate): Promise<Room | null> =>
  roomOf(await call(api, `/rooms/${segment(id)}`, "PATCH", updateBody(update)));

// A UUID-shaped text joins that room by id, anything else by name.
export function joinBody(text: string, password?: string): Record<string, string> {
  const trimmed = text.trim();
  const body: Record<string, string> = {};
  if (UUID.test(trimmed)) body.room_id = trimmed;
  else if (trimmed) body.name = trimmed;
  if (password) body.password = password;
  return body;
}

export const joinRoom = async (api: ApiClient, text: string, password?: string): Promise<Room | null> =>
  roomOf(await call(api, "/rooms/join", "POST", joinBody(text, password)));

// Leaves the room, or with `userId` removes that member from it.
export async function leaveRoom(api: ApiClient, roomId: string, userId?: string): Promise<void> {
  await call(api, "/rooms/leave", "POST", userId ? { room_id: roomId, user_id: userId } : { room_id: roomId });
}

export const inviteToRoom = async (api: ApiClient, roomId: string, nickname: string): Promise<Room | null> =>
  roomOf(await call(api, "/rooms/invite", "POST", { room_id: roomId, nickname }));

export async function closeRoom(api: ApiClient, id: string): Promise<void> {
  await call(api, `/rooms/${segment(id)}`, "DELETE");
}

export async function fetchRoomSession(api: ApiClient, id: string): Promise<RoomSession | null> {
  return normalizeSession(await call(api, `/rooms/${segment(id)}/session`));
}

// Sent while the page goes away: the stored token as it is (no refresh), kept alive past the
// page, failures ignored; nothing without a token.
export function leaveOnPageHide(api: ApiClient, roomId: string): void {
  const token = api.tokens.access();
  if (!token) return;
  void api.request("/rooms/leave", { method: "POST", body: { room_id: roomId }, keepalive: true }, { token }).catch(() => {});
}

