// Our peer connection (the page's RTCPeerConnection over the native one, in a helper process)
// against Chromium's own, offering both ways, signalled through the fake API server's socket as
// two launchers in a room signal: the channel opens, ping texts and bytes cross in order both
// ways, and both ends report the link connected. CTest runs this in a network namespace of its
// own, where only loopback exists.
import { chromium, type Browser, type Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { peerConnectionClass } from "../../src/bridge/peer/install";
import { chromiumArgs } from "../browser/harness";
import { ownApiForFile } from "../browser/own-api";
import { signallingPair, type Signal, type SignalSocket } from "./api-signalling";
import { startPeerTool, type PeerTool } from "./peer-tool";

const MiB = 1024 * 1024;
// PEER_INTEROP_MIB and PEER_INTEROP_CHUNK change the amount and the message size (the tunnel's
// is 16 KiB); PEER_INTEROP_REPORT prints the throughput.
const TOTAL = Number(process.env.PEER_INTEROP_MIB ?? 8) * MiB;
const CHUNK = Number(process.env.PEER_INTEROP_CHUNK ?? 16 * 1024);

interface End {
  // Signalling messages this end wants the other to get.
  onSignal(send: (message: Signal) => void): void;
  receive(message: Signal): Promise<void>;
}

// Candidates that come before the remote description wait for it, as the link layer keeps them.
function queueingEarlyCandidates(end: End): End {
  let described = false;
  let early: Signal[] = [];
  let chain = Promise.resolve();
  return {
    onSignal: (send) => end.onSignal(send),
    receive: (message) =>
      (chain = chain.then(async () => {
        if (message.kind === "candidate" && !described) return void early.push(message);
        await end.receive(message);
        if (message.kind === "candidate" || described) return;
        described = true;
        for (const m of early.splice(0)) await end.receive(m);
      })),
  };
}

// Each end's signals go out on its own socket; what the other socket receives goes to the
// other end.
function wire(a: End, b: End, [sa, sb]: [SignalSocket, SignalSocket]): void {
  const [qa, qb] = [queueingEarlyCandidates(a), queueingEarlyCandidates(b)];
  a.onSignal((m) => sa.send(m));
  b.onSignal((m) => sb.send(m));
  sa.onReceive((m) => void qa.receive(m));
  sb.onReceive((m) => void qb.receive(m));
}

// Byte i of the stream that side `seed` sends: a lost, doubled or reordered chunk breaks it.
function pattern(offset: number, seed: number): number {
  return (Math.imul((offset >>> 3) + seed, 2654435761) ^ offset) & 0xff;
}

// The page-side code of both ends: a channel is fed in chunks under the buffered bound and what
// arrives is checked against the other side's pattern.
const STREAM_SOURCE = `
  globalThis.peerStream = function peerStream(channel, total, chunk, seedOut, seedIn) {
    const pattern = ${pattern.toString()};
    const result = { received: 0, corruptAt: -1, texts: [] };
    channel.binaryType = "arraybuffer";
    channel.bufferedAmountLowThreshold = 256 * 1024;
    channel.onmessage = (e) => {
      if (typeof e.data === "string") return void result.texts.push(e.data);
      const bytes = new Uint8Array(e.data);
      for (let i = 0; i < bytes.length && result.corruptAt < 0; i++)
        if (bytes[i] !== pattern(result.received + i, seedIn)) result.corruptAt = result.received + i;
      result.received += bytes.length;
    };
    const start = async () => {
      channel.send("ping:" + seedOut);
      for (let offset = 0; offset < total; offset += chunk) {
        while (channel.bufferedAmount >= 2 * 1024 * 1024)
          await new Promise((r) => channel.addEventListener("bufferedamountlow", r, { once: true }));
        const bytes = new Uint8Array(chunk);
        for (let i = 0; i < chunk; i++) bytes[i] = pattern(offset + i, seedOut);
        channel.send(bytes);
      }
    };
    return { result, start };
  };`;

function evalStreamSource(): void {
  new Function(STREAM_SOURCE)();
}

// Both ends listen before either starts sending.
type Stream = { result: { received: number; corruptAt: number; texts: string[] }; start(): Promise<void> };

class OurEnd implements End {
  readonly pc: RTCPeerConnection;
  channel: Promise<RTCDataChannel>;
  #send: (m: Signal) => void = () => {};

  constructor(tool: PeerTool, offerer: boolean) {
    const Peer = peerConnectionClass(tool.transport) as unknown as typeof RTCPeerConnection;
    this.pc = new Peer({ iceServers: [] });
    this.pc.onicecandidate = (e) => {
      if (e.candidate) this.#send({ kind: "candidate", candidate: { candidate: e.candidate.candidate, sdpMid: e.candidate.sdpMid, sdpMLineIndex: e.candidate.sdpMLineIndex } });
    };
    this.channel = offerer
      ? Promise.resolve(this.pc.createDataChannel("qrnl", { ordered: true }))
      : new Promise((resolve) => (this.pc.ondatachannel = (e) => resolve(e.channel)));
  }
  onSignal(send: (m: Signal) => void) {
    this.#send = send;
  }
  async offer() {
    const offer = await this.pc.createOffer();
    await this.pc.setLocalDescription(offer);
    this.#send({ kind: "offer", sdp: offer.sdp! });
  }
  async receive(m: Signal) {
    if (m.kind === "candidate") return this.pc.addIceCandidate(m.candidate);
    await this.pc.setRemoteDescription({ type: m.kind, sdp: m.sdp });
    if (m.kind === "offer") {
      const answer = await this.pc.createAnswer();
      await this.pc.setLocalDescription(answer);
      this.#send({ kind: "answer", sdp: answer.sdp! });
    }
  }
}

class ChromiumEnd implements End {
  #send: (m: Signal) => void = () => {};
  constructor(readonly page: Page) {}
  static async open(browser: Browser, offerer: boolean): Promise<ChromiumEnd> {
    const page = await browser.newPage();
    const end = new ChromiumEnd(page);
    await page.exposeFunction("signalOut", (m: Signal) => end.#send(m));
    await page.evaluate(STREAM_SOURCE);
    await page.evaluate((offerer) => {
      const w = window as unknown as Record<string, unknown> & { signalOut(m: unknown): void };
      const pc = new RTCPeerConnection();
      w.pc = pc;
      pc.onicecandidate = (e) => {
        if (e.candidate && e.candidate.candidate) w.signalOut({ kind: "candidate", candidate: e.candidate.toJSON() });
      };
      w.channel = offerer
        ? Promise.resolve(pc.createDataChannel("qrnl", { ordered: true }))
        : new Promise((resolve) => (pc.ondatachannel = (e) => resolve(e.channel)));
    }, offerer);
    return end;
  }
  onSignal(send: (m: Signal) => void) {
    this.#send = send;
  }
  async offer() {
    const sdp = await this.page.evaluate(async () => {
      const pc = (window as unknown as { pc: RTCPeerConnection }).pc;
      const offer = await pc.createOffer();
      await pc.setLocalDescription(offer);
      return offer.sdp!;
    });
    this.#send({ kind: "offer", sdp });
  }
  async receive(m: Signal) {
    const answer = await this.page.evaluate(async (m) => {
      const pc = (window as unknown as { pc: RTCPeerConnection }).pc;
      if (m.kind === "candidate") return void (await pc.addIceCandidate(m.candidate));
      await pc.setRemoteDescription({ type: m.kind, sdp: m.sdp });
      if (m.kind !== "offer") return;
      const answer = await pc.createAnswer();
      await pc.setLocalDescription(answer);
      return answer.sdp!;
    }, m);
    if (answer) this.#send({ kind: "answer", sdp: answer });
  }
}

const api = ownApiForFile();
let browser: Browser;
let tool: PeerTool;
beforeAll(async () => {
  evalStreamSource();
  tool = startPeerTool();
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    // Loopback is the only network here; Chromium leaves it out unless told, and plain host
    // addresses instead of mDNS names are what an agent without mDNS can reach.
    args: [...chromiumArgs(["WebRtcHideLocalIpsWithMdns"]), "--allow-loopback-in-peer-connection"],
  });
});
afterAll(async () => {
  await browser?.close();
  await tool?.stop();
});

