// Pieces both description renderers share: escaping, allowed addresses, the slot-marker
// characters and a linear scanner of tags.

// Slot markers of the markdown renderer (U+E000 n U+E001) and their set-aside form inside inline
// text (U+E010 n U+E011). They never come from the input.
export const SLOT_OPEN = "\uE000";
export const SLOT_CLOSE = "\uE001";
export const ASIDE_OPEN = "\uE010";
export const ASIDE_CLOSE = "\uE011";
const WHOLE_MARKERS = /\uE000\d*\uE001|\uE010\d*\uE011/g;
const MARKER_CHARS = /[\uE000\uE001\uE010\uE011]/g;

// Whole markers go with their numbers, then any lone marker character.
export function stripMarkers(text: string): string {
  return text.replace(WHOLE_MARKERS, "").replace(MARKER_CHARS, "");
}

const ESCAPES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

export function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

const NAMED: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'", nbsp: "\u00a0" };

// Character references of an attribute value as the browser would read them, so an address is
// checked and escaped as what it is, and escaped once.
export function decodeEntities(text: string): string {
  return text.replace(/&(#[xX][0-9a-fA-F]{1,6}|#[0-9]{1,7}|[a-zA-Z]+);?/g, (whole, ref: string) => {
    if (ref[0] !== "#") return NAMED[ref.toLowerCase()] ?? whole;
    const code = ref[1] === "x" || ref[1] === "X" ? parseInt(ref.slice(2), 16) : parseInt(ref.slice(1), 10);
    return code > 0 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff) ? String.fromCodePoint(code) : "\ufffd";
  });
}

export function isAllowedAddress(address: string): boolean {
  return /^https?:\/\//i.test(address.trim());
}

// One tag found in a text: `<name …>` or `</name …>`, the name being the whole run of letters and
// digits after the "<".
export interface Tag {
  start: number;
  end: number; // just after ">"
  name: string; // lower-cased
  closing: boolean;
  attrs: string; // the text between the name and ">"
}

const NAME_START = /[A-Za-z]/;
const NAME_CHAR = /[A-Za-z0-9]/;

// Walks the tags of `text` in order. Each "<" looks ahead to the next ">" at most once: the
// position of that ">" is kept, so unclosed tags cost no rescanning and the walk stays linear.
export function* tags(text: string): Generator<Tag> {
  let nextGt = -2;
  let i = text.indexOf("<");
  while (i !== -1) {
    let j = i + 1;
    const closing = text[j] === "/";
    if (closing) j++;
    if (j < text.length && NAME_START.test(text[j])) {
      let k = j + 1;
      while (k < text.length && NAME_CHAR.test(text[k])) k++;
      if (nextGt !== -1 && nextGt < k) nextGt = text.indexOf(">", k);
      if (nextGt === -1) return;
      yield { start: i, end: nextGt + 1, name: text.slice(j, k).toLowerCase(), closing, attrs: text.slice(k, nextGt) };
      i = text.indexOf("<", nextGt + 1);
      continue;
    }
    i = text.indexOf("<", i + 1);
  }
}

// The first closing tag of `name` at or after `from`. Answers are kept per name: the walks move
// forward only, so a found tag stays the answer until passed, and "none" stays "none".
export class ClosingFinder {
  private readonly found = new Map<string, Tag | null>();
  private lowerText: string | null = null;

  constructor(private readonly text: string) {}

  next(name: string, from: number): Tag | null {
    const known = this.found.get(name);
    if (known === null) return null;
    if (known !== undefined && known.start >= from) return known;
    this.lowerText ??= this.text.toLowerCase();
    const lower = this.lowerText;
    let at = lower.indexOf(`</${name}`, from);
    while (at !== -1 && NAME_CHAR.test(lower[at + 2 + name.length] ?? "")) at = lower.indexOf(`</${name}`, at + 1);
    const gt = at === -1 ? -1 : this.text.indexOf(">", at);
    const tag = gt === -1 ? null : { start: at, end: gt + 1, name, closing: true, attrs: this.text.slice(at + 2 + name.length, gt) };
    this.found.set(name, tag);
    return tag;
  }
}

// An attribute's value: quoted after the whole-word name, optional blanks, "=" and blanks; else
// the bare value up to whitespace or the end of the tag. Undefined when the attribute is absent.
export function attribute(attrs: string, name: string): string | undefined {
  const pattern = new RegExp(`(?:^|[^A-Za-z0-9_-])${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)'|([^\\s>]+))`, "i");
  const m = pattern.exec(attrs);
  if (!m) return undefined;
  return m[1] ?? m[2] ?? m[3];
}
