// The room calls the friends screen uses: friends' rooms and joining one.
import type { ApiClient } from "./client";
import { roomList, roomOf, type Room } from "./room-records";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/i;

export async function fetchFriendsRooms(api: ApiClient): Promise<Room[]> {
  await api.ensureValidAccessToken();
  return roomList(await api.request("/rooms/friends"));
}

// A UUID-shaped text joins that room by id, anything else by name.
export function joinBody(text: string, password?: string): Record<string, string> {
  const trimmed = text.trim();
  const body: Record<string, string> = {};
  if (UUID.test(trimmed)) body.room_id = trimmed;
  else if (trimmed) body.name = trimmed;
  if (password) body.password = password;
  return body;
}

export async function joinRoom(api: ApiClient, text: string, password?: string): Promise<Room | null> {
  await api.ensureValidAccessToken();
  return roomOf(await api.request("/rooms/join", { method: "POST", body: joinBody(text, password) }));
}
