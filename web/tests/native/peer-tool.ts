// The window's peer operations in a helper process (the program's quarnel-peer tool), reached
// over its standard input and output as the page reaches them through the window.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { readFileSync } from "node:fs";
import { createInterface } from "node:readline";
import type { PeerTransport } from "../../src/bridge/peer/transport";

export interface PeerTool {
  transport: PeerTransport;
  // CPU seconds and peak resident memory of the helper process so far (for the benchmark).
  usage(): { cpuSeconds: number; peakRssKiB: number };
  stop(): Promise<void>;
}

export function startPeerTool(): PeerTool {
  const path = process.env.QUARNEL_PEER_TOOL;
  if (!path) throw new Error("QUARNEL_PEER_TOOL names no quarnel-peer binary (CTest sets it)");
  const child: ChildProcessWithoutNullStreams = spawn(path, [], {
    // Host candidates only on the test's own address (in-own-network.sh gives it), so nothing
    // of the test leaves its namespace.
    env: { ...process.env, QUARNEL_PEER_HOST_ADDRESSES: process.env.QUARNEL_TEST_PEER_ADDRESS ?? "127.0.0.1" },
    stdio: ["pipe", "pipe", "pipe"],
  });
  child.stderr.on("data", (d: Buffer) => process.stderr.write(d));
  const waiting = new Map<number, { resolve(v: unknown): void; reject(e: unknown): void }>();
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  let next = 1;
  createInterface({ input: child.stdout }).on("line", (line) => {
    const message = JSON.parse(line) as { id?: number; ok?: boolean; value?: unknown; error?: string; event?: string; payload?: unknown };
    if (message.event) {
      for (const handler of handlers.get(message.event) ?? []) handler(message.payload);
      return;
    }
    const entry = waiting.get(message.id ?? -1);
    waiting.delete(message.id ?? -1);
    if (message.ok) entry?.resolve(message.value ?? null);
    else entry?.reject(message.error);
  });
  const exited = new Promise<void>((resolve) => child.on("exit", () => resolve()));
  const transport: PeerTransport = {
    call<T>(operation: string, args: Record<string, unknown>) {
      const id = next++;
      return new Promise<T>((resolve, reject) => {
        waiting.set(id, { resolve: resolve as (v: unknown) => void, reject });
        child.stdin.write(`${JSON.stringify({ id, op: operation, args })}\n`);
      });
    },
    async listen(event, handler) {
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event)!.add(handler);
      return () => handlers.get(event)!.delete(handler);
    },
  };
  return {
    transport,
    usage() {
      const stat = readFileSync(`/proc/${child.pid}/stat`, "utf8").split(") ")[1].split(" ");
      const ticks = Number(stat[11]) + Number(stat[12]); // utime and stime, at 100 per second
      const peak = /VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${child.pid}/status`, "utf8"));
      return { cpuSeconds: ticks / 100, peakRssKiB: Number(peak?.[1] ?? 0) };
    },
    async stop() {
      child.stdin.end();
      await exited;
    },
  };
}
