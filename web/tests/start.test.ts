import { describe, expect, it } from "vitest";
import { chooseRoot, isLinuxUserAgent } from "../src/shell/start";

describe("page start", () => {
  it("shows the console interface only for view=game-console", () => {
    const cases: [string, string][] = [
      ["", "main"],
      ["?view=game-console", "game-console"],
      ["?x=1&view=game-console", "game-console"],
      ["?view=Game-Console", "main"],
      ["?view=", "main"],
      ["?view=settings", "main"],
    ];
    for (const [search, root] of cases) expect(chooseRoot(search), search).toBe(root);
  });

  it("simplifies effects on Linux but not on Android", () => {
    expect(isLinuxUserAgent("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15")).toBe(true);
    expect(isLinuxUserAgent("Mozilla/5.0 (Linux; Android 14; Pixel 8)")).toBe(false);
    expect(isLinuxUserAgent("Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)")).toBe(false);
  });
});
