import { describe, expect, it } from "vitest";
import { ACK_STEP_BYTES, BridgePump, bridgeSessionId, QUEUE_LIMIT_BYTES, WRITE_BATCH_BYTES } from "../src/api/p2p/bridge-pump";
import { expandTurnUrls, IceConfigSource, PUBLIC_STUN_SERVERS } from "../src/api/p2p/ice-config";
import { aggregateOf, expectedPeers, LinkManager } from "../src/api/p2p/link-manager";
import type { SocketStatus } from "../src/api/socket";
import { normalizeRoom, type Room } from "../src/api/room-records";
import { base64ToBuffer, bytesToBase64 } from "../src/bridge/peer/transport";
import { translate } from "../src/i18n";
import { linkStatusText } from "../src/state/rooms/room-texts";
import { deferred } from "./fake-deps";
import { fakePeers, FakeSignals, type FakePc } from "./fake-peer";
import { flush, onlineFixture, token } from "./online-fixture";

const en = (key: string, values?: Record<string, unknown>) => translate("en", key, values);

const room = (owner: string, members: [string, boolean?][], id = "room-1"): Room =>
  normalizeRoom({
    id,
    owner_user_id: owner,
    max_players: 8,
    members: members.map(([user_id, online], i) => ({ user_id, nickname: user_id.toUpperCase(), role: i === 0 ? "owner" : "member", ...(online === undefined ? {} : { online }) })),
  })!;

describe("ICE configuration", () => {
  it.each([
    [["turn:t.example:3478"], ["turn:t.example:3478", "turn:t.example:3478?transport=udp", "turn:t.example:3478?transport=tcp"]],
    [["turns:t.example:5349?x=1"], ["turns:t.example:5349?x=1", "turns:t.example:5349?x=1&transport=udp", "turns:t.example:5349?x=1&transport=tcp"]],
    [["turn:t.example?Transport=TCP"], ["turn:t.example?Transport=TCP"]],
    [["stun:s.example", "turn:a", "turn:a?transport=udp"], ["stun:s.example", "turn:a", "turn:a?transport=udp", "turn:a?transport=tcp"]],
  ])("expands %j", (urls, expanded) => expect(expandTurnUrls(urls)).toEqual(expanded));

  function source(routes: Record<string, { status?: number; body?: unknown }>) {
    const f = onlineFixture({ stored: { access: token("me"), refresh: "r" } });
    for (const [path, answer] of Object.entries(routes)) f.api.on("GET", path, () => answer);
    const logs: string[] = [];
    const ice = new IceConfigSource(f.client, { now: () => f.clock.now(), log: (m, d) => void logs.push(`${m} ${JSON.stringify(d ?? "")}`) });
    return { f, ice, logs };
  }

  it("falls back to the public STUN servers and caches nothing when both paths fail", async () => {
    const { f, ice } = source({ "/network/turn": { status: 500 }, "/rtc/ice-servers": { status: 503 } });
    const config = await ice.fetch();
    expect(config).toEqual({ servers: PUBLIC_STUN_SERVERS.map((urls) => ({ urls })), turnReady: false });
    expect(PUBLIC_STUN_SERVERS).toHaveLength(2);
    await ice.fetch();
    expect(f.api.count("GET", "/network/turn")).toBe(2);
  });

  it("skips the second path's relays once TURN is ready, keeps its STUN, and caches for a minute", async () => {
    const { f, ice, logs } = source({
      "/network/turn": { body: { urls: ["turn:relay.test:3478"], username: "u", password: "secret-pw" } },
      "/rtc/ice-servers": { body: { ice_servers: [{ urls: "turn:other.test", username: "x", credential: "y" }, { urls: ["stun:own.test"] }] } },
    });
    const config = await ice.fetch();
    expect(config.turnReady).toBe(true);
    expect(config.servers).toEqual([
      { urls: ["turn:relay.test:3478", "turn:relay.test:3478?transport=udp", "turn:relay.test:3478?transport=tcp"], username: "u", credential: "secret-pw" },
      { urls: ["stun:own.test"] },
    ]);
    expect(logs.join("\n")).not.toContain("secret-pw");
    f.clock.advance(59_000);
    expect(await ice.fetch()).toBe(config);
    f.clock.advance(1_000);
    await ice.fetch();
    expect(f.api.count("GET", "/network/turn")).toBe(2);
  });

  it("puts a public STUN server in front of relays alone; a relay without credential is not ready", async () => {
    const { ice } = source({ "/network/turn": { body: { urls: [] } }, "/rtc/ice-servers": { body: { ice_servers: [{ urls: "turn:bare.test" }] } } });
    const config = await ice.fetch();
    expect(config).toEqual({ servers: [{ urls: PUBLIC_STUN_SERVERS[0] }, { urls: "turn:bare.test" }], turnReady: false });
  });
});

