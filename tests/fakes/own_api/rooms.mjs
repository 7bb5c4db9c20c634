// The room routes of the fake API server, with the relay paths of peer connections: rooms are
// created, read, changed, joined (by id, by name, by password), left, kicked from and closed,
// and every change reaches the members' sockets.
import { randomUUID } from "node:crypto";

const ok = (body = {}) => ({ status: 200, body });
const fail = (status, error) => ({ status, body: { error } });

// What a room looks like on the wire; the password stays on the server except as the owner's code.
export function roomRecord(room, viewer) {
  const { password, ...rest } = room;
  return { ...rest, join_code: viewer === room.owner_user_id && room.visibility === "private" ? password : null };
}

export function pushRoom(world, room, type, payload = { room_id: room.id }) {
  for (const m of room.members) world.push(m.user_id, { type, payload });
}

function refresh(room) {
  room.member_count = room.members.length;
  room.status = room.member_count >= room.max_players ? "full" : "open";
}

export function addMember(world, room, user) {
  if (room.members.some((m) => m.user_id === user.id)) return;
  room.members.push({ user_id: user.id, nickname: user.nickname, role: "member", is_sponsor: user.is_sponsor, online: true, ely_username: user.ely_username, mc_uuid: user.mc_uuid });
  refresh(room);
  pushRoom(world, room, "room_member_joined", { room_id: room.id, user_id: user.id });
}

export function removeMember(world, room, userId) {
  const before = room.members.length;
  const everyone = [...room.members];
  room.members = room.members.filter((m) => m.user_id !== userId);
  if (room.members.length === before) return false;
  refresh(room);
  for (const m of everyone) world.push(m.user_id, { type: "room_member_left", payload: { room_id: room.id, user_id: userId } });
  return true;
}

const visibleRoom = (ctx, id) => ctx.world.rooms.find((r) => r.id === id && r.members.some((m) => m.user_id === ctx.user.id));

function guarded(handler) {
  return (ctx) => (ctx.user ? handler(ctx) : fail(401, "unauthorized"));
}

