// Signalling between two ends through the fake API server, as two launchers signal in a room:
// each end is a user of the fake with a socket of its own (bearer token in the subprotocol), and
// sends offers, answers and candidates as the link layer words them; the fake forwards each to
// the user it names, who takes only what comes from the other end for this room.
import { JSDOM } from "jsdom";
import { BEARER_PROTOCOL } from "../../src/api/socket";
import type { OwnApi } from "../browser/own-api";

// One signalling message between the two ends.
export type Signal =
  | { kind: "offer" | "answer"; sdp: string }
  | { kind: "candidate"; candidate: { candidate: string; sdpMid: string | null; sdpMLineIndex: number | null } };

export interface SignalSocket {
  readonly userId: string;
  send(message: Signal): void;
  onReceive(handler: (message: Signal) => void): void;
  close(): void;
}

type Wire = { type?: string; payload?: Record<string, unknown> };

// Node has no WebSocket of its own here; jsdom's is a standard one.
const { WebSocket } = new JSDOM("", { url: "http://127.0.0.1/" }).window;

function toWire(message: Signal, roomId: string, to: string): Wire {
  if (message.kind !== "candidate") return { type: message.kind, payload: { to_user_id: to, room_id: roomId, sdp: message.sdp } };
  const { candidate, sdpMid, sdpMLineIndex } = message.candidate;
  return { type: "ice_candidate", payload: { to_user_id: to, room_id: roomId, candidate: { candidate, sdp_mid: sdpMid, sdp_m_line_index: sdpMLineIndex } } };
}

function fromWire(wire: Wire): Signal | null {
  const p = wire.payload ?? {};
  if ((wire.type === "offer" || wire.type === "answer") && typeof p.sdp === "string") return { kind: wire.type, sdp: p.sdp };
  const c = p.candidate as Record<string, unknown> | undefined;
  if (wire.type !== "ice_candidate" || typeof c?.candidate !== "string") return null;
  return {
    kind: "candidate",
    candidate: { candidate: c.candidate, sdpMid: typeof c.sdp_mid === "string" ? c.sdp_mid : null, sdpMLineIndex: typeof c.sdp_m_line_index === "number" ? c.sdp_m_line_index : null },
  };
}

async function open(api: OwnApi, nickname: string, userId: string, peerId: string, roomId: string): Promise<SignalSocket> {
  const { access_token } = await api.control<{ access_token: string }>("/login", { nickname });
  const socket = new WebSocket(`${api.base.replace(/^http/, "ws")}/ws`, [BEARER_PROTOCOL, access_token]);
  await new Promise<void>((resolve, reject) => {
    socket.onopen = () => resolve();
    socket.onerror = () => reject(new Error(`the fake's socket refused ${nickname}`));
  });
  const handlers: ((message: Signal) => void)[] = [];
  socket.onmessage = (event: MessageEvent) => {
    const wire = JSON.parse(String(event.data)) as Wire;
    const p = wire.payload ?? {};
    if (p.room_id !== roomId || p.from_user_id !== peerId || p.to_user_id !== userId) return;
    const message = fromWire(wire);
    if (message) for (const handler of handlers) handler(message);
  };
  return {
    userId,
    send: (message) => socket.send(JSON.stringify(toWire(message, roomId, peerId))),
    onReceive: (handler) => void handlers.push(handler),
    close: () => socket.close(),
  };
}

// Two users of the fake, friends in one room, each with an open socket.
export async function signallingPair(api: OwnApi, tag: string): Promise<[SignalSocket, SignalSocket]> {
  const [a, b] = [`Ours${tag}`, `Theirs${tag}`];
  const roomId = `room-${tag}`;
  const { users } = await api.control<{ users: Record<string, string> }>("/seed", {
    users: [{ nickname: a }, { nickname: b }],
    friends: [[a, b]],
    rooms: [{ id: roomId, owner: a, members: [b] }],
  });
  return Promise.all([open(api, a, users[a], users[b], roomId), open(api, b, users[b], users[a], roomId)]);
}