describe("expected peers and the status text", () => {
  it.each([
    ["the owner expects every online member, sorted", "o", [["o"], ["b"], ["a", true], ["c", false]], ["a", "b"], ["c"]],
    ["a member expects the owner when listed online", "a", [["o", true], ["a"]], ["o"], []],
    ["a member expects an owner who is not listed", "a", [["a"]], ["o"], []],
    ["a member expects no owner listed offline", "a", [["o", false], ["a"]], [], ["o"]],
  ] as const)("%s", (_, me, members, expected, offline) => {
    expect(expectedPeers(room("o", members as unknown as [string, boolean?][]), me)).toEqual({ expected, offline });
  });

  const state = (peerUserId: string, status: string, channelOpen = false, connectionType: string | null = null) => ({ peerUserId, status, channelOpen, connectionType }) as never;
  it("aggregates the peers' states", () => {
    expect(aggregateOf([], {}).status).toBe("idle");
    expect(aggregateOf(["a"], {})).toMatchObject({ status: "preparing", peerUserId: "a" });
    expect(aggregateOf(["a", "b"], { a: state("a", "connected", true, "relay"), b: state("b", "connected", true, "direct") })).toMatchObject({ status: "connected", peerUserId: "b", connectionType: "direct" });
    expect(aggregateOf(["a", "b"], { a: state("a", "failed"), b: state("b", "connecting") }).status).toBe("connecting");
    expect(aggregateOf(["a", "b"], { a: state("a", "failed"), b: state("b", "closed") }).status).toBe("failed");
  });

  it.each([
    ["one member", room("o", [["o"]]), { expected: [], connected: [], offline: [], status: "idle" }, "waiting for player"],
    ["the peer is offline", room("o", [["o"], ["a", false]]), { expected: [], connected: [], offline: ["a"], status: "idle" }, "peer not in launcher"],
    ["ready with counts and type", room("o", [["o"], ["a"], ["b"]]), { expected: ["a", "b"], connected: ["a"], offline: [], status: "connected", type: "direct" }, "ready (1/2) · direct"],
    ["reconnecting with counts", room("o", [["o"], ["a"], ["b"]]), { expected: ["a", "b"], connected: ["a"], offline: [], status: "failed" }, "reconnecting… (1/2)"],
    ["connecting to one", room("o", [["o"], ["a"]]), { expected: ["a"], connected: [], offline: [], status: "connecting" }, "connecting…"],
  ] as const)("%s", (_, r, v, text) => {
    const view = { aggregate: { status: v.status, connectionType: "type" in v ? v.type : null, peerUserId: "", channelOpen: v.status === "connected" }, states: {}, expected: [...v.expected], connected: [...v.connected], offline: [...v.offline] };
    expect(linkStatusText(r, view as never, en)).toBe(text);
  });
});

