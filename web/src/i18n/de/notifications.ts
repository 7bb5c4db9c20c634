import type { Section } from "../shape";

export const notifications: Section<"notifications"> = {
  title: "Benachrichtigungen",
  signInFirst: "Melde dich an, um Benachrichtigungen zu sehen.",
  unread: "Ungelesen: {{count}}",
  refresh: "Aktualisieren",
  readAll: "Alle gelesen",
  markRead: "Gelesen",
  empty: "Noch keine Benachrichtigungen.",
  friendRequest: "Freundschaftsanfrage von {{nick}}",
  friendAccept: "{{nick}} hat deine Freundschaftsanfrage angenommen",
  roomInvite: "{{nick}} hat dich in einen Raum eingeladen",
  achievement: "Erfolg: {{title}}",
  system: "Systembenachrichtigung",
};
