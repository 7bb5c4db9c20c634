import type { Section } from "../shape";

export const rooms: Section<"rooms"> = {
  ownedBy: "Host: {{nick}}",
  players: "{{count}} / {{max}}",
  noFriendsRooms: "No friends are hosting a room right now.",
  joinFriendRoom: "Join",
  sessionPlaytimeLabel: "Session",
  sessionPlaytimeHours: "{{h}} h {{m}} min",
  sessionPlaytimeMinutes: "{{m}} min {{s}} sec",
  sessionPlaytimeSeconds: "{{s}} sec",
  status: {
    open: "open",
    full: "full",
    closed: "closed",
  },
  toast: {
    joined: "Joined the room",
  },
};
