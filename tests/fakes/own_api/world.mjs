// The fake API server's memory: users and their tokens, friendships and requests,
// notifications, rooms, launcher sessions, presence and the sockets of each user.
import { randomBytes, randomUUID } from "node:crypto";
import { sign, verify } from "./jwt.mjs";

const nowSeconds = () => Math.floor(Date.now() / 1000);
export const ACHIEVEMENT_CODES = ["welcome", "identity_linked", "first_friend", "five_friends", "first_launch", "ten_launches", "hour_played"];

export class World {
  constructor() {
    this.config = { verification_required: false, discord_enabled: true, access_ttl_s: 900 };
    this.users = new Map(); // id -> user
    this.refreshTokens = new Map(); // token -> user id
    this.revoked = new Set(); // access tokens given up by a logout
    this.codes = new Map(); // email -> code
    this.requests = []; // {id, from, to, created_at}
    this.friendships = new Set(); // "a|b" with a < b
    this.notifications = []; // {id, user, type, payload, created_at, read_at}
    this.rooms = [];
    this.roomLeaves = []; // {room, user, by}
    this.sessions = new Map(); // id -> {user, pings, closed, body}
    this.presence = new Map(); // user id -> {online, last_seen, activity}
    this.sockets = new Map(); // user id -> Set of connections
    this.discord = new Map(); // session id -> {status, user}
    this.links = [];
    this.stats = [];
    this.heartbeats = [];
    this.socketLog = [];
    this.issued = []; // every token handed out, for tests that look for leaks
  }

  addUser({ nickname, email = `${nickname.toLowerCase()}@example.test`, password = "password123", is_sponsor = false, ely_username = null, mc_uuid = null }) {
    const user = { id: randomUUID(), nickname, email, password, is_sponsor, ely_username, mc_uuid, launches: 0, playtime: 0, created_at: new Date().toISOString() };
    this.users.set(user.id, user);
    return user;
  }

  byLogin(login) {
    const wanted = String(login ?? "").toLowerCase();
    return [...this.users.values()].find((u) => u.email.toLowerCase() === wanted || u.nickname.toLowerCase() === wanted);
  }

  byNickname(nickname) {
    return [...this.users.values()].find((u) => u.nickname.toLowerCase() === String(nickname ?? "").trim().toLowerCase());
  }

  issue(user) {
    const refresh = randomBytes(24).toString("hex");
    this.refreshTokens.set(refresh, user.id);
    const pair = { access_token: sign({ sub: user.id, exp: nowSeconds() + this.config.access_ttl_s, iat: nowSeconds(), jti: randomUUID() }), refresh_token: refresh };
    this.issued.push(pair.access_token, pair.refresh_token);
    return pair;
  }

  // Every token of the user given so far stops working (a session revoked on the server).
  revokeUser(userId) {
    for (const [refresh, owner] of this.refreshTokens) if (owner === userId) this.refreshTokens.delete(refresh);
    for (const token of this.issued) if (verify(token, nowSeconds())?.sub === userId) this.revoked.add(token);
  }

  userOf(token) {
    if (this.revoked.has(token)) return null;
    const claims = verify(token, nowSeconds());
    return claims ? (this.users.get(claims.sub) ?? null) : null;
  }

  publicUser(u) {
    return { id: u.id, nickname: u.nickname, is_sponsor: u.is_sponsor, ely_username: u.ely_username, mc_uuid: u.mc_uuid };
  }

  friendKey(a, b) {
    return a < b ? `${a}|${b}` : `${b}|${a}`;
  }

  friendsOf(userId) {
    const out = [];
    for (const key of this.friendships) {
      const [a, b] = key.split("|");
      if (a === userId) out.push(this.users.get(b));
      else if (b === userId) out.push(this.users.get(a));
    }
    return out.filter(Boolean);
  }

  befriend(a, b) {
    this.friendships.add(this.friendKey(a, b));
  }

  presenceOf(userId) {
    const p = this.presence.get(userId) ?? { online: false, last_seen: null, activity: null };
    return { user_id: userId, online: p.online, last_seen: p.last_seen, activity: p.activity };
  }

  push(userId, message) {
    for (const connection of this.sockets.get(userId) ?? []) connection.send(message);
  }

  pushToFriends(userId, message) {
    for (const friend of this.friendsOf(userId)) this.push(friend.id, message);
  }

  notify(userId, type, payload) {
    const item = { id: randomUUID(), user: userId, type, payload, created_at: new Date().toISOString(), read_at: null };
    this.notifications.unshift(item);
    this.push(userId, { type: "notification", payload: { notification_type: type, payload } });
    return item;
  }

  setPresence(userId, patch) {
    const next = { ...this.presenceOf(userId), ...patch };
    this.presence.set(userId, { online: next.online, last_seen: next.last_seen, activity: next.activity });
    this.pushToFriends(userId, { type: "presence_updated", payload: { presence: this.presenceOf(userId) } });
  }

  achievements(user) {
    const unlocked = {
      welcome: true,
      identity_linked: this.links.some((l) => l.user === user.id),
      first_friend: this.friendsOf(user.id).length > 0,
      five_friends: this.friendsOf(user.id).length >= 5,
      first_launch: user.launches > 0,
      ten_launches: user.launches >= 10,
      hour_played: user.playtime >= 3600,
    };
    return ACHIEVEMENT_CODES.map((code) => ({
      code,
      title: `server title of ${code}`,
      description: `server description of ${code}`,
      unlocked: unlocked[code],
      unlocked_at: unlocked[code] ? user.created_at : null,
    }));
  }
}
