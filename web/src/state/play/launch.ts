// Launching, stopping and the end of a game started from this window.
import { errorText } from "../../bridge/core";
import type { DownloadProgress, GameExitPayload, GameLaunched } from "../../bridge/records";
import { INSTALL_TARGET } from "../console/records";
import { cancelJob, newJobId } from "../job-waits";
import type { SelectedInstance } from "../instances";
import { instanceVersionText, isInstalled, isInstanceVersion, launchVersionId, launchVersionUrl, quickLaunchVersion, versionText } from "./catalogue";
import { selectedEntry, type PlayContext } from "./context";
import { activeAccount, activeKind } from "../accounts";
import { nameProblem } from "../accounts-nickname";
import type { LaunchContext } from "../../api/activity";

export const EARLY_EXIT_MS = 5000;

export interface ServerLaunchOptions {
  requireOnlineAccount?: boolean;
  presenceContext?: LaunchContext;
}
const CRASH_WORDS = ["exception", "fatal", "crash", "ошибка"];

// A launch that its cancel ended: nothing started, and nothing to report but its own text.
export class LaunchCancelled extends Error {}

export class GameLauncher {
  // The launch this window started and whose game still runs, as launch_game's answer named it.
  private ownLaunch: number | null = null;
  private launchTime = 0;
  // A game that ends at once can be heard before its launch's answer: while a launch waits for
  // its answer, every exit heard is kept, and the answer claims the one naming its launch.
  private waitingLaunches = 0;
  private heldExits: GameExitPayload[] = [];
  // The launch under way (its figures carry its version's id), its native job, and whether its
  // cancel was pressed.
  private launchingVersion: string | null = null;
  private launchJob: string | null = null;
  private cancelPressed = false;

  constructor(private readonly ctx: PlayContext) {}

  // The primary button: stop a running game, launch an installed version, else install it. A
  // version that is not the selected instance's own is played in its folder only once the user
  // said so.
  primaryAction(install: () => void): void {
    const s = this.ctx.state.get();
    const entry = selectedEntry(s);
    if (!entry || s.installing || s.launching || s.stopping) return;
    if (!isInstalled(s, entry)) return install();
    if (s.status === "running") return void this.stop();
    const instance = this.ctx.instances.state.get().selected;
    if (instance && !isInstanceVersion(s.loader, entry, instance)) {
      this.ctx.state.update({
        otherVersionAsk: { instanceId: instance.id, name: instance.name, instanceVersion: instanceVersionText(instance), version: versionText(s.loader, entry) },
      });
      return;
    }
    void this.launch();
  }

  // The answer to that question: launch the version picked (in the instance the question named),
  // or nothing.
  answerOtherVersion(launch: boolean): void {
    const { state, instances } = this.ctx;
    const ask = state.get().otherVersionAsk;
    if (!ask) return;
    state.update({ otherVersionAsk: null });
    const s = state.get();
    if (!launch || instances.state.get().selected?.id !== ask.instanceId) return;
    if (s.launching || s.stopping || s.installing || s.status === "running") return;
    void this.launch();
  }

  async launch(): Promise<void> {
    const { state, deps } = this.ctx;
    try {
      await this.ctx.accounts.saveNicknameForLaunch();
      if (this.nameRefused()) return;
      const s = state.get();
      const entry = selectedEntry(s);
      if (!entry) return;
      const versionId = launchVersionId(s, entry);
      const versionUrl = launchVersionUrl(s.loader, entry);
      let instanceId = this.ctx.instances.state.get().selected?.id;
      if (!instanceId) instanceId = (await deps.call("get_selected_profile").catch(() => null))?.id;
      await this.start(instanceId, versionId, versionUrl);
    } catch (error) {
      this.failed(error);
    }
  }

