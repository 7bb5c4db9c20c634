// Values kept for the page's lifetime with the time they were stored; a read names a maximum age.
export class PageCache {
  private readonly entries = new Map<string, { value: unknown; at: number }>();

  constructor(private readonly now: () => number) {}

  get<T>(key: string, maxAgeMs: number): T | undefined {
    const entry = this.entries.get(key);
    if (!entry || this.now() - entry.at > maxAgeMs) return undefined;
    return entry.value as T;
  }

  set(key: string, value: unknown): void {
    this.entries.set(key, { value, at: this.now() });
  }
}
