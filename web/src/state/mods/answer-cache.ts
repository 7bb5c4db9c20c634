// Answers of the catalogue's GET requests kept for a while, so an address asked again (the page
// left for a project and come back to, the screen opened again, a project's versions already read
// for the installed-state check) is answered from memory. Bounded by entries and by the length of
// the answers' text; the least recently used goes first.
export const ANSWER_CACHE_ENTRIES = 64;
export const ANSWER_CACHE_CHARS = 4_000_000;
export const ANSWER_MAX_AGE_MS = 5 * 60_000;

interface Entry {
  value: unknown;
  chars: number;
  at: number;
}

export class AnswerCache {
  private readonly entries = new Map<string, Entry>();
  private chars = 0;

  constructor(private readonly now: () => number) {}

  // The kept answer of `url` (callers read it, never change it), or undefined.
  get(url: string): unknown {
    const entry = this.entries.get(url);
    if (!entry) return undefined;
    this.drop(url);
    if (this.now() - entry.at > ANSWER_MAX_AGE_MS) return undefined;
    this.entries.set(url, entry);
    this.chars += entry.chars;
    return entry.value;
  }

  // Keeps the answer whose text was `chars` long; one longer than the whole bound is not kept.
  put(url: string, value: unknown, chars: number): void {
    this.drop(url);
    if (chars > ANSWER_CACHE_CHARS) return;
    this.entries.set(url, { value, chars, at: this.now() });
    this.chars += chars;
    for (const oldest of this.entries.keys()) {
      if (this.entries.size <= ANSWER_CACHE_ENTRIES && this.chars <= ANSWER_CACHE_CHARS) break;
      this.drop(oldest);
    }
  }

  get size(): number {
    return this.entries.size;
  }

  private drop(url: string): void {
    const entry = this.entries.get(url);
    if (!entry) return;
    this.entries.delete(url);
    this.chars -= entry.chars;
  }
}