describe.each([
  ["ours offers", true],
  ["Chromium offers", false],
])("our peer against Chromium: %s", (_name, oursOffers) => {
  it(`opens the channel and carries ${TOTAL / MiB} MiB each way in order`, async () => {
    const ours = new OurEnd(tool, oursOffers);
    const theirs = await ChromiumEnd.open(browser, !oursOffers);
    const sockets = await signallingPair(api, oursOffers ? "A" : "B");
    wire(ours, theirs, sockets);
    const started = performance.now();
    await (oursOffers ? ours.offer() : theirs.offer());

    const channel = await ours.channel;
    if (channel.readyState !== "open") await new Promise((r) => channel.addEventListener("open", r, { once: true }));
    const w = globalThis as unknown as { peerStream(c: RTCDataChannel, t: number, ch: number, o: number, i: number): Stream };
    const mine = w.peerStream(channel, TOTAL, CHUNK, 1, 2);
    await theirs.page.evaluate(
      async ({ total, chunk }) => {
        const w = window as unknown as Record<string, unknown> & { channel: Promise<RTCDataChannel>; peerStream(...a: unknown[]): Stream };
        const channel = await w.channel;
        if (channel.readyState !== "open") await new Promise((r) => channel.addEventListener("open", r, { once: true }));
        w.stream = w.peerStream(channel, total, chunk, 2, 1);
      },
      { total: TOTAL, chunk: CHUNK },
    );
    await theirs.page.evaluate(() => void (window as unknown as { stream: Stream }).stream.start());
    await mine.start();
    await expect.poll(() => mine.result.received, { timeout: 120_000 }).toBe(TOTAL);
    const remote = await theirs.page.waitForFunction(
      (total) => {
        const s = (window as unknown as { stream?: Stream }).stream;
        return s && s.result.received >= total ? s.result : null;
      },
      TOTAL,
      { timeout: 120_000 },
    );
    const seconds = (performance.now() - started) / 1000;
    const theirResult = (await remote.jsonValue()) as Stream["result"];
    expect(mine.result.corruptAt).toBe(-1);
    expect(theirResult.corruptAt).toBe(-1);
    expect(mine.result.texts).toEqual(["ping:2"]);
    expect(theirResult.texts).toEqual(["ping:1"]);
    expect(ours.pc.connectionState).toBe("connected");
    expect(await theirs.page.evaluate(() => (window as unknown as { pc: RTCPeerConnection }).pc.connectionState)).toBe("connected");
    const usage = tool.usage();
    const stats = [...(await ours.pc.getStats()).values()];
    expect(stats.find((s) => s.type === "local-candidate")?.candidateType).toBe("host");
    if (process.env.PEER_INTEROP_REPORT) {
      console.log(
        `[peer-interop] ${_name}: ${TOTAL / MiB} MiB each way in ${seconds.toFixed(2)} s = ` +
          `${(TOTAL / MiB / seconds).toFixed(1)} MiB/s each way; helper so far: ` +
          `${usage.cpuSeconds.toFixed(2)} s CPU, peak RSS ${usage.peakRssKiB} KiB`,
      );
    }
    // Every signal went through the fake: the offer from one user, the answer from the other,
    // candidates from both.
    const passed = (await api.state()).sockets.filter((m) => m.from === sockets[0].userId || m.from === sockets[1].userId);
    const [offerer, answerer] = oursOffers ? sockets : [sockets[1], sockets[0]];
    const of = (user: string, type: string) => passed.filter((m) => m.from === user && m.type === type).length;
    expect([of(offerer.userId, "offer"), of(answerer.userId, "answer")]).toEqual([1, 1]);
    expect(of(offerer.userId, "ice_candidate")).toBeGreaterThan(0);
    expect(of(answerer.userId, "ice_candidate")).toBeGreaterThan(0);
    for (const socket of sockets) socket.close();
    ours.pc.close();
    await theirs.page.close();
  });
});
