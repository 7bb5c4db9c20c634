// The launcher's self-updater: a check that may offer a newer release, then its download (with
// progress) and install. Progress arrives as events on this window, named by the offer's id.
import { invoke } from "./core";
import { listen } from "./event";

export type DownloadEvent =
  | { event: "Started"; data: { contentLength: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

interface OfferFields {
  rid: number;
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
  installable: boolean;
  notInstallableReason?: string;
  downloadPage?: string;
  refused?: string | null;
}

const PROGRESS_EVENT = "updater://download-progress";

export class Update {
  readonly rid: number;
  readonly version: string;
  readonly currentVersion: string;
  readonly date: string | null;
  readonly body: string | null;
  // False where the program cannot replace itself (installed by the system); the download page
  // is then where the user gets the release.
  readonly installable: boolean;
  readonly downloadPage: string | null;
  // Why this very package was refused before, or null.
  readonly refused: string | null;

  constructor(fields: OfferFields) {
    this.rid = fields.rid;
    this.version = fields.version;
    this.currentVersion = fields.currentVersion;
    this.date = fields.date;
    this.body = fields.body;
    this.installable = fields.installable !== false;
    this.downloadPage = fields.downloadPage ?? null;
    this.refused = fields.refused ?? null;
  }

  async download(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    await this.withProgress("plugin:updater|download", onEvent);
  }

  async install(): Promise<void> {
    await invoke("plugin:updater|install", { rid: this.rid });
  }

  async downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void> {
    await this.withProgress("plugin:updater|download_and_install", onEvent);
  }

  private async withProgress(command: string, onEvent?: (event: DownloadEvent) => void): Promise<void> {
    const off = await listen<DownloadEvent & { rid: number }>(PROGRESS_EVENT, (e) => {
      if (e.payload?.rid === this.rid) onEvent?.(e.payload);
    });
    try {
      await invoke(command, { rid: this.rid });
    } finally {
      off();
    }
  }
}

// The newer release, or null when none is offered.
export async function check(): Promise<Update | null> {
  const offer = await invoke<OfferFields | null>("plugin:updater|check");
  return offer ? new Update(offer) : null;
}

// Closes the main window although an update downloads or installs, once the user said so: the
// native side keeps it open at the first close and asks the page.
export async function closeAnyway(): Promise<void> {
  await invoke("plugin:updater|close_anyway");
}
