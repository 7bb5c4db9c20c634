// The markdown renderer of Modrinth bodies: HTML islands are cut out into sanitised slots, lines
// become a fixed small vocabulary, and the slots are put back at the end.
import { imageForm, linkForm, sanitizedImage, sanitizeFragment } from "./html";
import { ASIDE_CLOSE, ASIDE_OPEN, ClosingFinder, escapeHtml, isAllowedAddress, SLOT_CLOSE, SLOT_OPEN, stripMarkers, tags, type Tag } from "./text";

const ISLAND_ELEMENTS = new Set(["p", "div", "center", "span"]);
const LONE_TAGS = new Set(["img", "br", "hr"]);

class Slots {
  readonly html: string[] = [];

  add(html: string): string {
    this.html.push(html);
    return `${SLOT_OPEN}${this.html.length - 1}${SLOT_CLOSE}`;
  }
}

// (a) `[<img …>](address)`: the image inside the link form; without an allowed image the whole
// construct goes; with an address that is not allowed the image alone stays. Neither part scans
// past the next "<", so many unclosed images cost linear time.
function cutLinkedImages(text: string, slots: Slots): string {
  return text.replace(/\[\s*<img\b([^<>]*)>\s*\]\(\s*([^)\s[<]+)\s*\)/gi, (_, attrs: string, target: string) => {
    const image = sanitizedImage(attrs);
    if (!image) return "";
    const address = stripMarkers(target);
    return slots.add(isAllowedAddress(address) ? linkForm(address, image) : image);
  });
}

// Cuts the tags that `pick` accepts, from the opening tag to the nearest closing tag of the same
// name when `paired`, else the tag alone.
function cutIslands(text: string, slots: Slots, pick: (tag: Tag) => boolean, paired: boolean): string {
  const closing = new ClosingFinder(text);
  let out = "";
  let at = 0;
  for (const tag of tags(text)) {
    if (tag.start < at || tag.closing || !pick(tag)) continue;
    let end = tag.end;
    if (paired) {
      const close = closing.next(tag.name, tag.end);
      if (!close) continue;
      end = close.end;
    }
    out += text.slice(at, tag.start) + slots.add(sanitizeFragment(text.slice(tag.start, end)));
    at = end;
  }
  return out + text.slice(at);
}

const ASIDE_MARKER = new RegExp(`${ASIDE_OPEN}(\\d+)${ASIDE_CLOSE}`, "g");
const SLOT_MARKER = new RegExp(`${SLOT_OPEN}(\\d+)${SLOT_CLOSE}`, "g");
// An address of an inline image or link. Brackets and markers end it, so a scan never passes
// the next bracket and a slot never lands inside an attribute.
const ADDRESS = `(https?:[^)\\s\\[\\]${ASIDE_OPEN}${ASIDE_CLOSE}]+)`;
const INLINE_IMAGE = new RegExp(`!\\[([^\\[\\]]*)\\]\\(${ADDRESS}\\)`, "g");
const INLINE_LINK = new RegExp(`\\[([^\\[\\]]+)\\]\\(${ADDRESS}\\)`, "g");

// One line's text: markers set aside, the text escaped, then images, links, bold, italics and
// inline code. Addresses are taken from the escaped text, so they are escaped exactly once.
export function renderInline(text: string): string {
  const aside: string[] = [];
  let out = text.replace(SLOT_MARKER, (marker) => `${ASIDE_OPEN}${aside.push(marker) - 1}${ASIDE_CLOSE}`);
  out = escapeHtml(out);
  out = out.replace(INLINE_IMAGE, (_, alt: string, src: string) => imageForm(stripMarkers(alt), src));
  out = out.replace(INLINE_LINK, (_, label: string, href: string) => linkForm(decodeOnce(href), label));
  out = out.replace(/\*\*([^*]+)\*\*/g, "<strong>$1</strong>");
  out = out.replace(/\*([^*]+)\*/g, "<em>$1</em>");
  out = out.replace(/`([^`]+)`/g, "<code>$1</code>");
  return out.replace(ASIDE_MARKER, (_, index: string) => aside[Number(index)] ?? "");
}

// `linkForm` escapes its address; the address here comes from escaped text already.
function decodeOnce(escaped: string): string {
  return escaped.replace(/&(amp|lt|gt|quot|#39);/g, (_, e: string) => ({ amp: "&", lt: "<", gt: ">", quot: '"', "#39": "'" })[e] ?? "");
}

const LONE_SLOT = new RegExp(`^\\s*${SLOT_OPEN}\\d+${SLOT_CLOSE}\\s*$`);

function renderLines(text: string): string[] {
  const out: string[] = [];
  let code: string[] | null = null;
  let inList = false;
  const closeList = () => {
    if (inList) out.push("</ul>");
    inList = false;
  };
  const closeCode = (lines: string[]) => out.push(`<pre class="mods-desc-pre"><code>${escapeHtml(lines.join("\n"))}</code></pre>`);
  for (const line of text.split("\n")) {
    const trimmed = line.trim();
    if (trimmed.startsWith("```")) {
      if (code) {
        closeCode(code);
        code = null;
      } else {
        closeList();
        code = [];
      }
      continue;
    }
    if (code) {
      code.push(line);
      continue;
    }
    const item = /^[-*]\s+(.+)$/.exec(trimmed);
    if (item) {
      if (!inList) out.push("<ul>");
      inList = true;
      out.push(`<li>${renderInline(item[1])}</li>`);
      continue;
    }
    closeList();
    const heading = /^(#{1,3})\s+(.+)$/.exec(trimmed);
    if (LONE_SLOT.test(line)) out.push(trimmed);
    else if (heading) out.push(`<h${heading[1].length}>${renderInline(heading[2])}</h${heading[1].length}>`);
    else if (trimmed === "") out.push("<br/>");
    else out.push(`<p>${renderInline(trimmed)}</p>`);
  }
  if (code) closeCode(code);
  closeList();
  return out;
}

export function renderMarkdown(input: string): string {
  const slots = new Slots();
  let text = stripMarkers(input).replace(/\r\n/g, "\n");
  text = cutLinkedImages(text, slots);
  text = cutIslands(text, slots, (tag) => ISLAND_ELEMENTS.has(tag.name), true);
  text = cutIslands(text, slots, (tag) => tag.name === "a", true);
  text = cutIslands(text, slots, (tag) => LONE_TAGS.has(tag.name), false);
  let html = renderLines(text).join("\n");
  for (let pass = 0; pass < 8 && html.includes(SLOT_OPEN); pass++) {
    html = html.replace(SLOT_MARKER, (_, index: string) => slots.html[Number(index)] ?? "");
  }
  return stripMarkers(html);
}
