// Addresses that are settings of the build.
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

