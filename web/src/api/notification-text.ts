// The text of a platform notification, for the notifications panel and the pushed toast alike.
import { isRecord } from "./fields";

type T = (key: string, values?: Record<string, unknown>) => string;

const field = (payload: Record<string, unknown>, key: string) => (typeof payload[key] === "string" ? (payload[key] as string) : "");

// A dictionary text of an achievement, or null when the dictionary has none (the lookup answers
// its own key).
export function achievementText(code: string, part: "title" | "description", t: T): string | null {
  if (!code) return null;
  const key = `achievements.items.${code}.${part}`;
  const value = t(key);
  return value === key ? null : value;
}

export function notificationText(type: unknown, payload: unknown, t: T): string {
  const p = isRecord(payload) ? payload : {};
  switch (type) {
    case "friend_request":
      return t("notifications.friendRequest", { nick: field(p, "from_nickname") });
    case "friend_accept":
      return t("notifications.friendAccept", { nick: field(p, "friend_nickname") });
    case "room_invite":
      return t("notifications.roomInvite", { nick: field(p, "from_nickname") });
    case "achievement": {
      const code = field(p, "code");
      return t("notifications.achievement", { title: achievementText(code, "title", t) ?? (field(p, "title") || code) });
    }
    default:
      return t("notifications.system");
  }
}
