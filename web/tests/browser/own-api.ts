// The loopback fake of the launcher's own API server (tests/fakes/own_api), run as a process of
// its own for one test file, with its control API.
import { spawn, type ChildProcess } from "node:child_process";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { afterAll, beforeAll } from "vitest";

const SERVER = join(import.meta.dirname, "..", "..", "..", "tests", "fakes", "own_api", "server.mjs");

export interface OwnApi {
  base: string;
  control<T = unknown>(path: string, body?: unknown): Promise<T>;
  state(): Promise<FakeState>;
  stop(): void;
}

export interface FakeState {
  requests: { method: string; path: string; auth: boolean; at: number }[];
  sockets: { bearer?: boolean; valid?: boolean; refused?: boolean; type?: string; from?: string }[];
  open_sockets: { user: string; count: number }[];
  heartbeats: { user: string; activity: { kind: string } | null }[];
  codes: Record<string, string>;
  users: { id: string; nickname: string; email: string }[];
  discord: { id: string; status: string }[];
  sessions: { id: string; user: string; pings: number; closed: boolean }[];
}

export async function startOwnApi(): Promise<OwnApi> {
  const child: ChildProcess = spawn(process.execPath, [SERVER], { stdio: ["ignore", "pipe", "inherit"] });
  const line = await new Promise<string>((resolve, reject) => {
    const lines = createInterface({ input: child.stdout! });
    lines.once("line", resolve);
    child.once("exit", (code) => reject(new Error(`the fake API server ended: ${code}`)));
  });
  const base = `http://127.0.0.1:${(JSON.parse(line) as { port: number }).port}`;
  const control = async <T>(path: string, body?: unknown): Promise<T> => {
    const response = await fetch(`${base}/control${path}`, body === undefined ? {} : { method: "POST", body: JSON.stringify(body) });
    const value = (await response.json()) as T;
    if (!response.ok) throw new Error(`control ${path}: ${JSON.stringify(value)}`);
    return value;
  };
  return { base, control, state: () => control<FakeState>("/state"), stop: () => void child.kill() };
}

// One fake for the test file.
export function ownApiForFile(): OwnApi {
  let api: OwnApi | undefined;
  beforeAll(async () => {
    api = await startOwnApi();
  });
  afterAll(() => api?.stop());
  const started = () => {
    if (!api) throw new Error("the fake API server is not started");
    return api;
  };
  return {
    get base() {
      return started().base;
    },
    control: (path, body) => started().control(path, body),
    state: () => started().state(),
    stop: () => started().stop(),
  };
}
