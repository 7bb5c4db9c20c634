// The lenient reading of server records: each field is looked up under its snake_case key and
// then its alternatives, and the first usable value wins; none gives null.

export type Raw = Record<string, unknown>;

export const isRecord = (value: unknown): value is Raw => typeof value === "object" && value !== null && !Array.isArray(value);

// A reader answers a value, or undefined when this key's value is not usable (null included).
type Reader<T> = (value: unknown) => T | undefined;

export function pick<T>(raw: Raw, keys: readonly string[], read: Reader<T>): T | null {
  for (const key of keys) {
    const value = read(raw[key]);
    if (value !== undefined) return value;
  }
  return null;
}

export const asText: Reader<string> = (v) => (typeof v === "string" ? v : undefined);

export const asNumber: Reader<number> = (v) => (typeof v === "number" && Number.isFinite(v) ? v : undefined);

export const asBoolean: Reader<boolean> = (v) => (typeof v === "boolean" ? v : undefined);

// Trimmed text (empty: none), or milliseconds since the epoch as ISO-8601 text.
export const asTimestamp: Reader<string> = (v) => {
  if (typeof v === "string") return v.trim() || undefined;
  if (typeof v === "number" && Number.isFinite(v)) {
    const date = new Date(v);
    return Number.isNaN(date.getTime()) ? undefined : date.toISOString();
  }
  return undefined;
};

const TRUE_TEXTS = ["true", "1", "yes"];
const FALSE_TEXTS = ["false", "0", "no"];

export const asLenientBoolean: Reader<boolean> = (v) => {
  if (typeof v === "boolean") return v;
  if (v === 1) return true;
  if (v === 0) return false;
  if (typeof v === "string") {
    const text = v.trim().toLowerCase();
    if (TRUE_TEXTS.includes(text)) return true;
    if (FALSE_TEXTS.includes(text)) return false;
  }
  return undefined;
};

export const text = (raw: Raw, ...keys: string[]) => pick(raw, keys, asText);
export const timestamp = (raw: Raw, ...keys: string[]) => pick(raw, keys, asTimestamp);
export const number = (raw: Raw, ...keys: string[]) => pick(raw, keys, asNumber);
export const lenientBoolean = (raw: Raw, ...keys: string[]) => pick(raw, keys, asLenientBoolean);

// The first array found under one of the keys; null when none is an array.
export function arrayOf(raw: Raw, ...keys: string[]): unknown[] | null {
  return pick(raw, keys, (v) => (Array.isArray(v) ? v : undefined));
}

// A list answer: the array under one of the keys, else the answer itself when it is an array.
export function listOf(answer: unknown, ...keys: string[]): unknown[] {
  if (Array.isArray(answer)) return answer;
  return (isRecord(answer) && arrayOf(answer, ...keys)) || [];
}

// A single-record answer: the record under `key` when present, else the answer itself.
export function recordOf(answer: unknown, key: string): unknown {
  return isRecord(answer) && answer[key] !== undefined && answer[key] !== null ? answer[key] : answer;
}
