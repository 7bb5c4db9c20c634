import { JSDOM } from "jsdom";
import { describe, expect, it } from "vitest";
import { sanitizeHtml } from "../src/state/mods/description/html";
import { renderMarkdown } from "../src/state/mods/description/markdown";
import { DESCRIPTION_LIMIT, descriptionPurifier, renderDescription } from "../src/state/mods/description/purify";

const LINK = 'target="_blank" rel="noreferrer noopener" class="mods-desc-link"';
const img = (src: string, alt = "", width = "") => `<img alt="${alt}" src="${src}"${width ? ` width="${width}"` : ""} class="mods-desc-img" loading="lazy" />`;

describe("HTML sanitiser", () => {
  it.each([
    ["scripts and styles go with their content", "<p>a<script>x()</script>b<STYLE>p{}</style>c</p>", "<p>abc</p>"],
    ["frames and form controls lose their tags only", "<form><input value=1>t<IFRAME src=x>in</iframe></form>", "tin"],
    ["an event handler on a paragraph is gone", '<p onclick="x()" class=k>t</p>', "<p>t</p>"],
    ["a link with an allowed address is rebuilt", '<a href="https://e.org/x?a=1&amp;b=2" style="x">go</a>', `<a href="https://e.org/x?a=1&amp;b=2" ${LINK}>go</a>`],
    ["a link to another kind of address keeps only its text", '<a href="javascript:alert(1)">t</a><a href="&#106;avascript:x">u</a>', "tu"],
    ["an opening link without a closing tag and a stray closing tag go", '<a href="https://x" style="a">t</p></a>', `<a href="https://x" ${LINK}>t</p></a>`],
    ["an unclosed link leaves nothing of its tag", '<a href="https://x" onclick=1 style="a">t', "t"],
    ["an image with an allowed address is rebuilt with alt and width", "<IMG SRC='https://i/a.png' alt=\"a&quot;b\" width=640 onerror=x>", img("https://i/a.png", "a&quot;b", "640")],
    ["a width that is not 1 to 4 digits is left out", '<img src="https://i/a.png" width="100%">', img("https://i/a.png")],
    ["an image whose source is not http or https disappears", '<img src="asset://localhost/etc/passwd"><img src="data:image/png;base64,AA"><img>', ""],
    ["table tags vanish, their text stays", "<table><tr><td>cell</td></tr></table>", "cell"],
    ["only whole tag names are allowed", "<abbr>x</abbr><audio src=x>y</audio><bx>z</bx>", "xyz"],
    ["an align center in capitals gives the centre class only", '<DIV ALIGN="CENTER" id=a>t</DIV>', '<div class="mods-desc-center">t</div>'],
    ["a centred style gives the centre class", '<p style="color:red; text-align : center">t</p>', '<p class="mods-desc-center">t</p>'],
    ["br and hr become their forms", "a<BR>b<hr size=3>", 'a<br/>b<hr class="mods-desc-hr" />'],
  ])("%s", (_, input, output) => {
    expect(sanitizeHtml(input)).toBe(output);
  });
});

describe("markdown renderer", () => {
  it.each([
    ["headings up to three hash signs; four stay a paragraph", "# A\n## B\n### C\n#### D", "<h1>A</h1>\n<h2>B</h2>\n<h3>C</h3>\n<p>#### D</p>"],
    ["a numbered line is a paragraph", "1. first", "<p>1. first</p>"],
    ["a list directly followed by a paragraph closes first", "- a\n* b\npara", "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n<p>para</p>"],
    ["a blank line is a break; CRLF counts as LF", "a\r\n\r\nb", "<p>a</p>\n<br/>\n<p>b</p>"],
    ["an open code block is closed and escaped at the end", "x\n```\n<b>&</b>\n  y", '<p>x</p>\n<pre class="mods-desc-pre"><code>&lt;b&gt;&amp;&lt;/b&gt;\n  y</code></pre>'],
    ["bold comes before italics", "**bold** and *it* and `c<d`", "<p><strong>bold</strong> and <em>it</em> and <code>c&lt;d</code></p>"],
    ["inline images and links, addresses escaped once", "![a\"b](https://i/x.png?a=1&b=2) [site](https://e.org/?q=1&r=2)", `<p>${img("https://i/x.png?a=1&amp;b=2", "a&quot;b")} <a href="https://e.org/?q=1&amp;r=2" ${LINK}>site</a></p>`],
    ["links to other addresses stay text", "[x](javascript:alert(1)) ![y](data:x)", "<p>[x](javascript:alert(1)) ![y](data:x)</p>"],
    ["an HTML island passes through its slot", '<div align="center">\n<img src="https://i/a.png">\n</div>\ntext', `<div class="mods-desc-center">\n${img("https://i/a.png")}\n</div>\n<p>text</p>`],
    ["a linked image becomes an image inside the link form", '[<img src="https://i/b.png">](https://e.org/p)', `<a href="https://e.org/p" ${LINK}>${img("https://i/b.png")}</a>`],
    ["a linked image with another address keeps the image alone", '[<img src="https://i/b.png">](ftp://e.org/p)', img("https://i/b.png")],
    ["a linked image without an allowed image vanishes", 'a [<img src="file:///etc/passwd">](https://e.org)', "<p>a</p>"],
    ["an island inside a paragraph line stays inline", 'see <a href="https://e.org">here</a> now', `<p>see <a href="https://e.org" ${LINK}>here</a> now</p>`],
  ])("%s", (_, input, output) => {
    expect(renderMarkdown(input)).toBe(output);
  });
});

