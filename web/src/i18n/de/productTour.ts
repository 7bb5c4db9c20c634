import type { Section } from "../shape";

export const productTour: Section<"productTour"> = {
  progress: "Schritt {{current}} von {{total}}",
  skip: "Überspringen",
  back: "Zurück",
  next: "Weiter",
  finish: "Verstanden",
  replay: "Oberflächen-Tour",
  steps: {
    welcome: { title: "Launcher-Oberfläche", body: "Ein kurzer Blick auf die Tabs: Start, Mods, Instanzen, Konto." },
    sidebar: { title: "Seitenleiste", body: "Spielen - Minecraft starten. Einstellungen - Java und Aussehen. Mods - Katalog. Modpacks - deine Profile." },
    "launch-controls": { title: "Version und Start", body: "Links: Minecraft-Version. Rechts: Loader (Vanilla, Fabric, Quilt, Forge, NeoForge). Mitte: Installieren oder Spielen." },
    profiles: { title: "Letzte Instanzen", body: "Die Karten unten sind deine letzten Instanzen. Ein Klick wählt sie aus; neue legst du im Tab Modpacks an." },
    settings: { title: "Einstellungen", body: "Java, Speicher, JVM-Argumente, Aussehen und Tastenkürzel." },
    mods: { title: "Mods", body: "Modrinth und CurseForge. Filter nach Version und Loader; installiert wird in die gewählte Instanz." },
    modpacks: { title: "Modpacks", body: "Ein Profil pro Mod-Set: eigener Ordner, Version, Loader und Mod-Liste." },
    "mc-account": { title: "Minecraft-Konto", body: "Ely.by oder Microsoft - für die Anmeldung im Spiel, Skins und Mehrspieler. Konten fügst du im Tab Konten hinzu." },
    platform: { title: "Quarnel-Konto", body: "Nötig für Freunde, Räume und Benachrichtigungen. Registrieren oder anmelden im Tab Konten." },
    finish: { title: "Das war's", body: "Jederzeit wiederholen: ? oben → Oberflächen-Tour." },
  },
};
