export const MAIN_TABS = ["play", "settings", "mods", "modpacks"] as const;
export type MainTab = (typeof MAIN_TABS)[number];
export type Tab = MainTab | "rooms" | "friends" | "accounts";

export const SIDEBAR_ORDER_KEY = "sidebar_order";

export const isMainTab = (tab: unknown): tab is MainTab => (MAIN_TABS as readonly unknown[]).includes(tab);

// The stored main-tab order when it is valid as a whole, completed with missing tabs.
export function mainTabOrder(stored: string | null): MainTab[] {
  let order: MainTab[] = [];
  try {
    const value: unknown = JSON.parse(stored ?? "null");
    if (Array.isArray(value) && value.every(isMainTab)) order = value as MainTab[];
  } catch {
    order = [];
  }
  const unique = order.filter((tab, i) => order.indexOf(tab) === i);
  return [...unique, ...MAIN_TABS.filter((tab) => !unique.includes(tab))];
}

export type SidebarPosition = "left" | "right" | "top" | "bottom";

export function sidebarPosition(value: unknown): SidebarPosition {
  return value === "right" || value === "top" || value === "bottom" ? value : "left";
}
