// Release versions in release order (MAJOR.MINOR.PATCH, a pre-release after "-" before its
// release, build metadata after "+" not counted), as the native updater orders them.
interface Parsed {
  numbers: [number, number, number];
  pre: string[];
}

const NUMBER = /^(0|[1-9]\d*)$/;
const IDENTIFIER = /^[0-9A-Za-z-]+$/;

export function parseVersion(text: string): Parsed | null {
  const plain = text.startsWith("v") ? text.slice(1) : text;
  const [core, build] = splitOnce(plain, "+");
  if (build !== undefined && !build.split(".").every((p) => IDENTIFIER.test(p))) return null;
  const [release, pre] = splitOnce(core, "-");
  const parts = release.split(".");
  if (parts.length !== 3 || !parts.every((p) => NUMBER.test(p))) return null;
  const identifiers = pre === undefined ? [] : pre.split(".");
  if (pre !== undefined && !identifiers.every((p) => IDENTIFIER.test(p) && (!/^\d+$/.test(p) || NUMBER.test(p)))) return null;
  return { numbers: parts.map(Number) as [number, number, number], pre: identifiers };
}

function splitOnce(text: string, separator: string): [string, string | undefined] {
  const at = text.indexOf(separator);
  return at < 0 ? [text, undefined] : [text.slice(0, at), text.slice(at + 1)];
}

function compareIdentifier(a: string, b: string): number {
  const na = NUMBER.test(a);
  const nb = NUMBER.test(b);
  if (na && nb) return Number(a) - Number(b);
  if (na) return -1;
  if (nb) return 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

// Negative, zero or positive as `a` comes before, with or after `b`; null when either is not a
// release version.
export function compareVersions(a: string, b: string): number | null {
  const x = parseVersion(a);
  const y = parseVersion(b);
  if (!x || !y) return null;
  for (let i = 0; i < 3; i++) if (x.numbers[i] !== y.numbers[i]) return x.numbers[i] - y.numbers[i];
  if (x.pre.length === 0 || y.pre.length === 0) return y.pre.length - x.pre.length;
  for (let i = 0; i < Math.min(x.pre.length, y.pre.length); i++) {
    const c = compareIdentifier(x.pre[i], y.pre[i]);
    if (c !== 0) return c;
  }
  return x.pre.length - y.pre.length;
}

export function isNewerVersion(offered: string, running: string): boolean {
  return (compareVersions(offered, running) ?? 0) > 0;
}
