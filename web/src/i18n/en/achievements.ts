import type { Section } from "../shape";

export const achievements: Section<"achievements"> = {
  title: "Achievements",
  signInFirst: "Sign in to your platform account to view achievements.",
  refresh: "Refresh",
  empty: "No achievements yet.",
  locked: "Locked",
  progress: "{{unlocked}} / {{total}} unlocked",
  unlockedAt: "Unlocked {{date}}",
  items: {
    welcome: { title: "Welcome aboard", description: "Create your Quarnel platform account." },
    identity_linked: { title: "Identity confirmed", description: "Link an Ely.by or Microsoft Minecraft account." },
    first_friend: { title: "Making friends", description: "Add your first friend on Quarnel." },
    first_launch: { title: "Into the world", description: "Launch Minecraft from Quarnel for the first time." },
    ten_launches: { title: "Regular", description: "Launch the game 10 times." },
    fifty_launches: { title: "Can't stop", description: "Launch the game 50 times." },
    hour_played: { title: "Time flies", description: "Play for a total of 1 hour." },
    ten_hours: { title: "Dedicated", description: "Play for a total of 10 hours." },
    first_room: { title: "Host", description: "Create your first room." },
    first_join: { title: "Guest", description: "Join someone else's room." },
    room_invite: { title: "Come over", description: "Invite a friend to a room." },
    theme_submit: { title: "Stylist", description: "Submit a custom launcher theme." },
  },
};
