// Rooms, their members and sessions as the server sends them, read leniently.
import { arrayOf, isRecord, lenientBoolean, listOf, number, recordOf, text, timestamp, type Raw } from "./fields";

export interface RoomMember {
  user_id: string;
  nickname: string;
  role: string;
  is_sponsor?: boolean;
  online?: boolean;
  ely_username: string | null;
  mc_uuid: string | null;
  joined_at?: string;
}

export interface Room {
  id: string;
  owner_user_id: string;
  members?: RoomMember[];
  max_players: number;
  member_count: number;
  status: string;
  name: string | null;
  world_name: string | null;
  game_version: string | null;
  loader: string | null;
  visibility: string | null;
  join_code: string | null;
  invite_only: boolean | null;
  created_at?: string;
  session_started_at: string | null;
}

export function normalizeMember(value: unknown): RoomMember | null {
  if (!isRecord(value)) return null;
  const userId = text(value, "user_id", "userId");
  const nickname = text(value, "nickname", "nick");
  const role = text(value, "role");
  if (!userId || nickname === null || !role) return null;
  const member: RoomMember = {
    user_id: userId,
    nickname,
    role,
    ely_username: text(value, "ely_username", "elyUsername"),
    mc_uuid: text(value, "mc_uuid", "mcUuid"),
  };
  const sponsor = lenientBoolean(value, "is_sponsor", "isSponsor");
  if (sponsor !== null) member.is_sponsor = sponsor;
  const online = lenientBoolean(value, "online");
  if (online !== null) member.online = online;
  const joined = timestamp(value, "joined_at", "joinedAt");
  if (joined !== null) member.joined_at = joined;
  return member;
}

// The session start under the record's own keys, else `started_at` of a nested `session`.
export function sessionStart(raw: Raw): string | null {
  const own = timestamp(raw, "session_started_at", "sessionStartedAt");
  if (own !== null) return own;
  return isRecord(raw.session) ? timestamp(raw.session, "started_at", "startedAt") : null;
}

const privacy = (flag: boolean | null) => (flag === null ? null : flag ? "private" : "public");

function visibilityOf(raw: Raw): string | null {
  const given = text(raw, "visibility", "room_visibility", "roomVisibility");
  if (given === "public" || given === "private") return given;
  return privacy(lenientBoolean(raw, "is_private", "isPrivate", "private")) ?? given;
}

// A record that lacks its id, owner, status, maximum or member count is no room.
export function normalizeRoom(value: unknown): Room | null {
  if (!isRecord(value)) return null;
  const id = text(value, "id", "room_id", "roomId");
  const owner = text(value, "owner_user_id", "ownerUserId") ?? (isRecord(value.owner) ? text(value.owner, "user_id", "id") : null);
  const rawMembers = arrayOf(value, "members", "participants", "users");
  const members = rawMembers ? rawMembers.map(normalizeMember).filter((m): m is RoomMember => m !== null) : undefined;
  const max = number(value, "max_players", "maxPlayers", "max_members", "maxMembers");
  const count = number(value, "member_count", "memberCount") ?? members?.length ?? null;
  if (!id || !owner || max === null || count === null) return null;
  const room: Room = {
    id,
    owner_user_id: owner,
    max_players: max,
    member_count: count,
    status: text(value, "status") ?? (count >= max ? "full" : "open"),
    name: text(value, "name", "room_name", "roomName"),
    world_name: text(value, "world_name", "worldName"),
    game_version: text(value, "game_version", "gameVersion", "version"),
    loader: text(value, "loader"),
    visibility: visibilityOf(value),
    join_code: text(value, "join_code", "joinCode", "code", "invite_code", "inviteCode"),
    invite_only: lenientBoolean(value, "invite_only", "inviteOnly", "private"),
    session_started_at: sessionStart(value),
  };
  if (members) room.members = members;
  const created = timestamp(value, "created_at", "createdAt");
  if (created !== null) room.created_at = created;
  return room;
}

export function roomOf(answer: unknown): Room | null {
  return normalizeRoom(recordOf(answer, "room"));
}

export function roomList(answer: unknown): Room[] {
  return listOf(answer, "rooms", "friends_rooms", "friend_rooms", "friendsRooms", "data")
    .map(normalizeRoom)
    .filter((r): r is Room => r !== null);
}

// A friend's room shows when it is public, or the viewer owns it or is among its members.
export function visibleTo(room: Room, userId: string): boolean {
  if (room.visibility !== "private") return true;
  return room.owner_user_id === userId || (room.members ?? []).some((m) => m.user_id === userId);
}

export interface RoomSession {
  id: string;
  room_id: string;
  host_user_id: string;
  state: string;
  created_at: string;
  started_at?: string;
  connection_type?: string;
  fail_reason?: string;
  closed_at?: string;
}

// A session answer is its `session` field when present; one without id, room, host, state or
// creation time is none.
export function normalizeSession(answer: unknown): RoomSession | null {
  const value = recordOf(answer, "session");
  if (!isRecord(value)) return null;
  const id = text(value, "id", "session_id", "sessionId");
  const roomId = text(value, "room_id", "roomId");
  const host = text(value, "host_user_id", "hostUserId");
  const state = text(value, "state");
  const created = text(value, "created_at", "createdAt");
  if (!id || !roomId || !host || !state || !created) return null;
  const session: RoomSession = { id, room_id: roomId, host_user_id: host, state, created_at: created };
  const optional = [
    ["started_at", "startedAt"],
    ["connection_type", "connectionType"],
    ["fail_reason", "failReason"],
    ["closed_at", "closedAt"],
  ] as const;
  for (const [key, alt] of optional) {
    const v = text(value, key, alt);
    if (v !== null) session[key] = v;
  }
  return session;
}
