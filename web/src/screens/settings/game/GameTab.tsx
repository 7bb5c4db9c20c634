import { lazy, Suspense, useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { open } from "../../../bridge/dialog";
import type { Settings } from "../../../bridge/records";
import { useT } from "../../../shell/launcher-context";
import type { SettingsPatch } from "../../../state/settings-record";
import { commitRamMb, commitWindowSize, ramGb, WINDOW_MAX, WINDOW_MIN, type WindowSizeRefusal } from "../../../state/settings-screen/values";
import { Button } from "../../../widgets/Button";
import { SettingsCard, SettingsSlider, SettingsToggle } from "../../../widgets/SettingsWidgets";

// The Java panel is a bundle of its own, shared with the instance settings dialog.
const JavaSettingsPanel = lazy(() => import("../java/JavaSettingsPanel"));

export interface GameTabProps {
  record: Settings;
  save(patch: SettingsPatch): void;
  shown(id: string): boolean;
  sections: { general: boolean; java: boolean };
  memoryGb: number;
  language: string;
}

const numberText = (n: number | null | undefined) => (n === null || n === undefined ? "" : String(n));

type WindowSide = "width" | "height";

function WindowSize({ record, save }: { record: Settings; save(patch: SettingsPatch): void }) {
  const t = useT();
  const [w, setW] = useState(numberText(record.resolution_width));
  const [h, setH] = useState(numberText(record.resolution_height));
  const [refused, setRefused] = useState<Record<WindowSide, WindowSizeRefusal | null>>({ width: null, height: null });
  const messageId = useId();
  const showStored = () => {
    setW(numberText(record.resolution_width));
    setH(numberText(record.resolution_height));
  };
  useEffect(showStored, [record.resolution_width, record.resolution_height]);
  const commit = () => {
    const c = commitWindowSize(w, h);
    // A refused pair is not kept in the fields: they show what is saved, and the line below says
    // what was typed and why it was not taken.
    if (c.kind === "refuse") {
      setRefused({ width: c.width, height: c.height });
      showStored();
      return;
    }
    setRefused({ width: null, height: null });
    if (c.kind === "clear") {
      save({ resolution_width: null, resolution_height: null });
      return;
    }
    save({ resolution_width: c.width, resolution_height: c.height });
    setW(String(c.width));
    setH(String(c.height));
  };
  const onKey = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") commit();
    if (e.key === "Escape") {
      showStored();
      setRefused({ width: null, height: null });
    }
  };
  const name = (side: WindowSide) => t(side === "width" ? "settings.game.windowSize.widthPlaceholder" : "settings.game.windowSize.heightPlaceholder");
  const field = (side: WindowSide, value: string, set: (v: string) => void) => (
    <input
      type="text"
      inputMode="numeric"
      className="glass-control w-28 px-3 py-2 text-sm text-white outline-none placeholder:text-white/35"
      // The shared field's border rule outweighs a utility class.
      style={refused[side] ? { borderColor: "rgba(248, 113, 113, 0.7)" } : undefined}
      value={value}
      placeholder={name(side)}
      aria-label={name(side)}
      aria-invalid={refused[side] !== null}
      aria-describedby={refused[side] ? messageId : undefined}
      onChange={(e) => {
        set(e.target.value);
        if (refused[side]) setRefused({ ...refused, [side]: null });
      }}
      // Moving from one field of the pair to the other is not leaving it: the pair is saved together.
      onBlur={(e) => e.relatedTarget instanceof HTMLElement && e.relatedTarget.dataset.windowSize !== undefined ? undefined : commit()}
      onKeyDown={onKey}
      data-window-size={side}
      data-testid={`window-${side}`}
    />
  );
  const reasons = (["width", "height"] as const).flatMap((side) => {
    const r = refused[side];
    return r ? [t(`settings.game.windowSize.${r.key}`, { field: name(side), value: r.value, min: WINDOW_MIN, max: WINDOW_MAX })] : [];
  });
  return (
    <div className="flex flex-col gap-1.5">
      <div className="flex items-center justify-between gap-4">
        <span className="text-sm text-white/85">{t("settings.game.windowSize.label")}</span>
        <div className="flex items-center gap-2 text-white/50">
          {field("width", w, setW)}×{field("height", h, setH)}
        </div>
      </div>
      {reasons.length > 0 && (
        <div id={messageId} role="alert" className="self-end text-right text-xs text-red-300" data-testid="window-size-refused">
          {reasons.map((text) => (
            <div key={text}>{text}</div>
          ))}
        </div>
      )}
    </div>
  );
}

