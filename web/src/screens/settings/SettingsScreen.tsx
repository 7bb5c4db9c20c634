// The settings screen: a search over every control, the game, versions and launcher tabs, and
// the game tab's two sections.
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { ask, open } from "../../bridge/dialog";
import { useLauncher, useT } from "../../shell/launcher-context";
import { useStore } from "../../state/react";
import type { SettingsPatch } from "../../state/settings-record";
import { searchSettings, tabForMatches, type GameSubTab, type SettingsTabId } from "../../state/settings-screen/search";
import { systemMemory } from "../../state/settings-screen/values";
import { VersionsTab } from "../../state/settings-screen/versions";
import { TextInput } from "../../widgets/TextInput";
import { GameTab } from "./game/GameTab";
import { LauncherTab } from "./launcher/LauncherTab";
import { VersionsTabView } from "./versions/VersionsTabView";

const TABS: SettingsTabId[] = ["game", "versions", "launcher"];

// A bar of tabs with a highlight under the active one; pressing another tab plays the tab sound.
function TabBar<T extends string>({ tabs, active, label, onChange, testId }: { tabs: T[]; active: T; label(tab: T): string; onChange(tab: T): void; testId: string }) {
  const launcher = useLauncher();
  const bar = useRef<HTMLDivElement>(null);
  const [mark, setMark] = useState<{ left: number; width: number } | null>(null);
  useLayoutEffect(() => {
    const measure = () => {
      const el = bar.current?.querySelector<HTMLElement>(`[data-tab-id="${active}"]`);
      if (el) setMark({ left: el.offsetLeft, width: el.offsetWidth });
    };
    measure();
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [active, label]);
  return (
    <div ref={bar} className="glass-toolbar relative flex self-center rounded-full p-1" data-testid={testId} data-no-drag>
      {mark && <span className="absolute bottom-1 top-1 rounded-full shadow-[inset_0_0_0_1px_rgba(255,255,255,0.22)] transition-all duration-200" style={{ left: mark.left, width: mark.width, background: "var(--accent-color)" }} />}
      {tabs.map((tab) => (
        <button key={tab} type="button" data-tab-id={tab} aria-pressed={tab === active} className="interactive-press relative z-10 rounded-full px-5 py-1.5 text-sm font-semibold text-white"
          onClick={() => {
            if (tab === active) return;
            launcher.tabSound();
            onChange(tab);
          }}
        >
          {label(tab)}
        </button>
      ))}
    </div>
  );
}

export function SettingsScreen() {
  const launcher = useLauncher();
  const t = useT();
  const { settings, language } = useStore(launcher.settings.state);
  const { settingsTab } = useStore(launcher.shell);
  const selected = useStore(launcher.instances.state).selected;
  const record = settings ?? launcher.settings.current();
  const [query, setQuery] = useState("");
  const [sub, setSub] = useState<GameSubTab>("general");
  const [memoryGb, setMemoryGb] = useState(16);
  const [versions] = useState(
    () =>
      new VersionsTab(launcher.deps, {
        settings: () => launcher.settings.current(),
        notify: (kind, key, values, options) => launcher.notify(kind, key, values, options),
        text: (key, values) => launcher.t(key, values),
        ask: (question) => ask(question),
        openFile: async (name, extensions) => {
          const path = await open({ multiple: false, filters: [{ name, extensions }] });
          return typeof path === "string" && path ? path : null;
        },
      }),
  );
  const profileId = selected?.id;
  useEffect(() => {
    void versions.start();
    launcher.deps
      .call("get_system_memory_gb")
      .then((gb) => setMemoryGb(systemMemory(gb)))
      .catch(() => setMemoryGb(16));
    return () => versions.dispose();
  }, [launcher, versions]);
  // While the screen is open with an instance selected, the game tab edits that instance's settings.
  useEffect(() => {
    if (!profileId) return;
    void launcher.settings.load(profileId);
    return () => void launcher.settings.load();
  }, [launcher, profileId]);

  const save = (patch: SettingsPatch) => launcher.settings.save(patch, profileId);
  const result = useMemo(() => searchSettings(query, (key) => launcher.t(key), new Date()), [query, language, launcher]);
  const setTab = (tab: SettingsTabId) => launcher.shell.update({ settingsTab: tab });
  useEffect(() => {
    const next = tabForMatches(result, launcher.shell.get().settingsTab);
    if (next !== launcher.shell.get().settingsTab) setTab(next);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [query]);

  const shown = (id: string) => result.matches.has(id);
  const tabHasMatch = result.entries.some((e) => e.tab === settingsTab && result.matches.has(e.id));
  const noResults = result.active && result.matches.size === 0;
  const empty = <div className="glass-panel p-6 text-center text-sm text-white/60" data-testid="settings-no-results">{t("settings.search.noResults")}</div>;
  return (
    <div className="mx-auto flex h-full max-w-4xl flex-col gap-3 pb-2" data-testid="screen-settings">
      <div className="w-full">
        <TextInput value={query} onChange={(e) => setQuery(e.target.value)} placeholder={t("settings.search.placeholder")} pill data-testid="settings-search" />
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto pr-1">
        {noResults ? (
          empty
        ) : result.active && !tabHasMatch ? (
          empty
        ) : (
          <>
            {settingsTab === "game" && (
              <div className="flex flex-col gap-3">
                {!result.active && (
                  <TabBar<GameSubTab> tabs={["general", "java"]} active={sub} label={(s) => t(`settings.game.subtab.${s}`)} onChange={setSub} testId="settings-subtabs" />
                )}
                <GameTab
                  record={record}
                  save={save}
                  shown={shown}
                  sections={result.active ? { general: true, java: true } : { general: sub === "general", java: sub === "java" }}
                  memoryGb={memoryGb}
                  language={language}
                />
              </div>
            )}
            {settingsTab === "versions" && <VersionsTabView tab={versions} shown={shown} save={save} />}
            {settingsTab === "launcher" && <LauncherTab record={record} save={save} shown={shown} active={settingsTab === "launcher"} />}
          </>
        )}
      </div>
      <TabBar<SettingsTabId> tabs={TABS} active={settingsTab} label={(tab) => t(`settings.tab.${tab}`)} onChange={setTab} testId="settings-tabs" />
    </div>
  );
}

export default SettingsScreen;