const { window } = new JSDOM("");
const purify = descriptionPurifier(window as never);

function parsed(html: string) {
  const box = window.document.createElement("div");
  box.innerHTML = html;
  return [...box.querySelectorAll("*")];
}

describe("descriptions against hostile bodies", () => {
  const hostile: [string, string, "markdown" | "html"][] = [
    ["a slot inside another island's attribute", '<a href="https://h/[<img src="https://a/i.png">](https://x/onmouseover=alert(1)//)">t</a>', "markdown"],
    ["marker characters in the input", '\uE0000\uE001<a href="https://h/\uE0000\uE001">t</a>![\uE0100\uE011](https://i/x.png)', "markdown"],
    ["an island inside an inline image's text", '![<a href="https://q">x</a>](https://i/x.png) [t](https://a/<br>)', "markdown"],
    ["script-like addresses", '<a href=" JaVaScRiPt:alert(1)">a</a><img src="vbscript:x"><a href="https://ok" onclick="x">b</a>', "html"],
    ["broken nesting and unclosed tags", '<p><b><a href="https://x"><img src="https://i" onerror=alert(1)//</a><svg><script>alert(1)</script>', "html"],
    ["attributes smuggled in quotes", '<img src="https://i/a.png" alt=\'x" onerror="alert(1)\'><p style="background:url(javascript:x)">t</p>', "html"],
    ["comments, styles and iframes", '<!-- <img src=x onerror=alert(1)> --><style>*{}</style><iframe srcdoc="<script>x</script>"></iframe>t', "html"],
    ["markdown around raw handlers", '<span onmouseover="alert(1)">x</span>\n<details open ontoggle=alert(1)>', "markdown"],
  ];
  it.each(hostile)("%s", (_, body, format) => {
    const html = renderDescription(body, format, purify);
    for (const el of parsed(html)) {
      expect(["A", "IMG", "BR", "HR", "P", "DIV", "SPAN", "CENTER", "UL", "LI", "STRONG", "EM", "B", "CODE", "PRE", "H1"]).toContain(el.tagName);
      for (const attr of [...el.attributes]) {
        expect(["href", "target", "rel", "class", "src", "alt", "width", "loading"]).toContain(attr.name);
        if (attr.name === "href" || attr.name === "src") expect(attr.value).toMatch(/^https?:/i);
        if (attr.name === "class") expect(attr.value).toMatch(/^mods-desc-(link|img|hr|center|pre)$/);
      }
      if (el.tagName === "A") {
        expect(el.getAttribute("target")).toBe("_blank");
        expect(el.getAttribute("rel")).toBe("noreferrer noopener");
      }
    }
    expect(html).not.toMatch(/[\uE000\uE001\uE010\uE011]/);
  });

  it("keeps the first island out of the second's address", () => {
    const html = renderDescription(hostile[0][1], "markdown", purify);
    const links = parsed(html).filter((el) => el.tagName === "A");
    expect(links.map((a) => a.getAttribute("href"))).toEqual(["https://h///)"]);
    expect(html).not.toContain("onmouseover");
  });

  it("cuts a body over the limit before rendering", () => {
    const html = renderDescription("a".repeat(DESCRIPTION_LIMIT + 10) + "TAIL", "markdown", purify);
    expect(html).not.toContain("TAIL");
    expect(html.length).toBeLessThan(DESCRIPTION_LIMIT + 100);
  });

  it("drops classes outside the vocabulary and keeps link attributes", () => {
    const html = purify('<a href="https://x" class="evil mods-desc-link">t</a><p class="x">p</p>');
    expect(html).toBe('<a href="https://x" class="mods-desc-link" target="_blank" rel="noreferrer noopener">t</a><p>p</p>');
  });
});
