import type { Section } from "../shape";

export const rooms: Section<"rooms"> = {
  ownedBy: "Anfitrión: {{nick}}",
  players: "{{count}} / {{max}}",
  noFriendsRooms: "Ningún amigo tiene una sala abierta ahora.",
  joinFriendRoom: "Entrar",
  sessionPlaytimeLabel: "Sesión",
  sessionPlaytimeHours: "{{h}} h {{m}} min",
  sessionPlaytimeMinutes: "{{m}} min {{s}} s",
  sessionPlaytimeSeconds: "{{s}} s",
  status: {
    open: "abierta",
    full: "llena",
    closed: "cerrada",
  },
  toast: {
    joined: "Has entrado en la sala",
  },
};
