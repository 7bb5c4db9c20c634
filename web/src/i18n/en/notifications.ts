import type { Section } from "../shape";

export const notifications: Section<"notifications"> = {
  title: "Notifications",
  signInFirst: "Sign in to see notifications.",
  unread: "Unread: {{count}}",
  refresh: "Refresh",
  readAll: "Read all",
  markRead: "Read",
  empty: "No notifications yet.",
  friendRequest: "Friend request from {{nick}}",
  friendAccept: "{{nick}} accepted your friend request",
  roomInvite: "{{nick}} invited you to a room",
  achievement: "Achievement: {{title}}",
  system: "System notification",
};
