// What Discord shows of the launcher: built from the window's state, sent when one of its inputs
// changes. The texts come from the dictionaries; failures of both commands are ignored.
import type { Translate } from "../i18n";
import type { Tab } from "./navigation";
import type { GameStatus } from "./play/context";
import type { Store } from "./store";

export interface PresenceInputs {
  enabled: boolean;
  tab: Tab;
  language: string;
  modTitle: string | null;
  instanceName: string | null;
  instanceVersion: string | null;
  instanceLoader: string | null;
  status: GameStatus;
  playLoader: string | null;
  playVersion: string | null;
}

export interface PresenceUpdate {
  details: string;
  state: string | null;
  tab: string;
}

const LOADER_NAMES: Record<string, string> = { fabric: "Fabric", forge: "Forge", quilt: "Quilt", neoforge: "NeoForge", vanilla: "Vanilla" };
const TABS_WITH_TEXT = new Set<Tab>(["play", "settings", "mods", "modpacks", "friends", "rooms", "accounts"]);

const present = (v: string | null | undefined): string | null => (v && v.trim() ? v.trim() : null);

// "name · loader · version" of the running game, with whatever of the three is known.
export function playingLine(i: PresenceInputs): string {
  const name = present(i.instanceName);
  const version = present(i.instanceVersion) ?? present(i.playVersion);
  const loader = LOADER_NAMES[(present(i.instanceLoader) ?? present(i.playLoader) ?? "").toLowerCase()] ?? null;
  const build = [loader, version].filter((v) => v !== null).join(" · ") || null;
  if (name && build) return `${name} · ${build}`;
  return name ?? build ?? "Minecraft";
}

// The update to send, or null when presence is off (the caller clears it).
export function presenceUpdate(i: PresenceInputs, t: Translate): PresenceUpdate | null {
  if (!i.enabled) return null;
  if (i.status === "running") return { details: t("app.discord.playing"), state: playingLine(i), tab: "play" };
  const key = TABS_WITH_TEXT.has(i.tab) ? i.tab : "play";
  const state = i.tab === "mods" ? present(i.modTitle) : i.tab === "modpacks" ? present(i.instanceName) : null;
  return { details: t(`app.discord.${key}`), state, tab: i.tab };
}

export interface PresenceDeps {
  inputs(): PresenceInputs;
  t(language: string): Translate;
  update(payload: PresenceUpdate): Promise<unknown>;
  clear(): Promise<unknown>;
}

// Re-evaluates whenever a watched store changes, and sends only when an input really changed.
export function followPresence(stores: Store<unknown>[], deps: PresenceDeps): () => void {
  let last = "";
  const evaluate = () => {
    const inputs = deps.inputs();
    const key = JSON.stringify(inputs);
    if (key === last) return;
    last = key;
    const update = presenceUpdate(inputs, deps.t(inputs.language));
    (update ? deps.update(update) : deps.clear()).catch(() => {});
  };
  const offs = stores.map((s) => s.subscribe(evaluate));
  evaluate();
  return () => offs.forEach((off) => off());
}
