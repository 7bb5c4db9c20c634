// The page's RTCPeerConnection over the window's native one, for a webview without WebRTC: the
// members the link layer uses, with the standard names, states and events, data channels only.
import { NativeDataChannel } from "./channel";
import { base64ToBuffer, PEER_EVENTS, type PeerEventName, type PeerTransport } from "./transport";

interface NativeStates {
  connection_state: RTCPeerConnectionState;
  ice_connection_state: RTCIceConnectionState;
  ice_gathering_state: RTCIceGatheringState;
  signaling_state: RTCSignalingState;
}

interface NativeCandidate {
  candidate: string;
  sdp_mid: string | null;
  sdp_m_line_index: number | null;
}

interface SelectedPair {
  local_candidate_type: string;
  remote_candidate_type: string;
  protocol: string;
}

type Payload = { connection_id: number; channel_id?: number } & Record<string, unknown>;
type Handler<E extends Event = Event> = ((event: E) => void) | null;

// One subscription per native event for all connections of the page, routed by connection id.
const routes = new WeakMap<PeerTransport, Map<number, NativePeerConnection>>();
function subscribe(transport: PeerTransport): Map<number, NativePeerConnection> {
  let table = routes.get(transport);
  if (table) return table;
  const connections = new Map<number, NativePeerConnection>();
  routes.set(transport, connections);
  for (const name of PEER_EVENTS) {
    void transport.listen(name, (payload) => {
      const p = payload as Payload;
      connections.get(p?.connection_id)?.nativeEvent(name, p);
    });
  }
  return (table = connections);
}

function candidateObject(c: NativeCandidate): RTCIceCandidateInit & { toJSON(): RTCIceCandidateInit } {
  const init = { candidate: c.candidate, sdpMid: c.sdp_mid, sdpMLineIndex: c.sdp_m_line_index, usernameFragment: null };
  return { ...init, toJSON: () => ({ ...init }) };
}

export class NativePeerConnection extends EventTarget {
  onicecandidate: Handler<Event & { candidate: unknown }> = null;
  onconnectionstatechange: Handler = null;
  oniceconnectionstatechange: Handler = null;
  onicegatheringstatechange: Handler = null;
  onsignalingstatechange: Handler = null;
  ondatachannel: Handler<Event & { channel: NativeDataChannel }> = null;

  connectionState: RTCPeerConnectionState = "new";
  iceConnectionState: RTCIceConnectionState = "new";
  iceGatheringState: RTCIceGatheringState = "new";
  signalingState: RTCSignalingState = "stable";
  localDescription: RTCSessionDescriptionInit | null = null;
  remoteDescription: RTCSessionDescriptionInit | null = null;

  readonly #transport: PeerTransport;
  readonly #id: Promise<number>;
  readonly #channels = new Map<number, NativeDataChannel>();
  #closed = false;
  // Candidates wait until the local description that made them is set, as a browser orders it.
  #heldCandidates: Event[] | null = [];

  constructor(configuration: RTCConfiguration = {}, transport: PeerTransport) {
    super();
    this.#transport = transport;
    const connections = subscribe(transport);
    const servers = (configuration.iceServers ?? []).map((s) => ({
      urls: s.urls,
      ...(s.username !== undefined ? { username: s.username } : {}),
      ...(s.credential !== undefined ? { credential: s.credential } : {}),
    }));
    this.#id = transport
      .call<{ connectionId: number }>("create", {
        configuration: { iceServers: servers, iceTransportPolicy: configuration.iceTransportPolicy ?? "all" },
      })
      .then(({ connectionId }) => {
        if (this.#closed) {
          void transport.call("close", { connectionId }).catch(() => {});
        } else {
          connections.set(connectionId, this);
        }
        return connectionId;
      });
    // A connection the native side cannot make fails, as a transport that never came up would.
    this.#id.catch(() => this.#states({ connection_state: "failed", ice_connection_state: "failed" }));
  }

