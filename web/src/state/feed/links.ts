// Addresses that are settings of the build, and the one rule for opening an address that came
// from the feed: only http and https.
import type { NewsBanner } from "./banners";

export const COMMUNITY_CHAT_URL = "https://discord.gg/quarnel";
export const NEWS_CHANNEL_URL = "https://t.me/quarnel";
export const SITE_URL = "https://quarnel.app";

// Shown by the preview when the feed has no popup banner of its own.
export const PREVIEW_POPUP: NewsBanner = {
  type: "popup",
  imageUrl: "2.1.0.png",
  title: "Обновление",
  subtitle: "Тестовый preview popup",
  link: `${SITE_URL}/news/update-2-1-0`,
};

export function isWebLink(url: unknown): url is string {
  if (typeof url !== "string") return false;
  try {
    const parsed = new URL(url.trim());
    return parsed.protocol === "http:" || parsed.protocol === "https:";
  } catch {
    return false;
  }
}