  async quickLaunch(instance: SelectedInstance): Promise<void> {
    const { deps } = this.ctx;
    try {
      this.ctx.instances.select(instance);
      if (this.nameRefused()) return;
      const plan = quickLaunchVersion(instance);
      let versionId = plan.plain;
      if (plan.needs) {
        const command = plan.needs === "fabric" ? "get_installed_fabric_profile_id" : "get_installed_quilt_profile_id";
        const found = await deps.call(command, {
          gameVersion: instance.game_version,
          loaderVersion: instance.loader_version?.trim() || null,
        });
        if (!found) throw this.ctx.settings.translate(`app.pinnedProfiles.${plan.needs}NotInstalled`);
        versionId = found;
      }
      await this.start(instance.id, versionId!, null);
    } catch (error) {
      this.failed(error);
    }
  }

  // The selected version, launched straight into a server. Fails with the text to show when the
  // version is missing, not installed, a game runs or starts, or an online account is required.
  async launchToServer(serverAddress: string, options: ServerLaunchOptions = {}): Promise<void> {
    const { state, deps } = this.ctx;
    const s = state.get();
    const entry = selectedEntry(s);
    const text = (key: string) => this.ctx.settings.translate(key);
    if (!entry) throw text("app.warnings.needMinecraftVersion");
    if (!isInstalled(s, entry)) throw text("app.warnings.needInstalledVersion");
    if (s.status === "running" || s.launching) throw text("app.warnings.closeGameFirst");
    const kind = activeKind(this.ctx.accounts.state.get());
    if (options.requireOnlineAccount && kind === "offline") throw text("rooms.errors.offlineJoin");
    try {
      await this.ctx.accounts.saveNicknameForLaunch();
      if (this.nameRefused()) throw text("app.warnings.nicknameRefused");
      const now = state.get();
      const versionId = launchVersionId(now, entry);
      const versionUrl = launchVersionUrl(now.loader, entry);
      let instanceId = this.ctx.instances.state.get().selected?.id;
      if (!instanceId) instanceId = (await deps.call("get_selected_profile").catch(() => null))?.id;
      deps.log("[LaunchToServer]", { versionId, versionUrl, serverAddress, activeAccountKind: kind });
      await this.start(instanceId, versionId, versionUrl, { address: serverAddress, presence: options.presenceContext });
    } catch (error) {
      this.ctx.console.target = undefined;
      throw error;
    }
  }

  async stop(): Promise<void> {
    const { state, deps } = this.ctx;
    if (state.get().status !== "running" || state.get().stopping) return;
    state.update({ stopping: true });
    try {
      await deps.call("stop_game");
      this.ownLaunch = null;
      this.ctx.launchContext.set(null);
      state.update({ status: "stopped", runningSince: null });
    } catch (error) {
      deps.log("Ошибка остановки игры:", error);
      this.ctx.notify("error", "app.errors.stopError", { msg: errorText(error) });
    }
    state.update({ stopping: false });
  }

  // A "download-progress" figure of the launch under way, which it sends while it waits for
  // another job's hold; false for any other job's figure.
  launchFigure(payload: DownloadProgress): boolean {
    if (!this.ctx.state.get().launching || payload.version_id !== this.launchingVersion) return false;
    const waiting = typeof payload.waiting === "string" && payload.waiting ? payload.waiting : null;
    this.ctx.state.update({ launchWaiting: waiting });
    return true;
  }

  // The cancel of a launch that waits: the cancel of its job ends its wait, and the launch with it,
  // before its game starts; no other job.
  cancelLaunch(): void {
    const { state, deps } = this.ctx;
    if (!state.get().launching || this.cancelPressed || !this.launchJob) return;
    this.cancelPressed = true;
    cancelJob(deps, this.launchJob, "Не удалось отменить запуск:");
  }

