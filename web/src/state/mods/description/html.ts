// The HTML sanitiser of project descriptions (CurseForge bodies and the HTML islands of Modrinth
// markdown): a small vocabulary out, links and images rebuilt with http and https addresses only.
// Each step is one forward walk over the text, so hostile input costs linear time.
import { attribute, ClosingFinder, decodeEntities, escapeHtml, isAllowedAddress, stripMarkers, tags, type Tag } from "./text";

const DROPPED_TAGS = new Set(["iframe", "object", "embed", "link", "meta", "base", "form", "input", "button", "textarea", "select"]);
export const BLOCK_TAGS = new Set(["p", "div", "span", "center", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "li", "blockquote", "strong", "em", "b", "i", "u", "code", "pre"]);

// Rewrites each tag that `change` answers for (a text: the replacement); other text stays.
function rewriteTags(text: string, change: (tag: Tag) => string | undefined): string {
  let out = "";
  let at = 0;
  for (const tag of tags(text)) {
    const replacement = change(tag);
    if (replacement === undefined) continue;
    out += text.slice(at, tag.start) + replacement;
    at = tag.end;
  }
  return at === 0 ? text : out + text.slice(at);
}

// Step 1: an element of `name` with its content, from its opening tag to the nearest closing one.
function removeElements(text: string, name: string): string {
  const closing = new ClosingFinder(text);
  let out = "";
  let at = 0;
  for (const tag of tags(text)) {
    if (tag.start < at || tag.closing || tag.name !== name) continue;
    const end = closing.next(name, tag.end);
    if (!end) break;
    out += text.slice(at, tag.start);
    at = end.end;
  }
  return out + text.slice(at);
}

// Step 3: attributes named on… after whitespace, with their value.
function withoutHandlers(attrs: string): string {
  return attrs.replace(/\s+on[A-Za-z0-9_:.-]*\s*=\s*(?:"[^"]*"|'[^']*'|[^\s>]*)/gi, "");
}

// The address of an attribute as the browser reads it, or null when it is not http or https.
function address(attrs: string, name: string): string | null {
  const raw = attribute(attrs, name);
  if (raw === undefined) return null;
  const value = stripMarkers(decodeEntities(raw)).trim();
  return isAllowedAddress(value) ? value : null;
}

function attributeText(attrs: string, name: string): string {
  return stripMarkers(decodeEntities(attribute(attrs, name) ?? ""));
}

export function linkForm(href: string, content: string): string {
  return `<a href="${escapeHtml(href)}" target="_blank" rel="noreferrer noopener" class="mods-desc-link">${content}</a>`;
}

// `alt` and `src` are given escaped; `width` only when it is 1 to 4 digits.
export function imageForm(alt: string, src: string, width?: string): string {
  const size = width !== undefined && /^\d{1,4}$/.test(width.trim()) ? ` width="${width.trim()}"` : "";
  return `<img alt="${alt}" src="${src}"${size} class="mods-desc-img" loading="lazy" />`;
}

export function sanitizedImage(attrs: string): string {
  const src = address(attrs, "src");
  if (!src) return "";
  return imageForm(escapeHtml(attributeText(attrs, "alt")), escapeHtml(src), attribute(attrs, "width"));
}

// Step 4: each a element becomes the link form around its content, or its content alone. Opening
// tags without a closing one and stray closing tags go: only rebuilt links keep the tag.
function rebuildLinks(text: string): string {
  const closing = new ClosingFinder(text);
  let out = "";
  let at = 0;
  for (const tag of tags(text)) {
    if (tag.start < at || tag.name !== "a") continue;
    out += text.slice(at, tag.start);
    at = tag.end;
    if (tag.closing) continue;
    const end = closing.next("a", tag.end);
    if (!end) continue;
    const content = rewriteTags(text.slice(tag.end, end.start), (inner) => (inner.name === "a" ? "" : undefined));
    const href = address(tag.attrs, "href");
    out += href ? linkForm(href, content) : content;
    at = end.end;
  }
  return out + text.slice(at);
}

const CENTER_STYLE = /text-align\s*:\s*center/i;

function blockTag(tag: Tag): string {
  if (tag.closing) return `</${tag.name}>`;
  const align = attribute(tag.attrs, "align");
  const style = attribute(tag.attrs, "style") ?? "";
  const centred = align?.trim().toLowerCase() === "center" || CENTER_STYLE.test(style);
  return centred ? `<${tag.name} class="mods-desc-center">` : `<${tag.name}>`;
}

export function sanitizeHtml(input: string): string {
  return sanitizeFragment(stripMarkers(input));
}

// The sanitiser without the first stripping: an island of the markdown renderer may hold the
// markers of islands cut before it, which stay in its text (never in an attribute).
export function sanitizeFragment(input: string): string {
  let text = removeElements(input, "script");
  text = removeElements(text, "style");
  text = rewriteTags(text, (tag) => (DROPPED_TAGS.has(tag.name) ? "" : undefined));
  text = rewriteTags(text, (tag) => {
    const attrs = withoutHandlers(tag.attrs);
    return attrs === tag.attrs ? undefined : `<${tag.closing ? "/" : ""}${tag.name}${attrs}>`;
  });
  text = rebuildLinks(text);
  // Steps 5 to 8 in one walk: each tag is looked at once. Every a tag left is a rebuilt link.
  return rewriteTags(text, (tag) => {
    if (tag.name === "a") return undefined;
    if (tag.name === "img") return tag.closing ? "" : sanitizedImage(tag.attrs);
    if (tag.name === "br") return "<br/>";
    if (tag.name === "hr") return tag.closing ? "" : '<hr class="mods-desc-hr" />';
    return BLOCK_TAGS.has(tag.name) ? blockTag(tag) : "";
  });
}
