// @vitest-environment jsdom
// The size on an instance card counts mods and packs only, and says so in every language.
import { act, createElement } from "react";
import { createRoot } from "react-dom/client";
import { describe, expect, it } from "vitest";
import { formatSize, translate } from "../src/i18n";
import { InstanceFacts } from "../src/screens/instances/InstanceCard";
import { LauncherContext } from "../src/shell/launcher-context";
import type { InstanceListEntry } from "../src/state/instances";
import type { Launcher } from "../src/state/launcher";
import { Store } from "../src/state/store";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const entry: InstanceListEntry = {
  id: "big",
  name: "Big Pack",
  game_version: "1.20.1",
  loader: "fabric",
  loader_version: "0.15.7",
  icon_path: null,
  created_at: 1,
  play_time_seconds: 0,
  last_played_at: null,
  mods_count: 300,
  resourcepacks_count: 2,
  shaderpacks_count: 1,
  total_size_bytes: 1_610_612_736,
  directory: "/i/big",
};

function sizeText(language: string, sizeWords: "shown" | "tooltip" = "shown"): string {
  const launcher = { t: (key: string, values?: Record<string, unknown>) => translate(language, key, values), settings: { state: new Store({ language }) } } as unknown as Launcher;
  const host = document.createElement("div");
  const root = createRoot(host);
  act(() => root.render(createElement(LauncherContext.Provider, { value: launcher }, createElement(InstanceFacts, { entry, sizeWords }))));
  // The fact that shows the size, however it is marked.
  const size = formatSize(language, entry.total_size_bytes);
  const fact = [...host.querySelectorAll("span")].find((s) => s.children.length === 0 && (s.textContent ?? "").endsWith(size));
  const text = sizeWords === "shown" ? (fact?.textContent ?? "") : (fact?.getAttribute("title") ?? "");
  act(() => root.unmount());
  return text;
}

describe("instance card size", () => {
  it.each([
    ["en", "mods and packs"],
    ["ru", "моды и паки"],
    ["de", "Mods und Pakete"],
    ["es", "mods y paquetes"],
  ])("%s names what the size counts", (language, words) => {
    expect(sizeText(language)).toBe(`${words} ${formatSize(language, entry.total_size_bytes)}`);
    // The detail's header, short of room, keeps the words in the size's tooltip.
    expect(sizeText(language, "tooltip")).toBe(`${words} ${formatSize(language, entry.total_size_bytes)}`);
  });
});
