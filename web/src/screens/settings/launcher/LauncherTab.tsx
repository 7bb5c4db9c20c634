import { useLayoutEffect, useRef, useState } from "react";
import { open } from "../../../bridge/dialog";
import type { Settings } from "../../../bridge/records";
import { LANGUAGES, type Language } from "../../../i18n";
import { tabLabelKey } from "../../../shell/Sidebar";
import { useLauncher, useT } from "../../../shell/launcher-context";
import { sidebarPosition, type SidebarPosition } from "../../../state/navigation";
import { useStore } from "../../../state/react";
import type { SettingsPatch } from "../../../state/settings-record";
import { moveTab } from "../../../state/settings-screen/values";
import { Button } from "../../../widgets/Button";
import { SettingsCard, SettingsToggle } from "../../../widgets/SettingsWidgets";
import { Dropdown, DropdownOption } from "../../../widgets/Dropdown";
import { AccentColorPicker } from "./AccentColorPicker";
import { BackupBlock, CacheBlock, ResetButton } from "./LauncherBlocks";
import { ThemesBlock } from "./ThemesBlock";
import { UpdatesBlock } from "./UpdatesBlock";

export interface LauncherTabProps {
  record: Settings;
  save(patch: SettingsPatch): void;
  shown(id: string): boolean;
  active: boolean;
}

