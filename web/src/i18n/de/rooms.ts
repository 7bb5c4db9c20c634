import type { Section } from "../shape";

export const rooms: Section<"rooms"> = {
  ownedBy: "Host: {{nick}}",
  players: "{{count}} / {{max}}",
  noFriendsRooms: "Gerade hostet keiner deiner Freunde einen Raum.",
  joinFriendRoom: "Beitreten",
  sessionPlaytimeLabel: "Sitzung",
  sessionPlaytimeHours: "{{h}} Std. {{m}} Min.",
  sessionPlaytimeMinutes: "{{m}} Min. {{s}} Sek.",
  sessionPlaytimeSeconds: "{{s}} Sek.",
  status: {
    open: "offen",
    full: "voll",
    closed: "geschlossen",
  },
  toast: {
    joined: "Du bist dem Raum beigetreten",
  },
};
