// The REST routes of the fake API server, with the paths, fields and errors the page relies on.
import { randomInt, randomUUID } from "node:crypto";
import { ROOM_ROUTES } from "./rooms.mjs";

const ok = (body = {}) => ({ status: 200, body });
const fail = (status, error) => ({ status, body: { error } });
const needUser = (ctx) => (ctx.user ? null : fail(401, "unauthorized"));

function tokenAnswer(world, user) {
  return ok(world.issue(user));
}

function friendRecord(world, u) {
  return { user_id: u.id, nickname: u.nickname, is_sponsor: u.is_sponsor, ely_username: u.ely_username, mc_uuid: u.mc_uuid };
}

export const ROUTES = [
  ["GET", "/auth/email/status", ({ world }) => ok({ required: world.config.verification_required })],
  [
    "POST",
    "/auth/email/send-code",
    ({ world, body }) => {
      const email = String(body.email ?? "").trim();
      if (!email.includes("@")) return fail(400, "invalid email");
      world.codes.set(email.toLowerCase(), String(randomInt(0, 1_000_000)).padStart(6, "0"));
      return ok({ sent: true });
    },
  ],
  [
    "POST",
    "/auth/register",
    ({ world, body }) => {
      const { nickname, email, password, verification_code } = body;
      if (typeof password !== "string" || password.length < 8) return fail(400, "password too short");
      if (world.byLogin(email)) return fail(409, "email already registered");
      if (world.byNickname(nickname)) return fail(409, "nickname already taken");
      if (world.config.verification_required) {
        if (!verification_code) return fail(400, "verification code required");
        if (world.codes.get(String(email).toLowerCase()) !== verification_code) return fail(400, "invalid verification code");
      }
      return tokenAnswer(world, world.addUser({ nickname, email, password }));
    },
  ],
  [
    "POST",
    "/auth/login",
    ({ world, body }) => {
      const user = world.byLogin(body.login);
      if (!user || user.password !== body.password) return fail(401, "invalid login or password");
      return tokenAnswer(world, user);
    },
  ],
  [
    "POST",
    "/auth/refresh",
    ({ world, body }) => {
      const userId = world.refreshTokens.get(body.refresh_token);
      if (!userId) return fail(401, "invalid refresh token");
      world.refreshTokens.delete(body.refresh_token);
      return tokenAnswer(world, world.users.get(userId));
    },
  ],
  [
    "POST",
    "/auth/logout",
    (ctx) => {
      if (ctx.token) ctx.world.revoked.add(ctx.token);
      return { status: 204 };
    },
  ],
  ["GET", "/me", (ctx) => needUser(ctx) ?? ok(ctx.world.publicUser(ctx.user))],
  [
    "PATCH",
    "/me",
    (ctx) => {
      const refused = needUser(ctx);
      if (refused) return refused;
      const other = ctx.world.byNickname(ctx.body.nickname);
      if (other && other.id !== ctx.user.id) return fail(409, "nickname already taken");
      ctx.user.nickname = String(ctx.body.nickname).trim();
      return ok(ctx.world.publicUser(ctx.user));
    },
  ],
  [
    "POST",
    "/auth/delete-account",
    (ctx) => {
      const refused = needUser(ctx);
      if (refused) return refused;
      if (ctx.body.password !== ctx.user.password) return fail(401, "invalid password");
      ctx.world.users.delete(ctx.user.id);
      return { status: 204 };
    },
  ],
  [
    "POST",
    "/identities/link",
    (ctx) => {
      const refused = needUser(ctx);
      if (refused) return refused;
      const { provider, provider_uuid } = ctx.body;
      if (ctx.world.links.some((l) => l.provider === provider && l.provider_uuid === provider_uuid && l.user !== ctx.user.id)) return fail(409, "identity already linked");
      ctx.world.links.push({ user: ctx.user.id, ...ctx.body });
      return ok({ linked: true });
    },
  ],
  ["GET", "/auth/discord/status", ({ world }) => ok({ enabled: world.config.discord_enabled })],
  [
    "POST",
    "/auth/discord/start",
    ({ world, base }) => {
      if (!world.config.discord_enabled) return fail(400, "discord auth is not configured");
      const id = randomUUID();
      world.discord.set(id, { status: "pending" });
      return ok({ authorize_url: `${base}/discord/authorize?session=${id}`, session_id: id });
    },
  ],
  [
    "GET",
    /^\/auth\/discord\/poll\/([^/]+)$/,
    ({ world, params }) => {
      const session = world.discord.get(params[0]);
      if (!session) return fail(404, "not found");
      if (session.status === "pending") return ok({ status: "pending" });
      world.discord.delete(params[0]);
      return ok({ status: "ok", ...world.issue(session.user), is_new_user: session.isNew });
    },
  ],
  [
    "POST",
    "/stats/report",
    (ctx) => {
      const refused = needUser(ctx);
      if (refused) return refused;
      ctx.world.stats.push({ user: ctx.user.id, ...ctx.body });
      if (ctx.body.launched === true) ctx.user.launches++;
      if (typeof ctx.body.playtime_seconds_delta === "number") ctx.user.playtime += ctx.body.playtime_seconds_delta;
      return ok({ stats: { launches: ctx.user.launches, playtime_seconds: ctx.user.playtime } });
    },
  ],
  [
    "POST",
    "/launcher/sessions",
    (ctx) => {
      const refused = needUser(ctx);
      if (refused) return refused;
      const id = randomUUID();
      ctx.world.sessions.set(id, { user: ctx.user.id, pings: 0, closed: false, body: ctx.body });
      return ok({ session: { id } });
    },
  ],
  [
    "POST",
    /^\/launcher\/sessions\/([^/]+)\/(ping|close)$/,
    (ctx) => {
      const refused = needUser(ctx);
      if (refused) return refused;
      const session = ctx.world.sessions.get(ctx.params[0]);
      if (!session || session.user !== ctx.user.id) return fail(404, "not found");
      if (ctx.params[1] === "ping") session.pings++;
      else session.closed = true;
      return ctx.params[1] === "ping" ? ok({ session: { id: ctx.params[0] } }) : { status: 204 };
    },
  ],
  [
    "POST",
    "/presence/heartbeat",
    (ctx) => {
      const refused = needUser(ctx);
      if (refused) return refused;
      ctx.world.heartbeats.push({ user: ctx.user.id, activity: ctx.body.activity ?? null });
      ctx.world.setPresence(ctx.user.id, { online: true, activity: ctx.body.activity ?? null });
      return ok({ presence: ctx.world.presenceOf(ctx.user.id) });
    },
  ],
  [
    "POST",
    "/presence/offline",
    (ctx) => {
      const refused = needUser(ctx);
      if (refused) return refused;
      ctx.world.setPresence(ctx.user.id, { online: false, last_seen: new Date().toISOString(), activity: null });
      return ok({ presence: ctx.world.presenceOf(ctx.user.id) });
    },
  ],
  ["GET", "/presence/friends", (ctx) => needUser(ctx) ?? ok({ presence: ctx.world.friendsOf(ctx.user.id).map((f) => ctx.world.presenceOf(f.id)) })],
  ["GET", "/friends", (ctx) => needUser(ctx) ?? ok({ friends: ctx.world.friendsOf(ctx.user.id).map((f) => friendRecord(ctx.world, f)) })],
  [
    "GET",
    "/friends/requests",
    (ctx) =>
      needUser(ctx) ??
      ok({
        incoming_requests: ctx.world.requests
          .filter((r) => r.to === ctx.user.id)
          .map((r) => {
            const from = ctx.world.users.get(r.from);
            return { request_id: r.id, from_nickname: from.nickname, from_is_sponsor: from.is_sponsor, from_ely_username: from.ely_username, from_mc_uuid: from.mc_uuid, created_at: r.created_at };
          }),
      }),
  ],
  [
    "POST",
    "/friends/requests",
    (ctx) => {
      const refused = needUser(ctx);
      if (refused) return refused;
      const { world, user } = ctx;
      const to = world.byNickname(ctx.body.to_nickname);
      if (!to) return fail(404, "user not found");
      if (to.id === user.id) return fail(400, "cannot add yourself");
      const exists = world.friendships.has(world.friendKey(user.id, to.id)) || world.requests.some((r) => (r.from === user.id && r.to === to.id) || (r.from === to.id && r.to === user.id));
      if (exists) return ok({ already_exists: true });
      world.requests.push({ id: randomUUID(), from: user.id, to: to.id, created_at: new Date().toISOString() });
      world.push(to.id, { type: "friend_request_created", payload: { from_user_id: user.id } });
      world.notify(to.id, "friend_request", { from_nickname: user.nickname });
      return ok({ already_exists: false });
    },
  ],
  [
    "POST",
    /^\/friends\/requests\/([^/]+)\/(accept|reject)$/,
    (ctx) => {
      const refused = needUser(ctx);
      if (refused) return refused;
      const { world } = ctx;
      const index = world.requests.findIndex((r) => r.id === ctx.params[0] && r.to === ctx.user.id);
      if (index < 0) return fail(404, "not found");
      const [request] = world.requests.splice(index, 1);
      if (ctx.params[1] === "accept") {
        world.befriend(request.from, request.to);
        world.push(request.from, { type: "friend_request_accepted", payload: { user_id: ctx.user.id } });
        world.notify(request.from, "friend_accept", { friend_nickname: ctx.user.nickname });
      }
      return { status: 204 };
    },
  ],
  [
    "DELETE",
    /^\/friends\/([^/]+)$/,
    (ctx) => {
      const refused = needUser(ctx);
      if (refused) return refused;
      ctx.world.friendships.delete(ctx.world.friendKey(ctx.user.id, ctx.params[0]));
      ctx.world.push(ctx.params[0], { type: "friend_removed", payload: { user_id: ctx.user.id } });
      return { status: 204 };
    },
  ],
  [
    "GET",
    /^\/users\/([^/]+)$/,
    (ctx) => {
      const refused = needUser(ctx);
      if (refused) return refused;
      const u = ctx.world.users.get(ctx.params[0]);
      return u ? ok(ctx.world.publicUser(u)) : fail(404, "user not found");
    },
  ],
  ["GET", "/achievements", (ctx) => needUser(ctx) ?? ok({ achievements: ctx.world.achievements(ctx.user) })],
  [
    "GET",
    /^\/users\/([^/]+)\/achievements$/,
    (ctx) => {
      const refused = needUser(ctx);
      if (refused) return refused;
      const u = ctx.world.users.get(ctx.params[0]);
      return u ? ok({ achievements: ctx.world.achievements(u) }) : fail(404, "user not found");
    },
  ],
  [
    "GET",
    "/notifications",
    (ctx) =>
      needUser(ctx) ??
      ok({
        notifications: ctx.world.notifications.filter((n) => n.user === ctx.user.id).map(({ id, type, payload, created_at, read_at }) => ({ id, type, payload, created_at, read_at })),
      }),
  ],
  [
    "PATCH",
    "/notifications/read-all",
    (ctx) => {
      const refused = needUser(ctx);
      if (refused) return refused;
      for (const n of ctx.world.notifications) if (n.user === ctx.user.id && !n.read_at) n.read_at = new Date().toISOString();
      return { status: 204 };
    },
  ],
  [
    "PATCH",
    /^\/notifications\/([^/]+)\/read$/,
    (ctx) => {
      const refused = needUser(ctx);
      if (refused) return refused;
      const n = ctx.world.notifications.find((x) => x.id === ctx.params[0] && x.user === ctx.user.id);
      if (!n) return fail(404, "not found");
      n.read_at = new Date().toISOString();
      return { status: 204 };
    },
  ],
];

export function route(method, path) {
  for (const [m, pattern, handler] of [...ROUTES, ...ROOM_ROUTES]) {
    if (m !== method) continue;
    if (typeof pattern === "string") {
      if (pattern === path) return { handler, params: [] };
    } else {
      const match = pattern.exec(path);
      if (match) return { handler, params: match.slice(1).map(decodeURIComponent) };
    }
  }
  return null;
}
