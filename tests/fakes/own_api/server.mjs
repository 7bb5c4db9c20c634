// A loopback fake of the launcher's own API server for the page's tests and benchmarks: the REST
// routes, the socket at /ws, CORS for a page served elsewhere, and a control API under /control
// that seeds users, pushes messages and injects faults. Prints {"port": N} once it listens.
//   node server.mjs [--port N]
import { createServer } from "node:http";
import { acceptKey, WsConnection } from "./websocket.mjs";
import { route } from "./routes.mjs";
import { World } from "./world.mjs";
import { control } from "./control.mjs";

const SIGNALLING = ["offer", "answer", "ice_candidate"];
const ROOM_SIGNALS = ["peer_ready", "connection_failed", "connection_established"];

export class OwnApiFake {
  constructor() {
    this.world = new World();
    this.log = [];
    this.faults = []; // {method, path, status, body, stall, broken, refuse, count}
    this.stalled = [];
    this.rejectSockets = 0;
    this.rejectStatus = "503 Service Unavailable";
    this.port = 0;
    this.down = false;
    this.server = createServer((req, res) => this.request(req, res));
    this.server.on("upgrade", (req, socket) => this.upgrade(req, socket));
  }

  listen(port = 0) {
    return new Promise((resolve) =>
      this.server.listen(port, "127.0.0.1", () => {
        this.port = this.server.address().port;
        resolve(this.port);
      }),
    );
  }

  base() {
    return `http://127.0.0.1:${this.port}`;
  }

  // For `ms`, every connection is dropped unanswered (as in a network outage) and open sockets
  // are cut; the control routes keep answering so a test can watch.
  outage(ms) {
    this.down = true;
    this.outageEnds = Date.now() + ms;
    for (const set of this.world.sockets.values()) for (const c of [...set]) c.finish();
    setTimeout(() => (this.down = false), ms);
  }

  cors(req, res) {
    res.setHeader("Access-Control-Allow-Origin", req.headers.origin ?? "*");
    res.setHeader("Access-Control-Allow-Headers", "authorization, content-type");
    res.setHeader("Access-Control-Allow-Methods", "GET, POST, PATCH, DELETE, OPTIONS");
    res.setHeader("Access-Control-Max-Age", "600");
  }

  async request(req, res) {
    this.cors(req, res);
    if (req.method === "OPTIONS") return res.writeHead(204).end();
    const url = new URL(req.url ?? "/", "http://x");
    const chunks = [];
    for await (const chunk of req) chunks.push(chunk);
    const text = Buffer.concat(chunks).toString("utf8");
    let body = {};
    try {
      body = text ? JSON.parse(text) : {};
    } catch {
      return this.answer(res, { status: 400, body: { error: "invalid json" } });
    }
    if (url.pathname.startsWith("/control/")) return this.answer(res, await control(this, req.method, url, body));
    if (this.down) {
      this.log.push({ method: req.method, path: url.pathname, auth: false, at: Date.now(), dropped: true });
      return void req.socket.destroy();
    }
    const auth = req.headers.authorization ?? "";
    const token = auth.startsWith("Bearer ") ? auth.slice(7) : null;
    this.log.push({ method: req.method, path: url.pathname, auth: token !== null, at: Date.now() });
    const fault = this.faults.find((f) => f.count > 0 && f.method === req.method && f.path === url.pathname);
    if (fault) {
      fault.count--;
      if (fault.stall) return void this.stalled.push(res);
      if (fault.refuse) return void req.socket.destroy();
      if (fault.broken) return void res.writeHead(200, { "content-type": "application/json" }).end('{"friends": [{"user_id": ');
      return this.answer(res, { status: fault.status, body: fault.body ?? { error: "injected failure" } });
    }
    if (url.pathname === "/discord/authorize") return res.writeHead(200, { "content-type": "text/html" }).end("<p>Discord</p>");
    const found = route(req.method, url.pathname);
    if (!found) return this.answer(res, { status: 404, body: { error: "not found" } });
    const ctx = { world: this.world, body, token, user: token ? this.world.userOf(token) : null, params: found.params, base: this.base() };
    this.answer(res, found.handler(ctx));
  }

  answer(res, { status, body }) {
    if (status === 204 || body === undefined) return res.writeHead(status).end();
    res.writeHead(status, { "content-type": "application/json" }).end(JSON.stringify(body));
  }

  upgrade(req, socket) {
    const url = new URL(req.url ?? "/", "http://x");
    const refuse = (status) => socket.end(`HTTP/1.1 ${status}\r\nConnection: close\r\n\r\n`);
    const protocols = String(req.headers["sec-websocket-protocol"] ?? "").split(",").map((p) => p.trim());
    const user = protocols[0] === "quarnelapp.bearer" ? this.world.userOf(protocols[1]) : null;
    this.world.socketLog.push({ at: Date.now(), bearer: protocols[0] === "quarnelapp.bearer", valid: user !== null, refused: this.rejectSockets > 0 || this.down });
    this.world.socketLog.at(-1).opened = !(this.rejectSockets > 0 || this.down) && user !== null;
    if (this.down) return void socket.destroy();
    if (url.pathname !== "/ws" || !req.headers["sec-websocket-key"]) return refuse("404 Not Found");
    if (this.rejectSockets > 0) {
      this.rejectSockets--;
      return refuse(this.rejectStatus);
    }
    if (!user) return refuse("401 Unauthorized");
    socket.write(
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
        `Sec-WebSocket-Accept: ${acceptKey(req.headers["sec-websocket-key"])}\r\nSec-WebSocket-Protocol: quarnelapp.bearer\r\n\r\n`,
    );
    const world = this.world;
    const connection = new WsConnection(socket, {
      onText: (text) => this.socketMessage(user, text),
      onClose: () => {
        const set = world.sockets.get(user.id);
        set?.delete(connection);
        if (set && set.size === 0) {
          world.sockets.delete(user.id);
          const last_seen = new Date().toISOString();
          world.presence.set(user.id, { online: false, last_seen, activity: null });
          world.pushToFriends(user.id, { type: "user_offline", payload: { user_id: user.id, last_seen } });
        }
      },
    });
    const first = !world.sockets.has(user.id);
    if (first) world.sockets.set(user.id, new Set());
    world.sockets.get(user.id).add(connection);
    if (first) {
      world.presence.set(user.id, { ...world.presenceOf(user.id), online: true });
      world.pushToFriends(user.id, { type: "user_online", payload: { user_id: user.id } });
    }
  }

  socketMessage(user, text) {
    let message;
    try {
      message = JSON.parse(text);
    } catch {
      return;
    }
    const payload = message?.payload ?? {};
    this.world.socketLog.push({ at: Date.now(), from: user.id, type: message?.type });
    if (SIGNALLING.includes(message?.type) && typeof payload.to_user_id === "string") {
      this.world.push(payload.to_user_id, { type: message.type, payload: { ...payload, from_user_id: user.id } });
    } else if (ROOM_SIGNALS.includes(message?.type)) {
      const room = this.world.rooms.find((r) => r.id === payload.room_id);
      for (const m of room?.members ?? []) if (m.user_id !== user.id) this.world.push(m.user_id, { type: message.type, payload: { ...payload, user_id: user.id } });
    }
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const at = process.argv.indexOf("--port");
  const fake = new OwnApiFake();
  const port = await fake.listen(at > 0 ? Number(process.argv[at + 1]) : 0);
  process.stdout.write(JSON.stringify({ port }) + "\n");
}
