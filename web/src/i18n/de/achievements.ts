import type { Section } from "../shape";

export const achievements: Section<"achievements"> = {
  title: "Erfolge",
  signInFirst: "Melde dich in deinem Plattformkonto an, um Erfolge zu sehen.",
  refresh: "Aktualisieren",
  empty: "Noch keine Erfolge.",
  locked: "Gesperrt",
  progress: "{{unlocked}} / {{total}} freigeschaltet",
  unlockedAt: "Freigeschaltet am {{date}}",
  items: {
    welcome: { title: "Willkommen an Bord", description: "Lege dein Quarnel-Plattformkonto an." },
    identity_linked: { title: "Identität bestätigt", description: "Verknüpfe ein Ely.by- oder Microsoft-Minecraft-Konto." },
    first_friend: { title: "Freundschaft", description: "Füge deinen ersten Freund auf Quarnel hinzu." },
    first_launch: { title: "Ab in die Welt", description: "Starte Minecraft zum ersten Mal aus Quarnel." },
    ten_launches: { title: "Stammgast", description: "Starte das Spiel 10-mal." },
    fifty_launches: { title: "Nicht zu bremsen", description: "Starte das Spiel 50-mal." },
    hour_played: { title: "Die Zeit fliegt", description: "Spiele insgesamt 1 Stunde." },
    ten_hours: { title: "Hingabe", description: "Spiele insgesamt 10 Stunden." },
    first_room: { title: "Gastgeber", description: "Erstelle deinen ersten Raum." },
    first_join: { title: "Gast", description: "Betritt den Raum eines anderen." },
    room_invite: { title: "Komm vorbei", description: "Lade einen Freund in einen Raum ein." },
    theme_submit: { title: "Stilist", description: "Reiche ein eigenes Launcher-Design ein." },
  },
};