function manager(options: { me: string; turn?: boolean } = { me: "o" }) {
  const f = onlineFixture({ stored: { access: token(options.me), refresh: "r" } });
  f.api.on("GET", "/network/turn", () => (options.turn ? { body: { urls: ["turn:relay.test"], username: "u", password: "p" } } : { status: 404 }));
  f.api.on("GET", "/rtc/ice-servers", () => ({ status: 404 }));
  const signals = new FakeSignals();
  const peers = fakePeers();
  let status: SocketStatus = "connected";
  const ice = new IceConfigSource(f.client, { now: () => f.clock.now(), log: () => {} });
  const events: string[] = [];
  const m = new LinkManager(
    { socket: signals, listen: signals.listen, clock: f.clock, log: () => {}, ice, create: peers.create, socketStatus: () => status },
    {
      tunnelOpen: (id) => void events.push(`tunnel-open ${id}`),
      reset: () => void events.push("reset"),
      peerGone: (id) => void events.push(`gone ${id}`),
      channelOpen: (id) => void events.push(`open ${id}`),
    },
  );
  return { f, m, signals, peers, events, setStatus: (s: SocketStatus) => ((status = s), m.socketChanged()) };
}

describe("the link manager", () => {
  it("connects a host to a guest over the socket and reports the link direct", async () => {
    const host = manager({ me: "o" });
    host.m.update(room("o", [["o"], ["a"]]), "o");
    await flush();
    const pc: FakePc = host.peers.created[0];
    expect(pc.config.iceTransportPolicy).toBe("all");
    expect(host.signals.of("peer_ready")).toHaveLength(1);
    host.signals.push("ice_candidate", { room_id: "room-1", from_user_id: "a", to_user_id: "o", candidate: { candidate: "early", sdp_mid: "0", sdp_m_line_index: 0 } });
    host.signals.push("peer_ready", { room_id: "room-1", user_id: "a" });
    await flush();
    expect(host.signals.of("offer")[0].payload).toEqual({ to_user_id: "a", room_id: "room-1", sdp: "offer-sdp" });
    // Someone else's answer, or one for another room, is not taken.
    host.signals.push("answer", { room_id: "room-1", from_user_id: "x", to_user_id: "o", sdp: "wrong" });
    host.signals.push("answer", { room_id: "room-2", from_user_id: "a", to_user_id: "o", sdp: "wrong" });
    host.signals.push("answer", { room_id: "room-1", from_user_id: "a", to_user_id: "o", sdp: "answer-sdp" });
    await flush();
    expect(pc.remoteDescription).toEqual({ type: "answer", sdp: "answer-sdp" });
    expect(pc.candidates.map((c) => c.candidate)).toEqual(["early"]);
    pc.state("connected");
    pc.channel!.open();
    await flush();
    expect(pc.channel!.sent[0]).toBe("ping:o");
    expect(host.m.get().aggregate).toMatchObject({ status: "connected", connectionType: "direct", channelOpen: true, peerUserId: "a" });
    expect(host.signals.of("connection_established")[0].payload).toEqual({ room_id: "room-1", connection_type: "direct" });
    expect(host.events).toEqual(["open a"]);
    const sentReady = host.signals.of("peer_ready").length;
    host.f.clock.advance(10_000);
    expect(host.signals.of("peer_ready")).toHaveLength(sentReady);
  });

  it("answers an offer that came before the guest's connection existed", async () => {
    const guest = manager({ me: "a" });
    guest.m.update(room("o", [["o"], ["a"]]), "a");
    guest.signals.push("offer", { room_id: "room-1", from_user_id: "o", to_user_id: "a", sdp: "offer-sdp" });
    await flush();
    const pc = guest.peers.created[0];
    expect(pc.remoteDescription?.sdp).toBe("offer-sdp");
    expect(guest.signals.of("answer")[0].payload).toEqual({ to_user_id: "o", room_id: "room-1", sdp: "answer-sdp" });
    guest.signals.push("peer_ready", { room_id: "room-1", user_id: "o" });
    expect(guest.signals.of("peer_ready")).toHaveLength(2);
  });

  it("retries a peer stuck connecting after 12 s, in relay mode after 20 s, and gives up after 12 failures", async () => {
    const host = manager({ me: "o", turn: true });
    host.m.update(room("o", [["o"], ["a"]]), "o");
    await flush();
    expect(host.peers.created).toHaveLength(1);
    host.f.clock.advance(11_999);
    expect(host.peers.created).toHaveLength(1);
    host.f.clock.advance(1);
    // Failed once: the back-off (3 s) before the next link, which is relayed now.
    expect(host.m.get().states.a.status).toBe("failed");
    host.f.clock.advance(3_000);
    await flush();
    expect(host.peers.created).toHaveLength(2);
    expect(host.peers.created[1].config.iceTransportPolicy).toBe("relay");
    expect(host.peers.created[1].config.iceCandidatePoolSize).toBe(2);
    host.f.clock.advance(19_999);
    expect(host.peers.created).toHaveLength(2);
    host.f.clock.advance(1);
    for (let i = 0; i < 40; i++) {
      host.f.clock.advance(20_000);
      await flush();
    }
    expect(host.peers.created).toHaveLength(12);
    expect(host.signals.of("connection_failed").map((m) => m.payload)).toEqual([{ room_id: "room-1", reason: "peer_unreachable" }]);
  });

  it("retries a failed link after its back-off and starts from nothing on reconnect-all", async () => {
    const host = manager({ me: "o" });
    host.m.update(room("o", [["o"], ["a"]]), "o");
    await flush();
    host.peers.created[0].state("failed");
    await flush();
    expect(host.m.get().states.a.status).toBe("failed");
    host.f.clock.advance(2_999);
    expect(host.peers.created).toHaveLength(1);
    host.f.clock.advance(1);
    await flush();
    expect(host.peers.created).toHaveLength(2);
    expect(host.peers.created[0].connectionState).toBe("closed");
    host.m.reconnectAll();
    await flush();
    expect(host.events).toEqual(["reset"]);
    expect(host.peers.created).toHaveLength(3);
  });

  it("makes no links while the socket is down, and a leaving peer's link goes alone", async () => {
    const host = manager({ me: "o" });
    host.setStatus("disconnected");
    host.m.update(room("o", [["o"], ["a"], ["b"]]), "o");
    await flush();
    expect(host.peers.created).toHaveLength(0);
    host.setStatus("connected");
    await flush();
    expect(host.peers.created).toHaveLength(2);
    host.m.update(room("o", [["o"], ["b"]]), "o");
    expect(host.events).toEqual(["gone a"]);
    expect(host.peers.created[0].connectionState).toBe("closed");
    expect(host.peers.created[1].connectionState).not.toBe("closed");
    host.m.update(room("o", [["o"], ["b"]], "room-2"), "o");
    expect(host.events).toEqual(["gone a", "reset"]);
  });

  it("takes a disposed link's queued signalling back and never queues peer_ready", async () => {
    const host = manager({ me: "o" });
    host.m.update(room("o", [["o"], ["a"]]), "o");
    await flush();
    host.signals.open = false;
    for (let i = 0; i < 70; i++) host.peers.created[0].localCandidate(`c${i}`);
    host.signals.push("peer_ready", { room_id: "room-1", user_id: "a" });
    await flush();
    host.f.clock.advance(2_500 * 4);
    expect(host.signals.queue.some((m) => m.type === "peer_ready")).toBe(false);
    expect(host.signals.queue).toHaveLength(64);
    host.m.update(null, "o");
    expect(host.signals.queue).toEqual([]);
  });
});

