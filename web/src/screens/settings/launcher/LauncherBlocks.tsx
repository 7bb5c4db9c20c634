// The launcher tab's cache, settings backup and reset.
import { useEffect, useState } from "react";
import { open, save as saveDialog } from "../../../bridge/dialog";
import { useLauncher, useT } from "../../../shell/launcher-context";
import { MAIN_TABS } from "../../../state/navigation";
import { reasonOf } from "../../../state/failure";
import type { SettingsPatch } from "../../../state/settings-record";
import { backupSidebarOrder, cacheSizeText } from "../../../state/settings-screen/values";
import { Button } from "../../../widgets/Button";
import { Modal } from "../../../widgets/Modal";
import { SettingsCard } from "../../../widgets/SettingsWidgets";

const SOUND = { sound: true };
// A finished onboarding is no setting: its marks stay, so the next start does not run it again.
const RESET_KEYS = ["sidebar_order", "quarnelapp:product_tour_completed"];

export function CacheBlock({ active }: { active: boolean }) {
  const launcher = useLauncher();
  const t = useT();
  const language = launcher.settings.state.get().language;
  const [size, setSize] = useState<number | null>(null);
  const [counting, setCounting] = useState(false);
  const [clearing, setClearing] = useState(false);
  const read = async (fallback: number | null) => {
    setCounting(true);
    try {
      setSize(await launcher.deps.call("get_launcher_cache_size"));
    } catch {
      setSize(fallback);
    } finally {
      setCounting(false);
    }
  };
  useEffect(() => {
    if (active) void read(null);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active, language]);
  const clear = async () => {
    setClearing(true);
    try {
      const kept = await launcher.deps.call("clear_launcher_cache");
      launcher.heads.clear();
      await read(0);
      if (kept.keptFiles > 0) {
        const keptSize = cacheSizeText(kept.keptBytes);
        launcher.notifications.show("success", t("settings.launcher.cache.clearedKept", { count: kept.keptFiles, size: t(keptSize.key, { value: keptSize.value ?? "" }) }));
      } else {
        launcher.notifications.show("success", t("settings.launcher.cache.cleared"));
      }
    } catch {
      launcher.notifications.show("error", t("settings.launcher.cache.clearFailed"));
    } finally {
      setClearing(false);
    }
  };
  const text = cacheSizeText(size);
  return (
    <SettingsCard testId="launcher.cache">
      <div className="flex items-center justify-between gap-4">
        <div className="flex flex-col">
          <span className="text-sm text-white/85">{t("settings.launcher.cache.label")}</span>
          <span className="ui-caption text-xs text-white/45">{t("settings.launcher.cache.description")}</span>
        </div>
        <div className="flex items-center gap-3">
          <span className="text-sm text-white/70" data-testid="cache-size">
            {counting ? t("settings.launcher.cache.loading") : t("settings.launcher.cache.sizeLabel", { size: t(text.key, { value: text.value ?? "" }) })}
          </span>
          <Button size="sm" disabled={counting || clearing} onClick={() => void clear()} data-testid="cache-clear">
            {t("settings.launcher.cache.clearButton")}
          </Button>
        </div>
      </div>
    </SettingsCard>
  );
}

