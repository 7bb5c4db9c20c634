// @vitest-environment jsdom
// The result list in a document: which cards a change of the browser's state draws again. Each
// card draws one download icon, so the icon's renders count the cards'.
import { act, createElement, type ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DEFAULT_ENDPOINTS } from "../src/bridge/endpoints";
import { ResultList } from "../src/screens/mods/ResultList";
import { BrowserContext } from "../src/screens/mods/use-browser";
import { LauncherContext } from "../src/shell/launcher-context";
import type { Launcher } from "../src/state/launcher";
import { ContentBrowser } from "../src/state/mods/browser";
import type { ContentProject } from "../src/state/mods/records";
import { Store } from "../src/state/store";
import { fakeDeps } from "./fake-deps";

const drawn = vi.hoisted(() => ({ cards: 0 }));
vi.mock("lucide-react", async (real) => ({
  ...(await real<Record<string, unknown>>()),
  Download: () => {
    drawn.cards++;
    return null;
  },
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const project = (key: string): ContentProject => ({ key, slug: key, title: key, description: "d", downloads: 1, follows: 2, author: "a", project_type: "mod" });

function mountList() {
  const fake = fakeDeps({ fetch: () => ({ hits: [], total_hits: 0 }) });
  const browser = new ContentBrowser({
    deps: fake.deps,
    t: (key) => key,
    notify: () => {},
    jobs: { start: () => {}, setPercent: () => {}, finish: () => {}, makeId: (p) => p },
    endpoints: () => DEFAULT_ENDPOINTS,
    openModpacksTab: () => {},
    selectedModTitle: () => {},
  });
  const launcher = { t: (key: string) => key, settings: { state: new Store({}) } } as unknown as Launcher;
  const host = document.createElement("div");
  document.body.append(host);
  const root = createRoot(host);
  const tree: ReactNode = createElement(LauncherContext.Provider, { value: launcher }, createElement(BrowserContext.Provider, { value: browser }, createElement(ResultList)));
  act(() => root.render(tree));
  return { browser, host, unmount: () => act(() => root.unmount()) };
}

let unmount = () => {};
afterEach(() => unmount());

describe("result cards", () => {
  it("draws again only the cards whose shown state changed", () => {
    const list = mountList();
    unmount = list.unmount;
    const { browser, host } = list;
    const keys = Array.from({ length: 30 }, (_, i) => `P${i}`);
    act(() => browser.state.update({ results: { modrinth: keys.map(project), curseforge: [] }, totals: { modrinth: 30, curseforge: 0 }, instance: { id: "i1", game_version: "1.20.1", loader: "fabric" } }));
    expect(host.querySelectorAll("[data-testid=mods-card]").length).toBe(30);

    // Typing, the loading flag and the page's answers of other kinds leave every card as drawn.
    drawn.cards = 0;
    act(() => browser.state.update({ search: "s" }));
    act(() => browser.state.update({ loading: true }));
    act(() => browser.state.update({ loading: false, versionsLoading: true }));
    expect(drawn.cards).toBe(0);

    // A project found installed draws its card alone.
    act(() => browser.state.update({ installedKeys: new Set(["P3"]) }));
    expect(drawn.cards).toBe(1);
    expect(host.querySelector("[data-key=P3]")?.hasAttribute("data-installed")).toBe(true);

    // An install under way disables every card's button, and each card shows it.
    drawn.cards = 0;
    act(() => browser.state.update({ installingKey: "P5" }));
    expect(drawn.cards).toBe(30);
    expect(host.querySelector("[data-key=P5] [data-testid=mods-quick-install]")?.textContent).toBe("mods.installing");
    expect(host.querySelector("[data-key=P6] [data-testid=mods-quick-install]")?.hasAttribute("disabled")).toBe(true);
  });
});