export const ROOM_ROUTES = [
  [
    "GET",
    "/rooms/friends",
    guarded((ctx) => {
      const friendIds = new Set(ctx.world.friendsOf(ctx.user.id).map((f) => f.id));
      return ok({ rooms: ctx.world.rooms.filter((r) => friendIds.has(r.owner_user_id)).map((r) => roomRecord(r, ctx.user.id)) });
    }),
  ],
  ["GET", "/rooms", guarded((ctx) => ok({ rooms: ctx.world.rooms.filter((r) => r.members.some((m) => m.user_id === ctx.user.id)).map((r) => roomRecord(r, ctx.user.id)) }))],
  [
    "POST",
    "/rooms",
    guarded((ctx) => {
      const { world, user, body } = ctx;
      const visibility = body.visibility === "private" ? "private" : "public";
      if (visibility === "private" && !(typeof body.password === "string" && /^[A-Za-z0-9_-]{4,32}$/.test(body.password))) return fail(400, "invalid password");
      const room = {
        id: randomUUID(),
        owner_user_id: user.id,
        name: body.name ?? null,
        visibility,
        password: visibility === "private" ? body.password : null,
        max_players: typeof body.max_players === "number" ? body.max_players : 8,
        members: [{ user_id: user.id, nickname: user.nickname, role: "owner", is_sponsor: user.is_sponsor, online: true, ely_username: user.ely_username, mc_uuid: user.mc_uuid }],
        member_count: 1,
        status: "open",
        game_version: body.game_version ?? null,
        loader: body.loader ?? null,
        world_name: body.world_name ?? null,
        session_started_at: new Date().toISOString(),
      };
      world.rooms.push(room);
      world.push(user.id, { type: "room_created", payload: { room_id: room.id } });
      return ok({ room: roomRecord(room, user.id) });
    }),
  ],
  [
    "POST",
    "/rooms/join",
    guarded((ctx) => {
      const { world, user, body } = ctx;
      const byPassword = (r) => r.visibility !== "private" || r.password === body.password || (body.password === undefined && r.password === body.name);
      const room = world.rooms.find((r) => (body.room_id ? r.id === body.room_id : r.name === body.name || (r.visibility === "private" && r.password === body.name)) && byPassword(r));
      if (!room) return fail(404, "room not found");
      if (room.status !== "open" && !room.members.some((m) => m.user_id === user.id)) return fail(409, "room is full");
      addMember(world, room, user);
      return ok({ room: roomRecord(room, user.id) });
    }),
  ],
  [
    "POST",
    "/rooms/leave",
    guarded((ctx) => {
      const room = ctx.world.rooms.find((r) => r.id === ctx.body.room_id);
      if (!room) return fail(404, "room not found");
      const target = ctx.body.user_id ?? ctx.user.id;
      if (target !== ctx.user.id && room.owner_user_id !== ctx.user.id) return fail(403, "only the owner can kick");
      ctx.world.roomLeaves.push({ room: room.id, user: target, by: ctx.user.id });
      if (!removeMember(ctx.world, room, target)) return fail(404, "not a member");
      return { status: 204 };
    }),
  ],
  [
    "POST",
    "/rooms/invite",
    guarded((ctx) => {
      const room = visibleRoom(ctx, ctx.body.room_id);
      if (!room) return fail(404, "room not found");
      const invited = ctx.world.byNickname(ctx.body.nickname);
      if (!invited) return fail(404, "user not found");
      ctx.world.push(invited.id, { type: "room_invite", payload: { room_id: room.id } });
      ctx.world.notify(invited.id, "room_invite", { from_nickname: ctx.user.nickname });
      return ok({ room: roomRecord(room, ctx.user.id) });
    }),
  ],
  [
    "GET",
    /^\/rooms\/([^/]+)\/session$/,
    guarded((ctx) => {
      const room = visibleRoom(ctx, ctx.params[0]);
      if (!room) return fail(404, "room not found");
      if (!room.session_started_at) return ok({ session: null });
      return ok({ session: { id: `s-${room.id}`, room_id: room.id, host_user_id: room.owner_user_id, state: "active", created_at: room.session_started_at, started_at: room.session_started_at } });
    }),
  ],
  [
    "GET",
    /^\/rooms\/([^/]+)$/,
    guarded((ctx) => {
      const room = visibleRoom(ctx, ctx.params[0]);
      return room ? ok({ room: roomRecord(room, ctx.user.id) }) : fail(404, "room not found");
    }),
  ],
  [
    "PATCH",
    /^\/rooms\/([^/]+)$/,
    guarded((ctx) => {
      const room = visibleRoom(ctx, ctx.params[0]);
      if (!room) return fail(404, "room not found");
      if (room.owner_user_id !== ctx.user.id) return fail(403, "only the owner can change the room");
      for (const key of ["name", "world_name", "game_version", "loader"]) if (typeof ctx.body[key] === "string") room[key] = ctx.body[key];
      pushRoom(ctx.world, room, "room_updated", roomRecord(room, null));
      return ok({ room: roomRecord(room, ctx.user.id) });
    }),
  ],
  [
    "DELETE",
    /^\/rooms\/([^/]+)$/,
    guarded((ctx) => {
      const room = visibleRoom(ctx, ctx.params[0]);
      if (!room) return fail(404, "room not found");
      if (room.owner_user_id !== ctx.user.id) return fail(403, "only the owner can close the room");
      ctx.world.rooms = ctx.world.rooms.filter((r) => r !== room);
      pushRoom(ctx.world, room, "room_closed");
      return { status: 204 };
    }),
  ],
  ["GET", "/network/turn", guarded((ctx) => (ctx.world.config.turn ? ok(ctx.world.config.turn) : fail(404, "no relay")))],
  // A STUN server on a closed loopback port: the page never falls back to a public one.
  ["GET", "/rtc/ice-servers", guarded((ctx) => ok({ ice_servers: ctx.world.config.ice_servers ?? [{ urls: "stun:127.0.0.1:9" }] }))],
];