export function BackupBlock({ save }: { save(patch: SettingsPatch): void }) {
  const launcher = useLauncher();
  const t = useT();
  const [running, setRunning] = useState<"export" | "import" | null>(null);
  const filters = [{ name: "JSON", extensions: ["json"] }];
  const exportBackup = async () => {
    setRunning("export");
    try {
      const path = await saveDialog({ title: t("settings.launcher.backup.exportDialogTitle"), defaultPath: "quarnel-settings.json", filters });
      if (!path) return;
      await launcher.deps.call("export_launcher_settings_backup", { path, sidebarOrder: launcher.sidebarOrder.get() });
      launcher.notifications.show("success", t("settings.launcher.backup.exportSuccess"), SOUND);
    } catch {
      launcher.notifications.show("error", t("settings.launcher.backup.exportFailed"));
    } finally {
      setRunning(null);
    }
  };
  const importBackup = async () => {
    setRunning("import");
    try {
      const path = await open({ title: t("settings.launcher.backup.importDialogTitle"), multiple: false, directory: false, filters });
      if (typeof path !== "string" || !path) return;
      const result = await launcher.deps.call("import_launcher_settings_backup", { path });
      if (result.settings) save(result.settings);
      const order = backupSidebarOrder(result.sidebar_order);
      if (order.length > 0) launcher.setSidebarOrder(order);
      launcher.notifications.show("success", t("settings.launcher.backup.importSuccess"), SOUND);
    } catch {
      launcher.notifications.show("error", t("settings.launcher.backup.importFailed"));
    } finally {
      setRunning(null);
    }
  };
  return (
    <SettingsCard title={t("settings.launcher.backup.title")} testId="launcher.backup">
      <div className="flex flex-wrap gap-2">
        <Button size="sm" disabled={running !== null} onClick={() => void exportBackup()} data-testid="backup-export">
          {running === "export" ? t("settings.launcher.backup.exporting") : t("settings.launcher.backup.exportButton")}
        </Button>
        <Button size="sm" disabled={running !== null} onClick={() => void importBackup()} data-testid="backup-import">
          {running === "import" ? t("settings.launcher.backup.importing") : t("settings.launcher.backup.importButton")}
        </Button>
      </div>
      <div className="ui-caption text-xs text-white/45">{t("settings.launcher.backup.hint")}</div>
    </SettingsCard>
  );
}

// Asks first, saying what goes back to its default (the game folder's move above all), then resets.
export function ResetButton() {
  const launcher = useLauncher();
  const t = useT();
  const [running, setRunning] = useState(false);
  const [asking, setAsking] = useState(false);
  const gameDirectory = launcher.settings.current().game_directory?.trim() || null;
  const reset = async () => {
    setAsking(false);
    setRunning(true);
    await launcher.deps.call("set_background_image", { sourcePath: null }).catch(() => null);
    try {
      if ((await launcher.settings.reset()) === "stopped") {
        launcher.notifications.show("info", t("app.toast.gameFolderMoveStopped"));
        return;
      }
      launcher.setSidebarOrder([...MAIN_TABS]);
      for (const key of RESET_KEYS) launcher.deps.storage.remove(key);
      launcher.notifications.show("success", t("settings.launcher.resetSettings.success"));
    } catch (error) {
      launcher.notifications.show("error", t("settings.launcher.resetSettings.failed"), { detail: reasonOf(error) });
    } finally {
      setRunning(false);
    }
  };
  return (
    <>
      <Button variant="danger" disabled={running} onClick={() => setAsking(true)} data-testid="settings-reset">
        {t("settings.launcher.resetSettings.button")}
      </Button>
      <Modal
        open={asking}
        title={t("settings.launcher.resetSettings.confirmTitle")}
        onClose={() => setAsking(false)}
        footer={
          <>
            <Button variant="ghost" onClick={() => setAsking(false)} data-autofocus>
              {t("common.cancel")}
            </Button>
            <Button variant="danger" onClick={() => void reset()} data-testid="settings-reset-confirm">
              {t("settings.launcher.resetSettings.confirm")}
            </Button>
          </>
        }
      >
        <div className="ui-body flex flex-col gap-2 text-white/80" data-testid="settings-reset-question">
          <p>{t("settings.launcher.resetSettings.confirmText")}</p>
          {gameDirectory && <p className="break-words">{t("settings.launcher.resetSettings.confirmGameDirectory", { path: gameDirectory })}</p>}
          <p className="text-white/55">{t("settings.launcher.resetSettings.confirmKept")}</p>
        </div>
      </Modal>
    </>
  );
}
