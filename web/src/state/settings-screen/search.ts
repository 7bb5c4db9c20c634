// The settings screen's search: which controls a query finds, and in which tab they live.
export type SettingsTabId = "game" | "versions" | "launcher";
export type GameSubTab = "general" | "java";

export interface SearchEntry {
  id: string;
  tab: SettingsTabId;
  sub?: GameSubTab;
  keys: string[];
}

// A key starting with "." replaces the last part of the full key before it.
function expand(keys: string[]): string[] {
  const out: string[] = [];
  for (const key of keys) {
    if (key.startsWith(".") && out.length > 0) {
      const previous = out[out.length - 1];
      out.push(previous.slice(0, previous.lastIndexOf(".")) + key);
    } else out.push(key);
  }
  return out;
}

const entry = (id: string, tab: SettingsTabId, keys: string[], sub?: GameSubTab): SearchEntry => ({ id, tab, sub, keys: expand(keys) });
const G = (id: string, sub: GameSubTab, keys: string[]) => entry(id, "game", keys, sub);
const V = (id: string, keys: string[]) => entry(id, "versions", keys);
const L = (id: string, keys: string[]) => entry(id, "launcher", keys);

export const SEARCH_INDEX: SearchEntry[] = [
  G("game.showConsole", "general", ["settings.game.showConsoleOnLaunch.label"]),
  G("game.closeLauncher", "general", ["settings.game.closeLauncherOnStart.label"]),
  G("game.checkProcesses", "general", ["settings.game.checkGameProcesses.label"]),
  G("game.gameDirectory", "general", ["settings.game.gameDirectory.label", ".hint", ".defaultPathHint"]),
  G("game.windowSize", "general", ["settings.game.windowSize.label"]),
  G("game.ram", "java", ["settings.game.ram.label", "settings.game.subtab.java"]),
  G("game.java", "java", [
    "settings.game.subtab.java",
    "javaSettings.description",
    "javaSettings.useCustomArgs.label",
    "javaSettings.preferIpv6.label",
    "javaSettings.javaPath.label",
    "javaSettings.memory.title",
    "javaSettings.jvmArgs.title",
    "javaSettings.actions.verify",
    "javaSettings.actions.reinstall",
  ]),
  V("versions.showSnapshots", ["settings.versions.showSnapshots.label", "settings.tab.versions"]),
  V("versions.showAlpha", ["settings.versions.showAlpha.label"]),
  V("versions.forgeProxy", ["settings.versions.forgeProxyFallback.label"]),
  V("versions.loaderFilter", ["settings.versions.loaderFilter.label"]),
  V("versions.versionFilter", ["settings.versions.versionFilter.label"]),
  V("versions.available", ["settings.versions.available.label", "settings.card.versions"]),
  L("launcher.updates", ["settings.card.updates", "settings.updates.checkOnStart.label", "settings.updates.autoInstall.label", "settings.updates.checkNow"]),
  L("launcher.openOnProfiles", ["settings.launcher.openOnProfilesTab.label", "settings.card.customization"]),
  L("launcher.uiSounds", ["settings.launcher.uiSounds.label"]),
  L("launcher.discordRpc", ["settings.launcher.discordRpc.label", ".hint"]),
  L("launcher.minimizeToTray", ["settings.launcher.minimizeToTray.label"]),
  L("launcher.autostart", ["settings.launcher.autostart.label"]),
  L("launcher.splitView", ["settings.launcher.splitView.label", ".hint"]),
  L("launcher.disableAnimations", ["settings.launcher.disableAnimations.label"]),
  L("launcher.hideBanners", ["settings.launcher.hideBanners.label", ".hint"]),
  L("launcher.disableThematicDecorations", ["settings.launcher.disableThematicDecorations.label", ".hint"]),
  L("launcher.language", ["settings.launcher.interfaceLanguage.label", "settings.card.interfaceLanguage"]),
  L("launcher.accentColor", ["settings.launcher.accentColor.label"]),
  L("launcher.backgroundImage", ["settings.launcher.backgroundImage.label", ".hint"]),
  L("launcher.backgroundBlur", ["settings.launcher.backgroundBlur.label"]),
  L("launcher.customThemes", [
    "settings.launcher.customThemes.label",
    ".hint",
    ".default",
    ".importZip",
    ".create",
    ".openFolder",
    ".editCss",
    ".delete",
  ]),
  L("launcher.sidebarPosition", ["settings.launcher.sidebarPosition.label"]),
  L("launcher.sidebarOrder", ["settings.launcher.sidebarOrder.label"]),
  L("launcher.resetSettings", ["settings.launcher.resetSettings.button"]),
  L("launcher.cache", ["settings.launcher.cache.label", ".description"]),
  L("launcher.backup", ["settings.launcher.backup.title", ".exportButton", ".importButton", ".hint"]),
];

export const THEMATIC_ID = "launcher.disableThematicDecorations";

// 1 October to 1 November inclusive, by the local date.
export function inThematicPeriod(now: Date): boolean {
  const month = now.getMonth();
  return month === 9 || (month === 10 && now.getDate() === 1);
}

export interface SearchResult {
  active: boolean;
  matches: Set<string>;
  // The entries that may be shown at all (the thematic one only in its period).
  entries: SearchEntry[];
}

export function searchSettings(query: string, text: (key: string) => string, now: Date): SearchResult {
  const q = query.trim().toLowerCase();
  const entries = SEARCH_INDEX.filter((e) => e.id !== THEMATIC_ID || inThematicPeriod(now));
  if (!q) return { active: false, matches: new Set(entries.map((e) => e.id)), entries };
  const matches = new Set(entries.filter((e) => e.keys.map(text).join(" ").toLowerCase().includes(q)).map((e) => e.id));
  return { active: true, matches, entries };
}

// The tab to switch to when the active one holds no match: the first match's tab in index order.
export function tabForMatches(result: SearchResult, active: SettingsTabId): SettingsTabId {
  if (!result.active || result.matches.size === 0) return active;
  const found = result.entries.filter((e) => result.matches.has(e.id));
  if (found.some((e) => e.tab === active)) return active;
  return found[0].tab;
}