  createDataChannel(label: string, options: RTCDataChannelInit = {}): NativeDataChannel {
    if (this.#closed) throw new DOMException("The peer connection is closed", "InvalidStateError");
    if (options.ordered === false || options.maxRetransmits !== undefined || options.maxPacketLifeTime !== undefined) {
      throw new DOMException("Only ordered, reliable channels are supported", "NotSupportedError");
    }
    const ids = this.#call<{ channelId: number }>("create_data_channel", { label: String(label) }).then(
      async ({ channelId }) => ({ connectionId: await this.#id, channelId }),
    );
    const channel = new NativeDataChannel(String(label), this.#transport, ids);
    void ids.then(({ channelId }) => this.#channels.set(channelId, channel), () => {});
    return channel;
  }

  async createOffer(): Promise<RTCSessionDescriptionInit> {
    return this.#call<RTCSessionDescriptionInit>("create_offer", {});
  }
  async createAnswer(): Promise<RTCSessionDescriptionInit> {
    return this.#call<RTCSessionDescriptionInit>("create_answer", {});
  }
  async setLocalDescription(description: RTCSessionDescriptionInit): Promise<void> {
    const states = await this.#call<NativeStates>("set_local_description", { description: plain(description) });
    this.localDescription = plain(description);
    this.#states(states);
    // After the caller's continuation, as a browser queues them as tasks of their own.
    setTimeout(() => {
      const held = this.#heldCandidates ?? [];
      this.#heldCandidates = null;
      for (const event of held) if (!this.#closed) this.fire(event);
    }, 0);
  }
  async setRemoteDescription(description: RTCSessionDescriptionInit): Promise<void> {
    const states = await this.#call<NativeStates>("set_remote_description", { description: plain(description) });
    this.remoteDescription = plain(description);
    this.#states(states);
  }
  async addIceCandidate(candidate: RTCIceCandidateInit | null = null): Promise<void> {
    if (this.remoteDescription === null) {
      throw new DOMException("A candidate cannot be added before the remote description", "InvalidStateError");
    }
    const c = candidate ?? { candidate: "", sdpMLineIndex: 0 };
    await this.#call("add_ice_candidate", {
      candidate: { candidate: c.candidate ?? "", sdpMid: c.sdpMid ?? null, sdpMLineIndex: c.sdpMLineIndex ?? null },
    });
  }

  // The selected candidate pair in the standard report's shape.
  async getStats(): Promise<Map<string, Record<string, unknown>>> {
    const report = new Map<string, Record<string, unknown>>();
    const pair = await this.#call<SelectedPair | null>("get_selected_pair", {});
    if (!pair) return report;
    const timestamp = performance.now();
    const add = (entry: Record<string, unknown>) => report.set(entry.id as string, { timestamp, ...entry });
    add({ id: "T01", type: "transport", selectedCandidatePairId: "CP01" });
    add({ id: "CP01", type: "candidate-pair", transportId: "T01", state: "succeeded", nominated: true, localCandidateId: "L01", remoteCandidateId: "R01" });
    add({ id: "L01", type: "local-candidate", transportId: "T01", candidateType: pair.local_candidate_type, protocol: pair.protocol });
    add({ id: "R01", type: "remote-candidate", transportId: "T01", candidateType: pair.remote_candidate_type, protocol: pair.protocol });
    return report;
  }

  close(): void {
    if (this.#closed) return;
    this.#closed = true;
    this.signalingState = "closed";
    this.connectionState = "closed";
    this.iceConnectionState = "closed";
    for (const channel of this.#channels.values()) channel.closed();
    void this.#id.then(
      (connectionId) => {
        routes.get(this.#transport)?.delete(connectionId);
        return this.#transport.call("close", { connectionId });
      },
      () => {},
    ).catch(() => {});
  }

  nativeEvent(name: PeerEventName, p: Payload): void {
    if (this.#closed) return;
    const channel = p.channel_id !== undefined ? this.#channels.get(p.channel_id) : undefined;
    switch (name) {
      case "peer-ice-candidate": {
        const event = Object.assign(new Event("icecandidate"), {
          candidate: p.candidate ? candidateObject(p.candidate as NativeCandidate) : null,
        });
        if (this.#heldCandidates) this.#heldCandidates.push(event);
        else this.fire(event);
        break;
      }
      case "peer-state":
        this.#states(p as unknown as NativeStates);
        break;
      case "peer-data-channel": {
        const id = p.channel_id as number;
        const remote = new NativeDataChannel(
          String(p.label),
          this.#transport,
          this.#id.then((connectionId) => ({ connectionId, channelId: id })),
        );
        this.#channels.set(id, remote);
        this.fire(Object.assign(new Event("datachannel"), { channel: remote }));
        break;
      }
      case "peer-channel-open":
        channel?.opened();
        break;
      case "peer-channel-message":
        channel?.message(typeof p.text === "string" ? p.text : base64ToBuffer(String(p.data_b64 ?? "")));
        break;
      case "peer-channel-close":
        channel?.closed();
        break;
      case "peer-channel-buffered-amount-low":
        channel?.amountLow(Number(p.buffered_amount) || 0);
        break;
    }
  }

  #states(states: Partial<NativeStates>): void {
    const changes: [keyof NativeStates, "signalingState" | "iceGatheringState" | "iceConnectionState" | "connectionState", string][] = [
      ["signaling_state", "signalingState", "signalingstatechange"],
      ["ice_gathering_state", "iceGatheringState", "icegatheringstatechange"],
      ["ice_connection_state", "iceConnectionState", "iceconnectionstatechange"],
      ["connection_state", "connectionState", "connectionstatechange"],
    ];
    for (const [key, member, event] of changes) {
      const value = states[key];
      if (value === undefined || this[member] === value || this.#closed) continue;
      (this as unknown as Record<string, string>)[member] = value;
      this.fire(new Event(event));
    }
  }

  private fire(event: Event): void {
    const handler = (this as unknown as Record<string, unknown>)[`on${event.type}`];
    if (typeof handler === "function") handler.call(this, event);
    this.dispatchEvent(event);
  }

  async #call<T>(operation: string, args: Record<string, unknown>): Promise<T> {
    if (this.#closed) throw new DOMException("The peer connection is closed", "InvalidStateError");
    const connectionId = await this.#id;
    return this.#transport.call<T>(operation, { connectionId, ...args });
  }
}

function plain(description: RTCSessionDescriptionInit): RTCSessionDescriptionInit {
  return { type: description.type, sdp: description.sdp ?? "" };
}