function Memory({ record, save, memoryGb }: { record: Settings; save(patch: SettingsPatch): void; memoryGb: number }) {
  const t = useT();
  const [dragged, setDragged] = useState<number | null>(null);
  const [editing, setEditing] = useState(false);
  const [text, setText] = useState("");
  const field = useRef<HTMLInputElement>(null);
  const stored = ramGb(record.ram_mb);
  const value = dragged ?? stored;
  useEffect(() => {
    if (editing) field.current?.select();
  }, [editing]);
  const commit = () => {
    const mb = commitRamMb(text, memoryGb);
    if (mb !== null) save({ ram_mb: mb });
    setEditing(false);
  };
  const right = editing ? (
    <span className="flex items-center gap-1 text-sm text-white/70">
      <input
        ref={field}
        autoFocus
        type="number"
        min={1024}
        max={memoryGb * 1024}
        className="glass-control no-number-spin w-24 px-2 py-1 text-sm text-white outline-none"
        value={text}
        onChange={(e) => setText(e.target.value)}
        onBlur={commit}
        onKeyDown={(e) => {
          if (e.key === "Enter") commit();
          if (e.key === "Escape") setEditing(false);
        }}
        data-testid="ram-mb"
      />
      {t("settings.game.ram.mbUnit")}
    </span>
  ) : (
    <button
      type="button"
      className="glass-chip px-2.5 py-1 text-sm font-semibold text-white"
      title={t("settings.game.ram.editInMbHint")}
      onClick={() => {
        setText(String(record.ram_mb ?? 4096));
        setEditing(true);
      }}
      data-testid="ram-gb"
    >
      {t("settings.game.ram.gbValue", { gb: Math.min(memoryGb, Math.max(1, value)) })}
    </button>
  );
  return (
    <SettingsSlider
      label={t("settings.game.ram.label")}
      min={1}
      max={memoryGb}
      value={value}
      onChange={(v) => setDragged(v)}
      onCommit={(v) => {
        setDragged(null);
        save({ ram_mb: v * 1024 });
      }}
      right={right}
      testId="game.ram"
    />
  );
}

export function GameTab({ record, save, shown, sections, memoryGb, language }: GameTabProps) {
  const t = useT();
  const yes = t("settings.common.yes");
  const no = t("settings.common.no");
  const chooseDir = async () => {
    const chosen = await open({ directory: true, multiple: false }).catch(() => null);
    if (typeof chosen === "string" && chosen.trim()) save({ game_directory: chosen });
  };
  const general = ["game.showConsole", "game.closeLauncher", "game.checkProcesses", "game.gameDirectory", "game.windowSize"].some(shown);
  const java = shown("game.ram") || shown("game.java");
  return (
    <div className="flex flex-col gap-4">
      {sections.general && general && (
        <SettingsCard title={t("settings.game.subtab.general")} testId="settings-game-general">
          {shown("game.showConsole") && (
            <SettingsToggle
              label={t("settings.game.showConsoleOnLaunch.label")}
              value={record.show_console_on_launch}
              onChange={(v) => save({ show_console_on_launch: v })}
              yesLabel={t("settings.common.toggle.on")}
              noLabel={t("settings.common.toggle.off")}
              testId="game.showConsole"
            />
          )}
          {shown("game.closeLauncher") && (
            <SettingsToggle label={t("settings.game.closeLauncherOnStart.label")} value={record.close_launcher_on_game_start} onChange={(v) => save({ close_launcher_on_game_start: v })} yesLabel={yes} noLabel={no} />
          )}
          {shown("game.checkProcesses") && (
            <SettingsToggle label={t("settings.game.checkGameProcesses.label")} value={record.check_game_processes} onChange={(v) => save({ check_game_processes: v })} yesLabel={yes} noLabel={no} />
          )}
          {shown("game.gameDirectory") && (
            <div className="flex flex-col gap-1">
              <div className="flex items-center justify-between gap-4">
                <span className="text-sm text-white/85">{t("settings.game.gameDirectory.label")}</span>
                <div className="flex min-w-0 items-center gap-2">
                  <span className="truncate text-sm text-white/60" data-testid="game-directory" title={record.game_directory || t("settings.game.gameDirectory.defaultPathHint")} data-tip-overflow>
                    {record.game_directory || t("settings.game.gameDirectory.defaultPathHint")}
                  </span>
                  <Button size="sm" onClick={() => void chooseDir()}>
                    {t("settings.game.gameDirectory.choose")}
                  </Button>
                  <Button size="sm" variant="ghost" disabled={!record.game_directory} onClick={() => save({ game_directory: null })}>
                    {t("settings.common.reset")}
                  </Button>
                </div>
              </div>
              <div className="ui-caption text-xs text-white/45">{t("settings.game.gameDirectory.hint")}</div>
            </div>
          )}
          {shown("game.windowSize") && <WindowSize record={record} save={save} />}
        </SettingsCard>
      )}
      {sections.java && java && (
        <SettingsCard title={t("settings.game.subtab.java")} testId="settings-game-java">
          {shown("game.ram") && <Memory record={record} save={save} memoryGb={memoryGb} />}
          {shown("game.java") && (
            <Suspense fallback={null}>
              <JavaSettingsPanel language={language} systemMemoryGb={memoryGb} />
            </Suspense>
          )}
        </SettingsCard>
      )}
    </div>
  );
}
