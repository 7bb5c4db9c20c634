// Form controls that the webview leaves to the desktop theme unless the page styles them: no
// screen may use a <select> or a radio button, and checkboxes, number fields and sliders carry
// the page's own class.
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";

const SRC = join(import.meta.dirname, "..", "src");
const NEEDS_CLASS: Record<string, string> = { checkbox: "accent-checkbox", number: "no-number-spin", range: "settings-range" };

function pageSources(): string[] {
  return readdirSync(SRC, { recursive: true, withFileTypes: true })
    .filter((f) => f.isFile() && f.name.endsWith(".tsx"))
    .map((f) => join(f.parentPath, f.name));
}

// Each problem as "file: what", for the whole element text from "<input" to its "/>".
function themeDrawnControls(file: string, text: string): string[] {
  const found: string[] = [];
  if (/<select[\s>]/.test(text)) found.push(`${file}: <select>`);
  for (const match of text.matchAll(/<input\b/g)) {
    const element = text.slice(match.index, text.indexOf("/>", match.index));
    const type = /\btype="([a-z-]+)"/.exec(element)?.[1];
    if (type === "radio") found.push(`${file}: radio`);
    else if (type && NEEDS_CLASS[type] && !element.includes(NEEDS_CLASS[type])) found.push(`${file}: ${type} without ${NEEDS_CLASS[type]}`);
  }
  return found;
}

describe("page controls", () => {
  it("finds each kind of bare control", () => {
    const sample = `<select value={v}></select>
      <input type="radio" />
      <input
        type="checkbox"
        onChange={(e) => set(e.target.checked)}
      />
      <input type="number" className="glass-control" />
      <input type="range" className="settings-range" />`;
    expect(themeDrawnControls("x.tsx", sample)).toEqual(["x.tsx: <select>", "x.tsx: radio", "x.tsx: checkbox without accent-checkbox", "x.tsx: number without no-number-spin"]);
  });

  it("no screen or widget leaves one to the desktop theme", () => {
    const found = pageSources().flatMap((path) => themeDrawnControls(relative(SRC, path), readFileSync(path, "utf8")));
    expect(found).toEqual([]);
  });
});
