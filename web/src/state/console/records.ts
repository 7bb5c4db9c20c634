// The console's lines and sessions, and reading them back from local storage.

export interface ConsoleLine {
  id: number;
  line: string;
  source: "stdout" | "stderr";
}

export interface ConsoleSession {
  id: string;
  startedAt: number;
  endedAt?: number;
  lines: ConsoleLine[];
}

export interface TargetConsole {
  lines: ConsoleLine[];
  sessions: ConsoleSession[];
}

export type ConsoleByTarget = Record<string, TargetConsole>;

export const INSTALL_TARGET = "__version_install__";
export const LINE_LIMIT = 2000;
export const SESSION_LIMIT = 25;
export const HELD_LIMIT = 500;
export const STORAGE_KEY = "game_console_persist_v2";
export const OLD_STORAGE_KEY = "game_console_persist_v1";
export const OLD_SELECTED_KEY = "modpacks_selected_profile_id";

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

function normaliseLines(raw: unknown, now: number, random: () => number): ConsoleLine[] {
  if (!Array.isArray(raw)) return [];
  const lines: ConsoleLine[] = [];
  raw.forEach((entry, index) => {
    if (!isObject(entry)) return;
    lines.push({
      id: typeof entry.id === "number" && Number.isFinite(entry.id) ? entry.id : now + index + random(),
      line: typeof entry.line === "string" ? entry.line : "",
      source: entry.source === "stderr" ? "stderr" : "stdout",
    });
  });
  return lines.slice(-LINE_LIMIT);
}

export function normaliseTarget(raw: unknown, now: number, random: () => number): TargetConsole {
  const value = isObject(raw) ? raw : {};
  const sessions: ConsoleSession[] = [];
  if (Array.isArray(value.sessions)) {
    value.sessions.forEach((entry, index) => {
      if (!isObject(entry)) return;
      const session: ConsoleSession = {
        id: typeof entry.id === "string" ? entry.id : `${now}-${index}`,
        startedAt: typeof entry.startedAt === "number" && Number.isFinite(entry.startedAt) ? entry.startedAt : now,
        lines: normaliseLines(entry.lines, now, random),
      };
      if (typeof entry.endedAt === "number" && Number.isFinite(entry.endedAt)) session.endedAt = entry.endedAt;
      sessions.push(session);
    });
  }
  return { lines: normaliseLines(value.lines, now, random), sessions: sessions.slice(0, SESSION_LIMIT) };
}

function parse(text: string | null): unknown {
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

// The stored history: the current form, else the older single-target form handed to the
// instance that was selected when it was written.
export function loadStoredConsole(
  get: (key: string) => string | null,
  now: number,
  random: () => number,
): ConsoleByTarget {
  const current = parse(get(STORAGE_KEY));
  if (isObject(current) && isObject(current.byProfile)) {
    const out: ConsoleByTarget = {};
    for (const [key, value] of Object.entries(current.byProfile)) {
      if (key.trim()) out[key] = normaliseTarget(value, now, random);
    }
    return out;
  }
  const old = parse(get(OLD_STORAGE_KEY));
  if (old === undefined) return {};
  const target = normaliseTarget(old, now, random);
  if (target.lines.length === 0 && target.sessions.length === 0) return {};
  const owner = (get(OLD_SELECTED_KEY) ?? "").trim();
  return owner ? { [owner]: target } : {};
}

// The smaller copy written when the whole history does not fit into storage.
export function reducedConsole(store: ConsoleByTarget): ConsoleByTarget {
  const out: ConsoleByTarget = {};
  for (const [key, value] of Object.entries(store)) {
    out[key] = {
      lines: value.lines.slice(-200),
      sessions: value.sessions.slice(0, 3).map((s) => ({ ...s, lines: s.lines.slice(-100) })),
    };
  }
  return out;
}
