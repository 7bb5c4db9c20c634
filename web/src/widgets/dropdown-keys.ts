// Keyboard moves inside a drop-down's list: arrows, Home and End, and type-ahead.

type Labelled = { textContent: string | null };

// The option an arrow, Home or End lands on; from no current option ArrowDown takes the first.
export function nextOption<T>(options: T[], current: T | null, key: string): T | undefined {
  if (options.length === 0) return undefined;
  const at = current === null ? -1 : options.indexOf(current);
  if (key === "Home") return options[0];
  if (key === "End") return options[options.length - 1];
  if (key === "ArrowDown") return options[Math.min(options.length - 1, at + 1)];
  if (key === "ArrowUp") return at <= 0 ? options[0] : options[at - 1];
  return current ?? undefined;
}

export interface TypeAheadState {
  text: string;
  at: number;
}

// Keys typed within this many milliseconds of each other spell one prefix.
export const TYPE_AHEAD_GAP_MS = 500;

// The option whose label starts with what was typed: after the current one for a repeated letter
// (so pressing "1" again walks through every "1…"), from the current one for a longer prefix.
export function typeAhead<T extends Labelled>(state: TypeAheadState, options: T[], current: T | null, key: string, now: number): T | undefined {
  state.text = now - state.at > TYPE_AHEAD_GAP_MS ? key.toLowerCase() : state.text + key.toLowerCase();
  state.at = now;
  const repeated = [...state.text].every((c) => c === state.text[0]);
  const prefix = repeated ? state.text[0] : state.text;
  const start = Math.max(0, current === null ? 0 : options.indexOf(current) + (repeated ? 1 : 0));
  const order = [...options.slice(start), ...options.slice(0, start)];
  return order.find((o) => (o.textContent ?? "").trim().toLowerCase().startsWith(prefix)) ?? current ?? undefined;
}

// Scrolls `list` just enough to show `option` whole.
export function revealInList(list: HTMLElement, option: HTMLElement) {
  const top = option.offsetTop;
  const bottom = top + option.offsetHeight;
  if (top < list.scrollTop) list.scrollTop = top;
  else if (bottom > list.scrollTop + list.clientHeight) list.scrollTop = bottom - list.clientHeight;
}
