// The picture shown whenever no head is available: the name's first character on a dark circle.

const XML_ESCAPES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&apos;" };

// The first code point of the trimmed name, upper-cased; a lone surrogate (not a character, and
// percent-encoding refuses it) counts as no name.
export function initialLetter(name: string | null | undefined): string {
  const text = typeof name === "string" ? name.trim() : "";
  const code = text.codePointAt(0);
  if (code === undefined || (code >= 0xd800 && code <= 0xdfff)) return "?";
  return String.fromCodePoint(code).toUpperCase();
}

export function initialAvatar(name: string | null | undefined): string {
  const letter = initialLetter(name).replace(/[&<>"']/g, (c) => XML_ESCAPES[c]);
  const svg =
    '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">' +
    '<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">' +
    '<stop offset="0" stop-color="#0b2648"/><stop offset="1" stop-color="#102f55"/></linearGradient></defs>' +
    '<rect width="64" height="64" rx="32" fill="url(#g)"/>' +
    '<text x="50%" y="53%" text-anchor="middle" dominant-baseline="middle" fill="#d7e7ff" ' +
    `font-family="Inter,Segoe UI,Arial" font-size="28" font-weight="700">${letter}</text></svg>`;
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}
