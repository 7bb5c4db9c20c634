// The main window's side of the detached console window: opening, focusing and closing it, and
// the page events the two windows exchange.
import type { Deps, Unlisten } from "../deps";
import type { GameStatus } from "../play/context";
import type { ConsoleLine } from "./records";

export const CONSOLE_LABEL = "game-console";
export const SYNC_EVENT = "game-console-sync";
export const ACTION_EVENT = "game-console-action";
export const REQUEST_SYNC_EVENT = "game-console-request-sync";

export interface ConsoleSyncPayload {
  lines: ConsoleLine[];
  isVisible: boolean;
  gameStatus: GameStatus;
  profileName: string | null;
  language: string;
}

export type ConsoleAction = { type: "clear" | "toggle-visible" | "attach" };

export function consoleWindowUrl(pageUrl: string): string {
  const url = new URL(pageUrl);
  url.searchParams.set("view", "game-console");
  return url.pathname + url.search;
}

// What the link needs of the main window's state.
export interface ConsoleHost {
  console: {
    state: { get(): { detached: boolean; visible: boolean }; subscribe(l: () => void): () => void };
    setDetached(detached: boolean): void;
    shownLines(): ConsoleLine[];
    clear(): void;
    toggleVisible(): void;
    releaseHeld(): void;
  };
  play: { get(): { status: GameStatus }; subscribe(l: () => void): () => void };
  settings: { state: { get(): { language: string }; subscribe(l: () => void): () => void } };
  instances: { state: { get(): { selected: { name: string } | null }; subscribe(l: () => void): () => void } };
  consoleEnabled(): boolean;
  t(key: string, values?: Record<string, unknown>): string;
}

export class ConsoleWindowLink {
  private unlisteners: Unlisten[] = [];
  private unsubscribes: (() => void)[] = [];
  private lastSync = "";
  private started = false;

  constructor(
    private readonly deps: Deps,
    private readonly host: ConsoleHost,
  ) {}

  async start(): Promise<void> {
    if (this.started) return;
    this.started = true;
    const on = async <T>(event: string, handler: (payload: T) => void) => {
      try {
        this.unlisteners.push(await this.deps.events.listen<T>(event, handler));
      } catch {
        // Without the subscription the detached window stays silent.
      }
    };
    await on<ConsoleAction>(ACTION_EVENT, (action) => this.action(action));
    await on<null>(REQUEST_SYNC_EVENT, () => this.sync(true));
    const changed = () => this.changed();
    this.unsubscribes = [
      this.host.console.state.subscribe(changed),
      this.host.play.subscribe(changed),
      this.host.settings.state.subscribe(changed),
      this.host.instances.state.subscribe(changed),
    ];
  }

  payload(): ConsoleSyncPayload {
    return {
      lines: this.host.console.shownLines(),
      isVisible: this.host.console.state.get().visible,
      gameStatus: this.host.play.get().status,
      profileName: this.host.instances.state.get().selected?.name ?? null,
      language: this.host.settings.state.get().language,
    };
  }

  async toggle(): Promise<void> {
    const { windows } = this.deps;
    if (this.host.console.state.get().detached) {
      await windows.close(CONSOLE_LABEL).catch(() => {});
      this.host.console.setDetached(false);
      return;
    }
    try {
      if (await windows.exists(CONSOLE_LABEL)) {
        await windows.focus(CONSOLE_LABEL);
      } else {
        const name = this.host.instances.state.get().selected?.name.trim() || this.host.t("app.gameConsole.defaultProfileName");
        await windows.create(CONSOLE_LABEL, {
          url: consoleWindowUrl(this.deps.pageUrl()),
          title: this.host.t("app.gameConsole.windowTitle", { name }),
          width: 720,
          height: 420,
          minWidth: 420,
          minHeight: 220,
        });
      }
      this.host.console.setDetached(true);
      this.host.console.releaseHeld();
      this.sync(true);
    } catch (error) {
      this.deps.log("Не удалось открыть окно консоли:", error);
      this.host.console.setDetached(false);
    }
  }

  dispose(): void {
    for (const off of this.unlisteners) off();
    for (const off of this.unsubscribes) off();
    this.unlisteners = [];
    this.unsubscribes = [];
    if (this.host.console.state.get().detached) void this.deps.windows.close(CONSOLE_LABEL).catch(() => {});
  }

  private action(action: ConsoleAction): void {
    if (!this.host.console.state.get().detached || !this.host.consoleEnabled()) return;
    if (action?.type === "clear") this.host.console.clear();
    else if (action?.type === "toggle-visible") this.host.console.toggleVisible();
    else if (action?.type === "attach") {
      void this.deps.windows.close(CONSOLE_LABEL).catch(() => {});
      this.host.console.setDetached(false);
    }
  }

  private changed(): void {
    if (!this.host.console.state.get().detached) return;
    if (!this.host.consoleEnabled()) {
      void this.deps.windows.close(CONSOLE_LABEL).catch(() => {});
      this.host.console.setDetached(false);
      return;
    }
    this.sync(false);
  }

  private sync(force: boolean): void {
    if (!this.host.console.state.get().detached) return;
    const payload = this.payload();
    const text = JSON.stringify(payload);
    if (!force && text === this.lastSync) return;
    this.lastSync = text;
    void this.deps.events.emit(SYNC_EVENT, payload).catch(() => {});
  }
}
