// Announcements of the news feed ("notifications.json"), shown once per page as toasts.
import type { NotificationKind } from "../notifications";
import { listIn } from "./lists";
import type { NewsFeed } from "./news-feed";

export const NOTIFICATIONS_FILE = "notifications.json";

export interface RemoteNotice {
  text: string;
  kind: NotificationKind | null;
  color?: string;
  icon?: string;
}

// A comma followed only by white space and a closing brace or bracket is dropped.
export function stripTrailingCommas(source: string): string {
  return source.replace(/,(?=\s*[}\]])/g, "");
}

const KINDS: Record<string, NotificationKind> = {
  red: "error",
  green: "success",
  yellow: "warning",
  gray: "info",
  grey: "info",
  info: "info",
  success: "success",
  error: "error",
  warning: "warning",
};

export function kindFromColour(colour: string | undefined): NotificationKind | null {
  return colour ? (KINDS[colour.toLowerCase()] ?? null) : null;
}

// The dashed field wins over the camel-case one; texts are trimmed and a blank one is absent.
function field(item: Record<string, unknown>, dashed: string, camel: string): string | undefined {
  for (const key of [dashed, camel]) {
    const value = item[key];
    if (typeof value === "string" && value.trim()) return value.trim();
  }
  return undefined;
}

export function noticesFrom(value: unknown): RemoteNotice[] {
  const notices: RemoteNotice[] = [];
  for (const item of listIn(value, ["notifications", "items"]) ?? []) {
    if (typeof item !== "object" || item === null) continue;
    const record = item as Record<string, unknown>;
    const text = field(record, "text-msg", "textMsg");
    if (!text) continue;
    const color = field(record, "color-msg", "colorMsg");
    notices.push({ text, kind: kindFromColour(color), color, icon: field(record, "icon-msg", "iconMsg") });
  }
  return notices;
}

export interface RemoteNotificationHooks {
  // The settings record once loaded, else undefined.
  settings(): { notify_system_message?: boolean; ui_sounds_enabled?: boolean } | undefined;
  show(notice: RemoteNotice): void;
  playSound(): void;
  log(message: string, error?: unknown): void;
  closing(): boolean;
}

export class RemoteNotifications {
  private loaded = false;
  private running = false;

  constructor(
    private readonly feed: NewsFeed,
    private readonly hooks: RemoteNotificationHooks,
  ) {}

  // Called when the settings are loaded and whenever they change: the feed is read until one
  // attempt succeeds.
  async load(): Promise<void> {
    const settings = this.hooks.settings();
    if (!settings || this.loaded || this.running) return;
    this.running = true;
    let notices: RemoteNotice[];
    try {
      notices = noticesFrom(JSON.parse(stripTrailingCommas(await this.feed.text(NOTIFICATIONS_FILE))));
    } catch (error) {
      if (!this.hooks.closing()) this.hooks.log("Remote notifications failed to load:", error);
      return;
    } finally {
      this.running = false;
    }
    this.loaded = true;
    const now = this.hooks.settings() ?? settings;
    if (notices.length === 0 || now.notify_system_message === false) return;
    if (now.ui_sounds_enabled === true && notices.some((n) => n.kind === "info" || n.kind === "error")) this.hooks.playSound();
    for (const notice of notices) this.hooks.show(notice);
  }
}
