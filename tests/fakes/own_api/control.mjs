// The fake API server's control routes: what tests and benchmarks use to arrange its state,
// push socket messages, inject faults and read what it saw.
import { randomUUID } from "node:crypto";
import { addMember, removeMember } from "./rooms.mjs";

const ok = (body = {}) => ({ status: 200, body });

function userOf(world, nickname) {
  const user = world.byNickname(nickname);
  if (!user) throw new Error(`no user ${nickname}`);
  return user;
}

function seed(world, body) {
  const ids = {};
  for (const u of body.users ?? []) ids[u.nickname] = (world.byNickname(u.nickname) ?? world.addUser(u)).id;
  for (const [a, b] of body.friends ?? []) world.befriend(userOf(world, a).id, userOf(world, b).id);
  for (const [from, to, created_at] of body.requests ?? []) world.requests.push({ id: randomUUID(), from: userOf(world, from).id, to: userOf(world, to).id, created_at: created_at ?? new Date().toISOString() });
  for (const [nickname, p] of Object.entries(body.presence ?? {})) world.presence.set(userOf(world, nickname).id, { online: false, last_seen: null, activity: null, ...p });
  for (const r of body.rooms ?? []) {
    const owner = userOf(world, r.owner);
    const members = [owner.nickname, ...(r.members ?? [])].map((nick, i) => {
      const m = userOf(world, nick);
      return { user_id: m.id, nickname: m.nickname, role: i === 0 ? "owner" : "member", is_sponsor: m.is_sponsor, online: true };
    });
    world.rooms.push({ id: r.id ?? randomUUID(), owner_user_id: owner.id, name: r.name ?? null, visibility: r.visibility ?? "public", max_players: r.max_players ?? 4, member_count: members.length, status: r.status ?? "open", members, game_version: r.game_version ?? "1.20.1", loader: r.loader ?? "vanilla", session_started_at: r.session_started_at ?? null, password: r.password ?? null });
  }
  for (const n of body.notifications ?? []) {
    const item = { id: randomUUID(), user: userOf(world, n.to).id, type: n.type, payload: n.payload ?? {}, created_at: n.created_at ?? new Date().toISOString(), read_at: n.read_at ?? null };
    world.notifications.push(item);
  }
  return ids;
}

export async function control(fake, method, url, body) {
  const world = fake.world;
  const path = url.pathname.slice("/control".length);
  try {
    if (method === "GET" && path === "/state") {
      return ok({
        requests: fake.log,
        sockets: world.socketLog,
        open_sockets: [...world.sockets.entries()].map(([user, set]) => ({ user, count: set.size })),
        heartbeats: world.heartbeats,
        stats: world.stats,
        sessions: [...world.sessions.entries()].map(([id, s]) => ({ id, ...s })),
        codes: Object.fromEntries(world.codes),
        links: world.links.map(({ user, provider, provider_uuid, provider_username }) => ({ user, provider, provider_uuid, provider_username })),
        users: [...world.users.values()].map((u) => ({ id: u.id, nickname: u.nickname, email: u.email })),
        discord: [...world.discord.entries()].map(([id, s]) => ({ id, status: s.status })),
        rooms: world.rooms.map(({ password, ...r }) => r),
        room_leaves: world.roomLeaves,
        issued: world.issued,
        down: fake.down,
      });
    }
    if (method !== "POST") return { status: 404, body: { error: "no control route" } };
    switch (path) {
      case "/config":
        Object.assign(world.config, body);
        return ok(world.config);
      case "/seed":
        return ok({ users: seed(world, body) });
      case "/login":
        return ok(world.issue(userOf(world, body.nickname)));
      case "/push":
        world.push(userOf(world, body.nickname).id, body.message);
        return ok();
      case "/notify":
        world.notify(userOf(world, body.nickname).id, body.type, body.payload ?? {});
        return ok();
      case "/presence": {
        const user = userOf(world, body.nickname);
        world.setPresence(user.id, { online: body.online, activity: body.activity ?? null, last_seen: body.last_seen ?? null });
        world.pushToFriends(user.id, body.online ? { type: "user_online", payload: { user_id: user.id } } : { type: "user_offline", payload: { user_id: user.id, last_seen: body.last_seen } });
        return ok();
      }
      case "/faults":
        // `forever`: until /clear-faults; `broken`: a 200 whose body is cut short; `refuse`: the
        // connection is dropped unanswered.
        fake.faults.push({ method: body.method ?? "GET", path: body.path, status: body.status ?? 500, body: body.body, stall: body.stall === true, broken: body.broken === true, refuse: body.refuse === true, count: body.forever ? Infinity : (body.count ?? 1) });
        return ok();
      case "/clear-faults":
        fake.faults.length = 0;
        fake.rejectSockets = 0;
        return ok();
      case "/revoke":
        world.revokeUser(userOf(world, body.nickname).id);
        return ok();
      case "/release-stalled":
        for (const res of fake.stalled.splice(0)) res.writeHead(503).end();
        return ok();
      // Upgrades answered with an HTTP status (a gateway without WebSocket support answers 500).
      case "/reject-sockets":
        fake.rejectSockets = body.forever ? Infinity : (body.count ?? 1);
        fake.rejectStatus = body.status ?? "503 Service Unavailable";
        return ok();
      case "/close-sockets":
        for (const [user, set] of world.sockets) if (!body.nickname || world.users.get(user)?.nickname === body.nickname) for (const c of [...set]) c.close(4000);
        return ok();
      case "/outage":
        fake.outage(body.ms ?? 1000);
        return ok();
      case "/discord": {
        const pending = [...world.discord.entries()].filter(([, s]) => s.status === "pending");
        const [id, session] = pending.at(-1) ?? [];
        if (!session) return { status: 409, body: { error: "no pending Discord sign-in" } };
        const existing = world.byNickname(body.nickname);
        session.user = existing ?? world.addUser({ nickname: body.nickname });
        session.isNew = !existing;
        session.status = "done";
        return ok({ session_id: id });
      }
      // A user joins (or, with `leave`, leaves) a room of the given owner, as their launcher would.
      case "/room-member": {
        const owner = userOf(world, body.owner);
        const room = world.rooms.find((r) => r.owner_user_id === owner.id);
        if (!room) throw new Error(`no room of ${body.owner}`);
        const user = userOf(world, body.nickname);
        if (body.leave) removeMember(world, room, user.id);
        else addMember(world, room, user);
        return ok({ room_id: room.id });
      }
      case "/clear-log":
        fake.log.length = 0;
        world.socketLog.length = 0;
        world.heartbeats.length = 0;
        return ok();
      default:
        return { status: 404, body: { error: "no control route" } };
    }
  } catch (error) {
    return { status: 400, body: { error: String(error?.message ?? error) } };
  }
}
