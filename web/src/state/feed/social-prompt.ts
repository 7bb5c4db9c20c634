// The occasional invitation to the community chat or the news channel, decided once per start.
import type { KeyValueStorage } from "../deps";
import { Store } from "../store";

export const LAUNCHES_KEY = "quarnelapp:socialPromptLaunches";
export const LAST_SHOWN_KEY = "quarnelapp:socialPromptLastShownAt";
export const MIN_LAUNCHES = 6;
export const PAUSE_MS = 5 * 24 * 60 * 60 * 1000;
export const CHANCE = 0.22;
export const LEAVE_MS = 180;

export type SocialPromptKind = "chat" | "channel";

// A stored decimal number; 0 when absent or unreadable.
function counter(text: string | null): number {
  const trimmed = (text ?? "").trim();
  return /^\d+$/.test(trimmed) ? Number(trimmed) : 0;
}

// Which prompt this start shows, if any: from the sixth start on, at most once in five days,
// with a chance of 0.22; chat or channel with equal chance.
export function socialPromptChoice(launches: number, lastShownAt: number, now: number, random: () => number): SocialPromptKind | null {
  if (launches < MIN_LAUNCHES) return null;
  if (lastShownAt !== 0 && now - lastShownAt < PAUSE_MS) return null;
  if (random() >= CHANCE) return null;
  return random() < 0.5 ? "chat" : "channel";
}

export interface SocialPromptState {
  kind: SocialPromptKind | null;
  leaving: boolean;
}

export class SocialPrompt {
  readonly state = new Store<SocialPromptState>({ kind: null, leaving: false });
  private started = false;

  constructor(
    private readonly storage: KeyValueStorage,
    private readonly now: () => number,
    private readonly random: () => number,
    private readonly timers: { setTimeout(run: () => void, ms: number): number },
  ) {}

  start(): void {
    if (this.started) return;
    this.started = true;
    const launches = counter(this.storage.get(LAUNCHES_KEY)) + 1;
    this.storage.set(LAUNCHES_KEY, String(launches));
    const lastShown = counter(this.storage.get(LAST_SHOWN_KEY));
    const kind = socialPromptChoice(launches, lastShown, this.now(), this.random);
    if (!kind) return;
    this.storage.set(LAST_SHOWN_KEY, String(this.now()));
    this.storage.set(LAUNCHES_KEY, "0");
    this.state.set({ kind, leaving: false });
  }

  // The card slides out, then goes.
  dismiss(): void {
    if (!this.state.get().kind || this.state.get().leaving) return;
    this.state.update({ leaving: true });
    this.timers.setTimeout(() => this.state.set({ kind: null, leaving: false }), LEAVE_MS);
  }
}
