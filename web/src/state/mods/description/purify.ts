// The last pass over a rendered description: DOMPurify keeps the renderers' vocabulary only, so
// whatever slips through them still cannot run, load a local file or leave the page.
import createDOMPurify, { type WindowLike } from "dompurify";
import { sanitizeHtml } from "./html";
import { renderMarkdown } from "./markdown";

export const DESCRIPTION_TAGS = ["a", "img", "br", "hr", "p", "div", "span", "center", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "li", "blockquote", "strong", "em", "b", "i", "u", "code", "pre"];
export const DESCRIPTION_ATTRIBUTES = ["href", "target", "rel", "class", "src", "alt", "width", "loading"];
export const DESCRIPTION_CLASSES = new Set(["mods-desc-link", "mods-desc-img", "mods-desc-hr", "mods-desc-center", "mods-desc-pre"]);
// Bodies longer than this are cut before rendering.
export const DESCRIPTION_LIMIT = 256 * 1024;

export type DescriptionFormat = "markdown" | "html";
export type Purify = (html: string) => string;

export function descriptionPurifier(window: WindowLike): Purify {
  const purify = createDOMPurify(window);
  purify.addHook("uponSanitizeAttribute", (_node, data) => {
    if (data.attrName !== "class") return;
    const kept = data.attrValue.split(/\s+/).filter((c) => DESCRIPTION_CLASSES.has(c));
    if (kept.length === 0) data.keepAttr = false;
    else data.attrValue = kept.join(" ");
  });
  purify.addHook("afterSanitizeAttributes", (node) => {
    if (node.nodeName !== "A") return;
    node.setAttribute("target", "_blank");
    node.setAttribute("rel", "noreferrer noopener");
  });
  const config = {
    ALLOWED_TAGS: DESCRIPTION_TAGS,
    ALLOWED_ATTR: DESCRIPTION_ATTRIBUTES,
    ALLOWED_URI_REGEXP: /^https?:/i,
    ALLOW_DATA_ATTR: false,
    ALLOW_ARIA_ATTR: false,
    ALLOW_UNKNOWN_PROTOCOLS: false,
  };
  return (html) => purify.sanitize(html, config) as string;
}

// The markup of a project body: the renderer of its format, then DOMPurify.
export function renderDescription(body: string, format: DescriptionFormat, purify: Purify): string {
  const text = body.length > DESCRIPTION_LIMIT ? body.slice(0, DESCRIPTION_LIMIT) : body;
  return purify(format === "html" ? sanitizeHtml(text) : renderMarkdown(text));
}