describe("the bridge pump", () => {
  class FakeConnection {
    open = true;
    room = true;
    sent: Uint8Array[] = [];
    binary = new Set<(b: Uint8Array) => void>();
    closeHandlers = new Set<() => void>();
    streamEnds = new Set<() => void>();
    isChannelOpen = () => this.open;
    bufferedAmount = () => 0;
    canSendBinary = () => this.open && this.room;
    sendBinary = (b: Uint8Array) => (this.canSendBinary() ? (this.sent.push(b), this.order.push([...b]), true) : false);
    onBinary = (h: (b: Uint8Array) => void) => (this.binary.add(h), () => void this.binary.delete(h));
    onChannelClose = (h: () => void) => (this.closeHandlers.add(h), () => void this.closeHandlers.delete(h));
    onStreamEnd = (h: () => void) => (this.streamEnds.add(h), () => void this.streamEnds.delete(h));
    // What went over the channel, the end of the stream as "end".
    order: (number[] | "end")[] = [];
    signalStreamEnd = () => (this.canSendBinary() ? (this.order.push("end"), true) : false);
    close() {
      this.open = false;
      for (const h of [...this.closeHandlers]) h();
    }
  }

  async function pump(writeFails = 0, write: () => unknown = () => null) {
    let failures = writeFails;
    const f = onlineFixture({
      handlers: {
        lan_bridge_write: () => {
          if (failures-- > 0) throw "lan bridge is not accepting data";
          return write();
        },
        lan_bridge_ack: () => null,
      },
    });
    const connection = new FakeConnection();
    const broken: string[] = [];
    const statuses: string[] = [];
    const p = await BridgePump.attach("peer-a", connection, { call: f.deps.call, events: f.deps.events, timers: f.clock, log: () => {} }, { status: (s) => void statuses.push(s.state), broken: (r) => void broken.push(r) });
    const bridge = (bytes: number[]) => f.emit("lan-bridge-data", { session_id: "peer-a", data_b64: bytesToBase64(new Uint8Array(bytes)) });
    return { f, connection, p, broken, statuses, bridge, writes: () => f.named("lan_bridge_write").map((a) => a.dataB64) };
  }

  it("names sessions by the trimmed peer id", () => expect([" u1 ", "", "  "].map(bridgeSessionId)).toEqual(["u1", "default", "default"]));

  it("hands the stream to a native channel that takes it, and takes it back on detach", async () => {
    const f = onlineFixture({ handlers: { lan_bridge_write: () => null, lan_bridge_ack: () => null } });
    const deps = { call: f.deps.call, events: f.deps.events, timers: f.clock, log: () => {} };
    const hooks = { status: () => {}, broken: () => {} };
    const piped: string[] = [];
    let unpiped = 0;
    const native = Object.assign(new FakeConnection(), { pipeToBridge: async (id: string) => (piped.push(id), true), unpipeBridge: () => void unpiped++ });
    const p = await BridgePump.attach("peer-a", native, deps, hooks);
    expect([piped, p.stats.piped]).toEqual([["peer-a"], true]);
    p.detach();
    p.detach();
    expect([unpiped, p.stats.piped]).toEqual([1, false]);

    // A channel that refuses leaves the stream to the pump.
    const refusing = Object.assign(new FakeConnection(), { pipeToBridge: () => Promise.reject(new Error("no")), unpipeBridge: () => void unpiped++ });
    const q = await BridgePump.attach("peer-b", refusing, deps, hooks);
    f.emit("lan-bridge-data", { session_id: "peer-b", data_b64: bytesToBase64(new Uint8Array([7])) });
    await flush();
    expect([q.stats.piped, refusing.sent.map((b) => [...b])]).toEqual([false, [[7]]]);
    q.detach();
    expect(unpiped).toBe(1);
  });

  it("carries chunks in order both ways and filters by session", async () => {
    const t = await pump();
    t.connection.room = false;
    t.bridge([1]);
    t.bridge([2, 3]);
    t.f.emit("lan-bridge-data", { session_id: "other", data_b64: bytesToBase64(new Uint8Array([9])) });
    t.f.emit("lan-bridge-status", { session_id: "peer-a", state: "connected" });
    t.f.clock.advance(80);
    expect(t.connection.sent).toEqual([]);
    t.connection.room = true;
    t.f.clock.advance(8);
    await flush();
    expect(t.connection.sent.map((b) => [...b])).toEqual([[1], [2, 3]]);
    for (const h of t.connection.binary) h(new Uint8Array([7]));
    for (const h of t.connection.binary) h(new Uint8Array([8]));
    await flush();
    expect(t.writes()).toEqual([bytesToBase64(new Uint8Array([7])), bytesToBase64(new Uint8Array([8]))]);
    expect(t.statuses).toEqual(["connected"]);
  });

  it("passes the end of a game's connection on in order with the bytes, each way, never back, and ahead of what follows", async () => {
    const t = await pump(0, () => null);
    t.f.handlers.lan_bridge_end_stream = () => null;
    // The game's last bytes wait for room in the channel; its end goes after them.
    t.connection.room = false;
    t.bridge([1]);
    t.bridge([2, 3]);
    t.f.emit("lan-bridge-status", { session_id: "peer-a", state: "closed", detail: "tcp eof" });
    // The next connection's "tunnel:open" waits for that end.
    let flushed = false;
    void t.p.flushed().then(() => (flushed = true));
    t.f.clock.advance(80);
    await flush();
    expect([t.connection.order, flushed]).toEqual([[], false]);
    t.connection.room = true;
    t.f.clock.advance(8);
    await flush();
    expect([t.connection.order, flushed]).toEqual([[[1], [2, 3], "end"], true]);
    // The peer's game ended: the bridge ends the session's connection after the bytes before it.
    const peer = (bytes: number[]) => t.connection.binary.forEach((h) => h(new Uint8Array(bytes)));
    peer([7]);
    t.connection.streamEnds.forEach((h) => h());
    peer([8]);
    await flush();
    const toBridge = t.f.calls.filter((c) => c.cmd === "lan_bridge_write" || c.cmd === "lan_bridge_end_stream").map((c) => (c.cmd === "lan_bridge_write" ? [...new Uint8Array(base64ToBuffer(c.args.dataB64 as string))] : c.cmd));
    expect(toBridge).toEqual([[7], "lan_bridge_end_stream", [8]]);
    // A connection the peer ended is not told back to it.
    t.f.emit("lan-bridge-status", { session_id: "peer-a", state: "ended", detail: "by the peer" });
    await flush();
    expect(t.connection.order).toEqual([[1], [2, 3], "end"]);
    expect(t.statuses).toEqual(["closed", "ended"]);

    // Piped, the native side has handed every byte over before it tells of the end, and ends
    // its own connection when the peer's end comes.
    const native = Object.assign(new FakeConnection(), { pipeToBridge: async () => true, unpipeBridge: () => {} });
    const deps = { call: t.f.deps.call, events: t.f.deps.events, timers: t.f.clock, log: () => {} };
    await BridgePump.attach("peer-b", native, deps, { status: () => {}, broken: () => {} });
    t.f.emit("lan-bridge-status", { session_id: "peer-b", state: "error", detail: "Connection reset by peer" });
    native.streamEnds.forEach((h) => h());
    await flush();
    expect(native.order).toEqual(["end"]);
    expect(t.f.named("lan_bridge_end_stream")).toEqual([{ sessionId: "peer-a" }]);
  });

  const joined = (parts: Uint8Array[]) => {
    const out = new Uint8Array(parts.reduce((sum, p) => sum + p.length, 0));
    parts.reduce((at, p) => (out.set(p, at), at + p.length), 0);
    return out;
  };

  it("acknowledges to the bridge what went into the channel, in steps, and only that", async () => {
    const t = await pump();
    const chunk = Array.from({ length: 16_384 }, (_, i) => i & 0xff);
    const acknowledged = () => t.f.named("lan_bridge_ack").reduce((sum, a) => sum + (a.bytes as number), 0);
    t.connection.room = false;
    for (let i = 0; i < 40; i++) t.bridge(chunk);
    t.f.clock.advance(80);
    expect(t.f.named("lan_bridge_ack")).toEqual([]);
    t.connection.room = true;
    t.f.clock.advance(8);
    await flush();
    expect(t.connection.sent).toHaveLength(40);
    expect(t.f.named("lan_bridge_ack").every((a) => a.sessionId === "peer-a" && (a.bytes as number) >= ACK_STEP_BYTES)).toBe(true);
    expect(acknowledged()).toBe(Math.floor((40 * 16_384) / ACK_STEP_BYTES) * ACK_STEP_BYTES);
  });

  it("writes the peer's messages that came during a write together, in order and whole", async () => {
    const answers: ReturnType<typeof deferred<null>>[] = [];
    const t = await pump(0, () => {
      const answer = deferred<null>();
      answers.push(answer);
      return answer.promise;
    });
    const message = (n: number, size: number) => new Uint8Array(size).fill(n);
    const peer = (bytes: Uint8Array) => t.connection.binary.forEach((h) => h(bytes));
    peer(message(1, 10));
    await flush();
    expect(t.writes()).toHaveLength(1);
    // While the first write is on its way: more than one batch's worth of messages.
    const sizes = [100_000, 100_000, 50_000, 30_000, 5];
    sizes.forEach((size, i) => peer(message(i + 2, size)));
    answers[0].resolve(null);
    await flush();
    expect(t.writes()).toHaveLength(2);
    answers[1].resolve(null);
    await flush();
    expect(t.writes()).toHaveLength(3);
    answers[2].resolve(null);
    await flush();
    const written = t.writes().map((w) => base64ToBuffer(w as string).byteLength);
    expect(written).toEqual([10, 250_000, 30_005]);
    expect(written.every((size) => size <= WRITE_BATCH_BYTES)).toBe(true);
    const all = joined(t.writes().map((w) => new Uint8Array(base64ToBuffer(w as string))));
    const expected = joined([message(1, 10), ...sizes.map((size, i) => message(i + 2, size))]);
    expect(all.length).toBe(expected.length);
    expect(all.every((b, i) => b === expected[i])).toBe(true);
  });

  it("retries a refused write and stops the stream after 40 refusals instead of skipping the chunk", async () => {
    const t = await pump(40);
    for (const h of t.connection.binary) h(new Uint8Array([1]));
    for (const h of t.connection.binary) h(new Uint8Array([2]));
    for (let i = 0; i < 60; i++) {
      await flush(2);
      t.f.clock.advance(500);
    }
    expect(t.writes()).toHaveLength(40);
    expect(t.writes().every((w) => w === bytesToBase64(new Uint8Array([1])))).toBe(true);
    expect(t.broken).toEqual(["the bridge refused a chunk"]);
    const recovered = await pump(39);
    for (const h of recovered.connection.binary) h(new Uint8Array([1]));
    for (let i = 0; i < 60; i++) {
      await flush(2);
      recovered.f.clock.advance(500);
    }
    expect(recovered.writes()).toHaveLength(40);
    expect(recovered.broken).toEqual([]);
  });

  it("stops when more than its bound waits for the channel, or when the channel closes", async () => {
    const t = await pump();
    t.connection.room = false;
    const chunk = Array.from({ length: 16_384 }, (_, i) => i & 0xff);
    for (let i = 0; i < QUEUE_LIMIT_BYTES / 16_384; i++) t.bridge(chunk);
    expect(t.broken).toEqual([]);
    t.bridge([1]);
    expect(t.broken).toHaveLength(1);
    const closed = await pump();
    closed.connection.room = false;
    closed.bridge([1]);
    closed.connection.close();
    closed.f.clock.advance(100);
    expect(closed.broken).toEqual(["the data channel closed"]);
    expect(closed.connection.binary.size).toBe(0);
  });
});
