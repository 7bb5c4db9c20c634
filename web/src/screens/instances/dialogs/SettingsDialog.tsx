// The instance settings dialog: the instance's own launch switches, memory, version and the
// conflict report on the general tab; the shared Java panel, for this instance only, on the other.
import { lazy, Suspense, useEffect, useRef } from "react";
import { toSelected } from "../../../state/instances";
import { loaderName } from "../../../state/instance-install";
import { ramGbOf, shownSwitches } from "../../../state/instance-dialogs/profile-settings";
import { useStore } from "../../../state/react";
import { useLauncher, useT } from "../../../shell/launcher-context";
import { Button } from "../../../widgets/Button";
import { Modal } from "../../../widgets/Modal";
import { SettingsSlider, SettingsToggle } from "../../../widgets/SettingsWidgets";
import { ChangeVersionDialog } from "./ChangeVersionDialog";
import { ConflictsBox } from "./ConflictsBox";

const JavaSettingsPanel = lazy(() => import("../../settings/java/JavaSettingsPanel"));

export function SettingsDialog({ profileId, onClose }: { profileId: string; onClose(): void }) {
  const launcher = useLauncher();
  const t = useT();
  const dialog = launcher.instanceDialogs.settings;
  const s = useStore(dialog.state);
  const { list } = useStore(launcher.instances.state);
  const { language } = useStore(launcher.settings.state);
  const entry = list.find((e) => e.id === profileId);
  useEffect(() => {
    const shown = launcher.instances.state.get().list.find((e) => e.id === profileId);
    if (shown) launcher.selectInstance(toSelected(shown));
    launcher.navigation.requestInstancesView("manage", profileId);
    dialog.open(profileId);
    // Going away the dialog still saves a memory change that waits for the slider to rest.
    return () => dialog.close();
  }, [launcher, dialog, profileId]);
  const loader = entry?.loader ?? "vanilla";
  const shownLoader = useRef(loader);
  useEffect(() => {
    if (shownLoader.current === loader) return;
    shownLoader.current = loader;
    void dialog.checkConflicts();
  }, [dialog, loader]);
  const close = () => {
    dialog.close();
    onClose();
  };
  const values = shownSwitches(s.settings);
  const gb = ramGbOf(values.ramMb);
  const yes = t("common.yes");
  const no = t("common.no");
  const tabClass = (on: boolean) => `rounded-full px-4 py-1.5 text-sm font-semibold ${on ? "accent-bg text-white" : "text-white/60 hover:text-white"}`;
  return (
    <Modal
      open
      title={
        <span>
          {t("modpacks.profileSettingsModal.title")} <span className="text-white/55">· {entry?.name ?? profileId}</span>
        </span>
      }
      onClose={close}
      closeLabel={t("common.close")}
      widthClass="w-[min(96vw,44rem)]"
      footer={<Button onClick={close}>{t("common.close")}</Button>}
    >
      <div className="flex flex-col gap-4" data-testid="instance-settings-dialog">
        <div className="glass-control flex w-fit gap-1 rounded-full p-1" role="tablist">
          <button role="tab" aria-selected={s.tab === "general"} className={tabClass(s.tab === "general")} onClick={() => dialog.setTab("general")} data-testid="settings-tab-general">
            {t("modpacks.profileSettingsModal.general")}
          </button>
          <button role="tab" aria-selected={s.tab === "java"} className={tabClass(s.tab === "java")} onClick={() => dialog.setTab("java")} data-testid="settings-tab-java">
            Java
          </button>
        </div>
        {s.tab === "general" ? (
          <>
            <p className="text-xs text-white/55">{t("modpacks.profileSettingsModal.hint")}</p>
            <SettingsToggle
              label={t("modpacks.profileSettingsModal.closeLauncherOnStart")}
              value={values.closeLauncher}
              onChange={(v) => void dialog.save({ close_launcher_on_game_start: v })}
              yesLabel={yes}
              noLabel={no}
              testId="toggle-close-launcher"
            />
            <SettingsToggle
              label={t("modpacks.profileSettingsModal.checkGameProcesses")}
              value={values.checkProcesses}
              onChange={(v) => void dialog.save({ check_game_processes: v })}
              yesLabel={yes}
              noLabel={no}
              testId="toggle-check-processes"
            />
            <div className="glass-inset flex items-center justify-between gap-3 p-3">
              <div className="text-sm">
                <span className="text-white/55">{t("modpacks.changeVersion.currentVersion")}: </span>
                <span className="font-semibold" data-testid="current-version">
                  {entry?.game_version}
                  {loader !== "vanilla" && ` · ${loaderName(loader)}${entry?.loader_version ? ` ${entry.loader_version}` : ""}`}
                </span>
              </div>
              <Button size="sm" onClick={() => launcher.instanceDialogs.version.open(profileId)} data-testid="change-version-open">
                {t("modpacks.changeVersion.button")}
              </Button>
            </div>
            <ConflictsBox conflicts={s.conflicts} computing={s.computing} />
            <SettingsSlider
              label={t("modpacks.profileSettingsModal.memoryRam")}
              min={1}
              max={s.memoryGb}
              value={gb}
              onChange={(v) => dialog.moveMemory(v)}
              onCommit={(v) => dialog.commitMemory(v)}
              right={<span className="text-sm font-semibold text-white">{t("settings.game.ram.gbValue", { gb })}</span>}
              testId="memory-slider"
            />
          </>
        ) : (
          <Suspense fallback={<div className="text-sm text-white/50">{t("common.loading")}</div>}>
            <JavaSettingsPanel language={language} systemMemoryGb={s.memoryGb} profileId={profileId} scrollBox />
          </Suspense>
        )}
      </div>
      <ChangeVersionDialog loader={loader} />
    </Modal>
  );
}