  exited(payload: GameExitPayload | null): void {
    if (!payload) return;
    if (this.waitingLaunches > 0) this.heldExits.push(payload);
    // Another window's game, or one this window stopped, ends with another launch's number.
    if (this.ownLaunch === null || payload.launch_id !== this.ownLaunch) return;
    const { state, deps } = this.ctx;
    const console = this.ctx.console;
    console.releaseHeld();
    this.ownLaunch = null;
    console.target = undefined;
    const elapsed = deps.clock.now() - this.launchTime;
    this.ctx.launchContext.set(null);
    const code = typeof payload.exit_code === "number" ? payload.exit_code : null;
    // The notice sends the user to the console: it opens, with the game's last lines in it.
    const early = code !== null && code !== 0 ? "error" : elapsed < EARLY_EXIT_MS ? "warning" : null;
    if (early) {
      this.ctx.openConsoleForNotice();
      this.ctx.notify(early, "app.toast.gameExitedEarly", { code: code ?? 0 });
    }
    if (state.get().status === "running") {
      const last = console.lastRawLine.toLowerCase();
      state.update({ status: CRASH_WORDS.some((w) => last.includes(w)) ? "crashed" : "stopped", runningSince: null });
    }
    console.scheduleWrite();
  }

  private async start(instanceId: string | undefined, versionId: string, versionUrl: string | null, server?: { address: string; presence?: LaunchContext }): Promise<void> {
    const { state, deps } = this.ctx;
    const console = this.ctx.console;
    // A version launched without an instance still gets a console: its lines go to the same
    // place as install lines, instead of being dropped for want of an owner.
    const target = instanceId ?? INSTALL_TARGET;
    console.target = target;
    console.startSession(target);
    state.update({ launching: true });
    let early: GameExitPayload | undefined;
    try {
      // The launched instance's own choice, as its settings show it.
      const settings = instanceId ? await this.ctx.settings.effectiveFor(instanceId) : this.ctx.settings.current();
      if (settings.show_console_on_launch) this.ctx.showConsole();
      console.releaseHeld();
      this.waitingLaunches += 1;
      const heardFrom = this.heldExits.length;
      let launched: GameLaunched;
      this.launchingVersion = versionId;
      const jobId = newJobId("launch");
      this.launchJob = jobId;
      try {
        launched = await deps.call("launch_game", server === undefined ? { versionId, versionUrl, jobId } : { versionId, versionUrl, serverAddress: server.address, jobId });
        early = this.heldExits.slice(heardFrom).find((exit) => exit.launch_id === launched.launch_id);
      } catch (error) {
        if (this.cancelPressed) throw new LaunchCancelled(errorText(error));
        throw error;
      } finally {
        this.waitingLaunches -= 1;
        if (this.waitingLaunches === 0) this.heldExits = [];
        this.launchingVersion = null;
        this.launchJob = null;
        state.update({ launchWaiting: null });
        this.cancelPressed = false;
      }
      this.ownLaunch = launched.launch_id;
      this.launchTime = deps.clock.now();
      const startedAt = new Date(this.launchTime).toISOString();
      this.ctx.launchContext.set(server === undefined ? { kind: "modpack", startedAt } : server.presence ?? { kind: "server", serverAddress: server.address, startedAt });
      state.update({ status: "running", runningSince: this.launchTime });
      this.ctx.reportLaunch();
    } finally {
      state.update({ launching: false });
    }
    if (early) this.exited(early);
  }

  // An offline account whose stored name the game and its servers refuse (one named before the
  // rule, or by hand in its file) is offered for renaming instead of played under that name.
  private nameRefused(): boolean {
    const active = activeAccount(this.ctx.accounts.state.get());
    if (!active || active.kind !== "offline" || active.label === "—") return false;
    const problem = nameProblem(active.label);
    if (problem) this.ctx.state.update({ renameAsk: { name: active.label, problem } });
    return problem !== null;
  }

  private failed(error: unknown): void {
    this.ctx.console.target = undefined;
    if (error instanceof LaunchCancelled) return;
    this.ctx.deps.log("Ошибка запуска игры:", error);
    this.ctx.notify("error", "app.errors.launchError", { msg: errorText(error) });
  }
}
