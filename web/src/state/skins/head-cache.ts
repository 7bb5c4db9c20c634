// Heads drawn or fetched once a day per person: a memory map in front of local-storage entries
// that outlive restarts.
import type { KeyValueStorage } from "../deps";

export const HEAD_CACHE_PREFIX = "ely_avatar_cache_v1:";
export const HEAD_LIFETIME_MS = 86_400_000;

interface Entry {
  src: string;
  expiresAt: number;
}

const isEntry = (v: unknown): v is Entry =>
  typeof v === "object" && v !== null && typeof (v as Entry).src === "string" && typeof (v as Entry).expiresAt === "number";

export class HeadCache {
  private readonly memory = new Map<string, Entry>();

  constructor(
    private readonly storage: KeyValueStorage,
    private readonly now: () => number,
    private readonly debug: (message: string, error?: unknown) => void,
  ) {}

  read(key: string): string | null {
    const now = this.now();
    const held = this.memory.get(key);
    if (held) {
      if (held.expiresAt > now) return held.src;
      this.memory.delete(key);
    }
    const raw = this.storage.get(HEAD_CACHE_PREFIX + key);
    if (raw === null) return null;
    let parsed: unknown;
    try {
      parsed = JSON.parse(raw);
    } catch (error) {
      this.debug("head cache entry unreadable", error);
      return null;
    }
    if (!isEntry(parsed)) return null;
    if (parsed.expiresAt <= now) {
      this.storage.remove(HEAD_CACHE_PREFIX + key);
      return null;
    }
    this.memory.set(key, parsed);
    return parsed.src;
  }

  write(key: string, src: string): void {
    const entry = { src, expiresAt: this.now() + HEAD_LIFETIME_MS };
    this.memory.set(key, entry);
    if (!this.storage.set(HEAD_CACHE_PREFIX + key, JSON.stringify(entry))) this.debug("head cache entry not stored");
  }

  clear(): void {
    this.memory.clear();
    for (const key of this.storage.keys()) if (key.startsWith(HEAD_CACHE_PREFIX)) this.storage.remove(key);
  }
}
