import { afterEach, describe, expect, it } from "vitest";
import { installPeerConnection } from "../src/bridge/peer/install";
import { MAX_BUFFERED_AMOUNT } from "../src/bridge/peer/channel";
import { installFakeNative, type FakeNative } from "./fake-native";

let native: FakeNative | undefined;
afterEach(() => native?.uninstall());

type PC = RTCPeerConnection;
type Ctor = new (configuration?: RTCConfiguration) => PC;

// The launcher's main window with the peer operations answered as the native side would.
function window(label = "main") {
  native = installFakeNative(label);
  const fake = native;
  let channels = 0;
  fake.answer("plugin:peer|create", () => ({ ok: true, value: { connectionId: 7 } }));
  fake.answer("plugin:peer|create_data_channel", () => ({ ok: true, value: { channelId: ++channels } }));
  fake.answer("plugin:peer|send", () => ({ ok: true, value: 0 }));
  fake.answer("plugin:peer|close", { ok: true, value: null });
  fake.answer("plugin:peer|close_channel", { ok: true, value: null });
  fake.answer("plugin:peer|set_buffered_amount_low_threshold", { ok: true, value: null });
  const host: { RTCPeerConnection?: unknown } = {};
  expect(installPeerConnection(host)).toBe(true);
  const emit = (event: string, payload: Record<string, unknown>) =>
    fake.events.dispatchEvent(new CustomEvent(event, { detail: { connection_id: 7, ...payload } }));
  const settle = () => new Promise((r) => setTimeout(r, 0));
  return { fake, Peer: host.RTCPeerConnection as Ctor, emit, settle };
}

const calls = (op: string) => native!.calls.filter((c) => c.cmd === `plugin:peer|${op}`).map((c) => c.args);

describe("installing the native peer connection", () => {
  it("installs only in the main window of the launcher and only where the webview has none", () => {
    const own = function RTCPeerConnection() {};
    expect(installPeerConnection({ RTCPeerConnection: own })).toBe(false);
    expect(installPeerConnection({})).toBe(false); // outside the launcher window
    native = installFakeNative("game-console");
    expect(installPeerConnection({})).toBe(false);
    native.uninstall();
    native = installFakeNative("main");
    const host: { RTCPeerConnection?: unknown } = {};
    expect(installPeerConnection(host)).toBe(true);
    expect(typeof host.RTCPeerConnection).toBe("function");
  });
});

