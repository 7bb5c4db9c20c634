import type { Ref } from "react";
import { errorText } from "../../bridge/core";
import { useLauncher, useT } from "../../shell/launcher-context";
import { isInstalled, isUnfinished } from "../../state/play/catalogue";
import { selectedEntry } from "../../state/play/context";
import { useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { JobProgress, WaitingText } from "../../widgets/JobProgress";
import { LoaderPicker } from "./LoaderPicker";
import { VersionPicker } from "./VersionPicker";

function InstallControls() {
  const launcher = useLauncher();
  const t = useT();
  const play = useStore(launcher.play);
  // One figure for one job: the bar shows what the job's card shows.
  const jobs = useStore(launcher.jobs.list);
  const job = jobs.find((j) => j.id === launcher.installer.job());
  return (
    // On a row of their own (a small window) the buttons and the bar share one line.
    <div className="flex w-80 flex-col gap-2 @max-4xl:w-56 @max-3xl:w-full @max-3xl:flex-row @max-3xl:items-center" data-testid="install-controls">
      <div className="flex gap-2 @max-3xl:w-64 @max-3xl:shrink-0">
        {play.paused ? (
          <Button variant="emerald" className="flex-1" onClick={() => launcher.installer.resume()} data-testid="install-resume">
            {t("play.install.resume")}
          </Button>
        ) : (
          // From the press until the install reports it stopped, the button says it is pausing.
          <Button className="flex-1" disabled={play.pausing} onClick={() => launcher.installer.pause()} data-testid="install-pause">
            {t(play.pausing ? "play.install.pausing" : "play.install.pause")}
          </Button>
        )}
        <Button variant="danger" className="flex-1" onClick={() => launcher.installer.cancel()}>
          {t("play.install.cancel")}
        </Button>
      </div>
      {/* What the install waits for takes the bar's place until its figures go on. */}
      <JobProgress percent={job?.percent} waiting={job?.waiting} preparing={t("play.install.preparing")} waitingTestId="install-waiting" percentTestId="install-percent" className="@max-3xl:min-w-0 @max-3xl:flex-1" />
    </div>
  );
}

// A launch that waits for another job's hold: what it waits for, where the primary button stood,
// and its cancel.
function LaunchWaitControls({ waiting }: { waiting: string }) {
  const launcher = useLauncher();
  const t = useT();
  return (
    <div className="flex w-80 flex-col gap-2 @max-4xl:w-56 @max-3xl:w-full" data-testid="launch-wait">
      <Button variant="danger" fullWidth data-testid="launch-cancel" onClick={() => launcher.game.cancelLaunch()}>
        {t("play.launch.cancel")}
      </Button>
      <WaitingText waiting={waiting} testId="launch-waiting" />
    </div>
  );
}

function PrimaryButton() {
  const launcher = useLauncher();
  const t = useT();
  const play = useStore(launcher.play);
  const entry = selectedEntry(play);
  const installed = isInstalled(play, entry);
  // An install that stopped on the way is finished by the same install, which fetches only what
  // is missing.
  const unfinished = isUnfinished(play, entry);
  const running = play.status === "running" || play.stopping;
  const idle = installed ? t("app.playAction.play") : unfinished ? t("app.playAction.finish") : t("app.playAction.install");
  const label = play.launching ? t("app.playAction.launching") : running ? t("app.playAction.stop") : idle;
  const variant = running ? "danger" : "primary";
  return (
    <Button
      size="lg"
      variant={variant}
      data-testid="primary-action"
      data-state={play.launching ? "launching" : running ? "running" : installed ? "installed" : unfinished ? "unfinished" : "missing"}
      className={`w-80 py-3.5 text-lg tracking-wide @max-4xl:w-56 @max-3xl:w-full ${play.launching ? "pointer-events-none opacity-60" : ""} ${running ? "bg-red-600/80 text-white" : ""}`}
      disabled={!entry || play.loading}
      onClick={() => launcher.game.primaryAction(() => void launcher.installer.install())}
    >
      {label}
    </Button>
  );
}

export function LaunchControls({ sectionRef }: { sectionRef?: Ref<HTMLElement> }) {
  const launcher = useLauncher();
  const t = useT();
  const play = useStore(launcher.play);
  const openFolder = () => {
    const profileId = launcher.instances.state.get().selected?.id ?? null;
    launcher.deps.call("open_game_folder", { profileId }).catch((error) => {
      launcher.deps.log("Не удалось открыть папку игры:", error);
      launcher.notify("error", "app.errors.openFolderFailed", { msg: errorText(error) });
    });
  };
  return (
    // A little narrower than its three parts the middle one narrows; narrower still (a small
    // window, a split pane), the pickers share the first row and the primary button takes the
    // second.
    <section ref={sectionRef} data-tour-id="tour-launch-controls" className="glass-panel flex shrink-0 items-end justify-between gap-4 px-5 py-4 @max-3xl:flex-wrap">
      <VersionPicker />
      <div className="flex items-end gap-3 @max-3xl:order-last @max-3xl:w-full">
        {play.installing || play.paused ? (
          <InstallControls />
        ) : play.launching && play.launchWaiting ? (
          <LaunchWaitControls waiting={play.launchWaiting} />
        ) : (
          <PrimaryButton />
        )}
      </div>
      <div className="flex items-end gap-2">
        <LoaderPicker />
        <button className="glass-control interactive-press flex h-[2.625rem] w-[2.625rem] items-center justify-center" title={t("play.gameFolder.openTitle")} onClick={openFolder}>
          <img src="/launcher-assets/folder.png" alt={t("play.gameFolder.alt")} className="h-5 w-5" />
        </button>
      </div>
    </section>
  );
}
