// The console lines of every instance: received, filtered, batched, held while nobody watches,
// archived per launch and kept in local storage.
import type { Clock, KeyValueStorage } from "../deps";
import { Store } from "../store";
import { ConsoleFilter, isInstallPhaseLine } from "./filter";
import {
  HELD_LIMIT,
  INSTALL_TARGET,
  LINE_LIMIT,
  OLD_STORAGE_KEY,
  SESSION_LIMIT,
  STORAGE_KEY,
  loadStoredConsole,
  reducedConsole,
  type ConsoleByTarget,
  type ConsoleLine,
} from "./records";

export const FLUSH_MS = 150;
export const STORE_WRITE_MS = 2500;

export interface ConsoleContext {
  selectedId(): string | undefined;
  gameRunning(): boolean;
  launching(): boolean;
  // Whether someone looks at the console now (shown on screen, detached or expanded).
  watching(): boolean;
}

export interface ConsoleState {
  byTarget: ConsoleByTarget;
  visible: boolean;
  detached: boolean;
  // Opened by a notice that sends the user to it (a game that ended at once): on until the next
  // launch or install, whatever the setting says.
  openedForNotice: boolean;
}

export class GameConsole {
  readonly state: Store<ConsoleState>;
  readonly filter = new ConsoleFilter();
  // The instance the running launch belongs to.
  target: string | undefined;
  lastRawLine = "";
  private nextId: number;
  private readonly pending = new Map<string, ConsoleLine[]>();
  private readonly held = new Map<string, ConsoleLine[]>();
  private flushTimer: number | undefined;
  private writeTimer: number | undefined;

  constructor(
    private readonly clock: Clock,
    private readonly storage: KeyValueStorage,
    private readonly random: () => number,
    private readonly context: ConsoleContext,
  ) {
    const now = clock.now();
    this.nextId = now;
    this.state = new Store<ConsoleState>({
      byTarget: loadStoredConsole((k) => storage.get(k), now, random),
      visible: true,
      detached: false,
      openedForNotice: false,
    });
    this.state.subscribe(() => this.scheduleWrite());
  }

  receive(payload: unknown): void {
    const raw =
      typeof payload === "string"
        ? payload
        : typeof (payload as { line?: unknown })?.line === "string"
          ? (payload as { line: string }).line
          : "";
    if (!raw) return;
    const source = (payload as { source?: unknown })?.source === "stderr" ? "stderr" : "stdout";
    this.lastRawLine = raw;
    if (!this.filter.keep(raw, source)) return;
    const selected = this.context.selectedId();
    const target = this.target ?? (isInstallPhaseLine(raw) ? (selected ?? INSTALL_TARGET) : selected);
    if (!target) return;
    const line: ConsoleLine = { id: this.nextId++, line: raw, source };
    if (this.context.gameRunning() && !this.context.launching() && !this.context.watching()) {
      const list = [...(this.held.get(target) ?? []), line];
      this.held.set(target, list.slice(-HELD_LIMIT));
      return;
    }
    this.pending.set(target, [...(this.pending.get(target) ?? []), line]);
    if (this.flushTimer === undefined) this.flushTimer = this.clock.setTimeout(() => this.flush(), FLUSH_MS);
  }

  flush(): void {
    if (this.flushTimer !== undefined) this.clock.clearTimeout(this.flushTimer);
    this.flushTimer = undefined;
    if (this.pending.size === 0) return;
    const batches = [...this.pending.entries()];
    this.pending.clear();
    this.state.set((s) => {
      const byTarget = { ...s.byTarget };
      for (const [target, lines] of batches) {
        const entry = byTarget[target] ?? { lines: [], sessions: [] };
        byTarget[target] = { ...entry, lines: [...entry.lines, ...lines].slice(-LINE_LIMIT) };
      }
      return { ...s, byTarget };
    });
  }

  // Someone started to look: lines held for the current target come in at once.
  releaseHeld(): void {
    const target = this.context.selectedId() ?? this.target;
    if (!target) return;
    const held = this.held.get(target);
    if (held?.length) {
      this.held.delete(target);
      this.pending.set(target, [...(this.pending.get(target) ?? []), ...held]);
    }
    this.flush();
  }

  startSession(target: string): void {
    if (this.state.get().openedForNotice) this.state.update({ openedForNotice: false });
    this.filter.resetBurst();
    this.pending.delete(target);
    this.held.delete(target);
    const now = this.clock.now();
    this.state.set((s) => {
      const entry = s.byTarget[target] ?? { lines: [], sessions: [] };
      if (entry.lines.length === 0) return { ...s, byTarget: { ...s.byTarget, [target]: { ...entry, lines: [] } } };
      const session = { id: `${now}-${this.randomSuffix()}`, startedAt: now, endedAt: now, lines: entry.lines.slice(-LINE_LIMIT) };
      const sessions = [session, ...entry.sessions].slice(0, SESSION_LIMIT);
      return { ...s, byTarget: { ...s.byTarget, [target]: { lines: [], sessions } } };
    });
  }

  // Empties the current lines of `given`, else of the selected instance, else of the install
  // target; returns the target used.
  prepareInstall(given?: string): string {
    const target = given ?? this.context.selectedId() ?? INSTALL_TARGET;
    if (this.state.get().openedForNotice) this.state.update({ openedForNotice: false });
    this.emptyCurrent(target);
    return target;
  }

  clear(): void {
    this.emptyCurrent(this.shownTarget());
  }

  shownTarget(): string {
    return this.context.selectedId() ?? this.target ?? INSTALL_TARGET;
  }

  shownLines(state: ConsoleState = this.state.get()): ConsoleLine[] {
    return state.byTarget[this.shownTarget()]?.lines ?? EMPTY;
  }

  text(): string {
    return this.shownLines().map((l) => l.line).join("\n");
  }

  toggleVisible(): void {
    this.state.update({ visible: !this.state.get().visible });
  }

  setDetached(detached: boolean): void {
    this.state.update({ detached });
  }

  // Writes the history now (pending lines first); falls back to a reduced copy, then to none.
  writeStorage(): void {
    if (this.writeTimer !== undefined) this.clock.clearTimeout(this.writeTimer);
    this.writeTimer = undefined;
    this.flush();
    const byProfile = this.state.get().byTarget;
    if (this.storage.set(STORAGE_KEY, JSON.stringify({ byProfile }))) return;
    if (this.storage.set(STORAGE_KEY, JSON.stringify({ byProfile: reducedConsole(byProfile) }))) return;
    this.storage.remove(STORAGE_KEY);
    this.storage.remove(OLD_STORAGE_KEY);
  }

  scheduleWrite(): void {
    if (this.context.gameRunning() || this.context.launching()) return;
    if (this.writeTimer !== undefined) this.clock.clearTimeout(this.writeTimer);
    this.writeTimer = this.clock.setTimeout(() => this.writeStorage(), STORE_WRITE_MS);
  }

  dispose(): void {
    this.flush();
    if (this.writeTimer !== undefined) this.clock.clearTimeout(this.writeTimer);
    this.writeTimer = undefined;
  }

  private emptyCurrent(target: string): void {
    this.filter.resetBurst();
    this.pending.delete(target);
    this.held.delete(target);
    this.state.set((s) => {
      const entry = s.byTarget[target];
      if (!entry) return s;
      return { ...s, byTarget: { ...s.byTarget, [target]: { ...entry, lines: [] } } };
    });
  }

  private randomSuffix(): string {
    let out = "";
    for (let i = 0; i < 7; i++) out += Math.floor(this.random() * 36).toString(36);
    return out;
  }
}

const EMPTY: ConsoleLine[] = [];