describe("the native peer connection", () => {
  it("creates with the page's ICE servers and follows the native states with one event per change", async () => {
    const { Peer, emit, settle } = window();
    const pc = new Peer({ iceServers: [{ urls: ["turn:h:3478?transport=udp"], username: "u", credential: "c" }], iceTransportPolicy: "relay" });
    const seen: string[] = [];
    pc.onconnectionstatechange = () => seen.push(`on:${pc.connectionState}`);
    pc.addEventListener("iceconnectionstatechange", () => seen.push(`ice:${pc.iceConnectionState}`));
    await settle();
    expect(calls("create")).toEqual([
      { configuration: { iceServers: [{ urls: ["turn:h:3478?transport=udp"], username: "u", credential: "c" }], iceTransportPolicy: "relay" } },
    ]);
    const states = { connection_state: "connecting", ice_connection_state: "checking", ice_gathering_state: "gathering", signaling_state: "stable" };
    emit("peer-state", states);
    emit("peer-state", states);
    emit("peer-state", { ...states, connection_state: "connected", ice_connection_state: "connected" });
    emit("peer-state", { ...states, connection_id: 8, connection_state: "failed" }); // another connection's
    expect(seen).toEqual(["ice:checking", "on:connecting", "ice:connected", "on:connected"]);
  });

  it("hands local candidates over in the standard form after the local description, and refuses remote ones before a remote description", async () => {
    const { fake, Peer, emit, settle } = window();
    const pc = new Peer();
    const got: unknown[] = [];
    pc.onicecandidate = (e) => got.push(e.candidate ? e.candidate.toJSON() : null);
    await settle();
    fake.answer("plugin:peer|set_local_description", {
      ok: true,
      value: { connection_id: 7, connection_state: "new", ice_connection_state: "new", ice_gathering_state: "gathering", signaling_state: "have-local-offer" },
    });
    const setting = pc.setLocalDescription({ type: "offer", sdp: "v=0\r\n" });
    emit("peer-ice-candidate", { candidate: { candidate: "candidate:1 1 udp 1 127.0.0.1 9 typ host", sdp_mid: "application0", sdp_m_line_index: 0 } });
    emit("peer-ice-candidate", { candidate: null });
    await setting;
    expect(got).toEqual([]); // the caller sends its offer first
    await settle();
    expect(got).toEqual([
      { candidate: "candidate:1 1 udp 1 127.0.0.1 9 typ host", sdpMid: "application0", sdpMLineIndex: 0, usernameFragment: null },
      null,
    ]);
    await expect(pc.addIceCandidate({ candidate: "candidate:x", sdpMLineIndex: 0 })).rejects.toMatchObject({ name: "InvalidStateError" });
    expect(calls("add_ice_candidate")).toEqual([]);
  });

  it("keeps the signalling state the native answer gives and the descriptions it set", async () => {
    const { fake, Peer } = window();
    fake.answer("plugin:peer|create_offer", { ok: true, value: { type: "offer", sdp: "v=0\r\n" } });
    fake.answer("plugin:peer|set_local_description", {
      ok: true,
      value: { connection_id: 7, connection_state: "new", ice_connection_state: "new", ice_gathering_state: "gathering", signaling_state: "have-local-offer" },
    });
    const pc = new Peer();
    const offer = await pc.createOffer();
    await pc.setLocalDescription(offer);
    expect(pc.signalingState).toBe("have-local-offer");
    expect(pc.localDescription).toEqual({ type: "offer", sdp: "v=0\r\n" });
    expect(pc.remoteDescription).toBeNull();
    fake.answer("plugin:peer|set_remote_description", { ok: false, error: "invalid session description: the SDP is empty" });
    await expect(pc.setRemoteDescription({ type: "answer", sdp: "" })).rejects.toBe("invalid session description: the SDP is empty");
    expect(pc.remoteDescription).toBeNull();
  });

  it("sends in Base64, counts what is in flight, and refuses past the bound before the native queue does", async () => {
    const { fake, Peer, emit, settle } = window();
    const pc = new Peer();
    const channel = pc.createDataChannel("qrnl", { ordered: true });
    expect(() => channel.send("early")).toThrow(expect.objectContaining({ name: "InvalidStateError" }));
    await settle();
    emit("peer-channel-open", { channel_id: 1 });
    expect(channel.readyState).toBe("open");

    // Every send is answered only when the test releases them, all with the same amount.
    let release: (answer: { ok: true; value: number }) => void = () => {};
    const hold = new Promise<{ ok: true; value: number }>((r) => (release = r));
    fake.answer("plugin:peer|send", () => hold);

    channel.send(new Uint8Array([0, 1, 254, 255]));
    channel.send("ping:u1");
    expect(channel.bufferedAmount).toBe(4 + 7);
    const chunk = new Uint8Array(256 * 1024);
    while (channel.bufferedAmount < MAX_BUFFERED_AMOUNT) channel.send(chunk);
    expect(() => channel.send(chunk)).toThrow(expect.objectContaining({ name: "OperationError" }));
    let lows = 0;
    channel.bufferedAmountLowThreshold = 4096;
    channel.onbufferedamountlow = () => lows++;
    release({ ok: true, value: 1024 });
    await settle();
    expect(channel.bufferedAmount).toBe(1024);
    // The native queue had drained before the answers came: the page hears of it all the same.
    expect(lows).toBe(1);
    const sent = calls("send");
    expect(sent[0]).toEqual({ connectionId: 7, channelId: 1, dataB64: "AAH+/w==" });
    expect(sent[1]).toEqual({ connectionId: 7, channelId: 1, text: "ping:u1" });
  });

  it("ends a channel visibly when a message could not be queued", async () => {
    const { fake, Peer, emit, settle } = window();
    const pc = new Peer();
    const channel = pc.createDataChannel("qrnl");
    await settle();
    emit("peer-channel-open", { channel_id: 1 });
    fake.answer("plugin:peer|send", { ok: false, error: "the data channel is not open" });
    const seen: string[] = [];
    channel.onerror = () => seen.push("error");
    channel.onclose = () => seen.push("close");
    channel.send("x");
    await settle();
    expect(calls("close_channel")).toEqual([{ connectionId: 7, channelId: 1 }]);
    emit("peer-channel-close", { channel_id: 1 });
    expect(seen).toEqual(["error", "close"]);
    expect(channel.readyState).toBe("closed");
  });

  it("announces a remote channel, opens it, and delivers text and binary messages", async () => {
    const { Peer, emit, settle } = window();
    const pc = new Peer();
    await settle();
    const got: unknown[] = [];
    pc.ondatachannel = (e) => {
      const ch = e.channel;
      got.push(`${ch.label}:${ch.readyState}`);
      ch.onopen = () => got.push("open");
      ch.onmessage = (m) => got.push(typeof m.data === "string" ? m.data : [...new Uint8Array(m.data as ArrayBuffer)]);
      ch.onbufferedamountlow = () => got.push(`low:${ch.bufferedAmount}`);
    };
    emit("peer-data-channel", { channel_id: 3, label: "qrnl", ordered: true });
    emit("peer-channel-open", { channel_id: 3 });
    emit("peer-channel-message", { channel_id: 3, text: "tunnel:open" });
    emit("peer-channel-message", { channel_id: 3, data_b64: "AAH+/w==" });
    emit("peer-channel-buffered-amount-low", { channel_id: 3, buffered_amount: 0 });
    expect(got).toEqual(["qrnl:connecting", "open", "tunnel:open", [0, 1, 254, 255]]);
  });

  it("closes natively once, delivers nothing afterwards, and refuses unordered channels", async () => {
    const { Peer, emit, settle } = window();
    const pc = new Peer();
    expect(() => pc.createDataChannel("x", { ordered: false })).toThrow(expect.objectContaining({ name: "NotSupportedError" }));
    const channel = pc.createDataChannel("qrnl");
    await settle();
    const seen: string[] = [];
    pc.onconnectionstatechange = () => seen.push("state");
    channel.onclose = () => seen.push("channel closed");
    pc.close();
    pc.close();
    await settle();
    emit("peer-state", { connection_state: "failed" });
    expect(seen).toEqual(["channel closed"]);
    expect(pc.connectionState).toBe("closed");
    expect(calls("close")).toEqual([{ connectionId: 7 }]);
    await expect(pc.createOffer()).rejects.toMatchObject({ name: "InvalidStateError" });
  });

  it("fails the connection when the native side cannot make one", async () => {
    const { fake, Peer, settle } = window();
    fake.answer("plugin:peer|create", { ok: false, error: "peer connections: cannot load quarnel-webrtc.so" });
    const pc = new Peer();
    const seen: string[] = [];
    pc.onconnectionstatechange = () => seen.push(pc.connectionState);
    await settle();
    expect(seen).toEqual(["failed"]);
    await expect(pc.createOffer()).rejects.toBe("peer connections: cannot load quarnel-webrtc.so");
  });
});