function LanguagePills() {
  const launcher = useLauncher();
  const t = useT();
  const { language } = useStore(launcher.settings.state);
  const bar = useRef<HTMLDivElement>(null);
  const [mark, setMark] = useState<{ left: number; width: number } | null>(null);
  useLayoutEffect(() => {
    const measure = () => {
      const el = bar.current?.querySelector<HTMLElement>(`[data-lang="${language}"]`);
      if (el) setMark({ left: el.offsetLeft, width: el.offsetWidth });
    };
    measure();
    void document.fonts?.ready.then(measure);
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [language]);
  return (
    <div ref={bar} className="glass-control relative flex rounded-full p-0.5" data-testid="language-pills">
      {mark && <span className="absolute bottom-0.5 top-0.5 rounded-full shadow-[inset_0_0_0_1px_rgba(255,255,255,0.22)] transition-all duration-200" style={{ left: mark.left, width: mark.width, background: "var(--accent-color)" }} />}
      {LANGUAGES.map((code: Language) => (
        <button key={code} type="button" data-lang={code} aria-pressed={code === language} className="relative z-10 rounded-full px-3 py-1 text-xs font-semibold text-white" onClick={() => launcher.settings.setLanguage(code)}>
          {t(`settings.launcher.interfaceLanguage.${code}`)}
        </button>
      ))}
    </div>
  );
}

function SidebarOrder() {
  const launcher = useLauncher();
  const t = useT();
  const order = useStore(launcher.sidebarOrder);
  return (
    <div className="flex flex-col gap-2" data-testid="launcher.sidebarOrder">
      <span className="text-sm text-white/85">{t("settings.launcher.sidebarOrder.label")}</span>
      <div className="flex flex-col gap-1">
        {order.map((tab, i) => (
          <div key={tab} className="glass-inset flex items-center justify-between px-3 py-1.5 text-sm" data-testid="sidebar-order-item">
            <span>{t(tabLabelKey(tab))}</span>
            <span className="flex gap-1">
              <Button size="sm" variant="ghost" aria-label={t("settings.launcher.sidebarOrder.moveUp")} title={t("settings.launcher.sidebarOrder.moveUp")} onClick={() => launcher.setSidebarOrder(moveTab(order, i, -1))}>
                ↑
              </Button>
              <Button size="sm" variant="ghost" aria-label={t("settings.launcher.sidebarOrder.moveDown")} title={t("settings.launcher.sidebarOrder.moveDown")} onClick={() => launcher.setSidebarOrder(moveTab(order, i, 1))}>
                ↓
              </Button>
            </span>
          </div>
        ))}
      </div>
    </div>
  );
}

function Background({ record, save }: { record: Settings; save(patch: SettingsPatch): void }) {
  const launcher = useLauncher();
  const t = useT();
  const choose = async () => {
    try {
      const path = await open({ multiple: false, filters: [{ name: t("settings.common.imagesFilterName"), extensions: ["png", "jpg", "jpeg", "webp", "gif"] }] });
      if (typeof path !== "string" || !path) return;
      save({ background_image_url: await launcher.deps.call("set_background_image", { sourcePath: path }) });
    } catch (error) {
      launcher.deps.log("Не удалось сменить фон:", error);
    }
  };
  const reset = async () => {
    try {
      await launcher.deps.call("set_background_image", { sourcePath: null });
      save({ background_image_url: null });
    } catch (error) {
      launcher.deps.log("Не удалось сбросить фон:", error);
    }
  };
  return (
    <div className="flex flex-col gap-1" data-testid="launcher.backgroundImage">
      <div className="flex items-center justify-between gap-4">
        <span className="text-sm text-white/85">{t("settings.launcher.backgroundImage.label")}</span>
        <span className="flex gap-2">
          <Button size="sm" onClick={() => void choose()}>
            {t("settings.launcher.backgroundImage.choose")}
          </Button>
          {record.background_image_url && (
            <Button size="sm" variant="ghost" onClick={() => void reset()}>
              {t("settings.common.reset")}
            </Button>
          )}
        </span>
      </div>
      <div className="ui-caption text-xs text-white/45">{t("settings.launcher.backgroundImage.hint")}</div>
    </div>
  );
}

const POSITIONS: SidebarPosition[] = ["left", "right", "top", "bottom"];

export function LauncherTab({ record, save, shown, active }: LauncherTabProps) {
  const t = useT();
  const [positionOpen, setPositionOpen] = useState(false);
  const on = t("settings.common.toggle.on");
  const off = t("settings.common.toggle.off");
  const yes = t("settings.common.yes");
  const no = t("settings.common.no");
  const toggle = (id: string, key: keyof Settings, label: string, hint?: string, labels: [string, string] = [on, off]) =>
    shown(id) && (
      <SettingsToggle key={id} label={t(label)} hint={hint ? t(hint) : undefined} value={record[key] === true} onChange={(v) => save({ [key]: v })} yesLabel={labels[0]} noLabel={labels[1]} testId={id} />
    );
  const customisation = [
    toggle("launcher.openOnProfiles", "open_launcher_on_profiles_tab", "settings.launcher.openOnProfilesTab.label", undefined, [
      t("settings.launcher.openOnProfilesTab.yes"),
      t("settings.launcher.openOnProfilesTab.no"),
    ]),
    toggle("launcher.uiSounds", "ui_sounds_enabled", "settings.launcher.uiSounds.label"),
    toggle("launcher.discordRpc", "discord_rpc_enabled", "settings.launcher.discordRpc.label", "settings.launcher.discordRpc.hint"),
    toggle("launcher.minimizeToTray", "minimize_to_tray_on_close", "settings.launcher.minimizeToTray.label"),
    toggle("launcher.autostart", "autostart_enabled", "settings.launcher.autostart.label"),
    toggle("launcher.splitView", "split_view_enabled", "settings.launcher.splitView.label", "settings.launcher.splitView.hint"),
    toggle("launcher.disableAnimations", "animations_disabled", "settings.launcher.disableAnimations.label", undefined, [yes, no]),
    shown("launcher.hideBanners") && (
      <SettingsToggle
        key="hideBanners"
        label={t("settings.launcher.hideBanners.label")}
        hint={t("settings.launcher.hideBanners.hint")}
        value={record.show_launcher_banners === false}
        onChange={(v) => save({ show_launcher_banners: !v })}
        yesLabel={on}
        noLabel={off}
        testId="launcher.hideBanners"
      />
    ),
    toggle("launcher.disableThematicDecorations", "thematic_decorations_disabled", "settings.launcher.disableThematicDecorations.label", "settings.launcher.disableThematicDecorations.hint"),
    shown("launcher.language") && (
      <div key="language" className="flex items-center justify-between gap-4" data-testid="launcher.language">
        <span className="text-sm text-white/85">{t("settings.launcher.interfaceLanguage.label")}</span>
        <LanguagePills />
      </div>
    ),
    shown("launcher.accentColor") && <AccentColorPicker key="accent" value={record.background_accent_color} onChange={(hex) => save({ background_accent_color: hex })} />,
    shown("launcher.backgroundImage") && <Background key="background" record={record} save={save} />,
    toggle("launcher.backgroundBlur", "background_blur_enabled", "settings.launcher.backgroundBlur.label"),
    shown("launcher.customThemes") && <ThemesBlock key="themes" themeId={record.custom_theme_id ?? null} save={save} active={active} />,
    shown("launcher.sidebarPosition") && (
      <div key="position" className="flex items-center justify-between gap-4" data-testid="launcher.sidebarPosition">
        <span className="text-sm text-white/85">{t("settings.launcher.sidebarPosition.label")}</span>
        <Dropdown label={t(`settings.launcher.sidebarPosition.${sidebarPosition(record.sidebar_position)}`)} open={positionOpen} setOpen={setPositionOpen} width="w-40" buttonClass="font-semibold" testId="sidebar-position">
          {POSITIONS.map((p) => (
            <DropdownOption
              key={p}
              selected={p === sidebarPosition(record.sidebar_position)}
              onClick={() => save({ sidebar_position: p })}
            >
              {t(`settings.launcher.sidebarPosition.${p}`)}
            </DropdownOption>
          ))}
        </Dropdown>
      </div>
    ),
    shown("launcher.sidebarOrder") && <SidebarOrder key="order" />,
    shown("launcher.resetSettings") && (
      <div key="reset">
        <ResetButton />
      </div>
    ),
  ].filter(Boolean);
  return (
    <div className="flex flex-col gap-4" data-testid="settings-launcher">
      {shown("launcher.updates") && <UpdatesBlock record={record} save={save} />}
      {customisation.length > 0 && <SettingsCard title={t("settings.card.customization")}>{customisation}</SettingsCard>}
      {shown("launcher.cache") && <CacheBlock active={active} />}
      {shown("launcher.backup") && <BackupBlock save={save} />}
    </div>
  );
}
