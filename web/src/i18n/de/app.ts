import type { Section } from "../shape";
import { accounts } from "./accounts";

export const app: Section<"app"> = {
  launcherVersionTitle: "Launcher-Version {{version}}",
  sidebar: { play: "Spielen", settings: "Einstellungen", mods: "Mods", modpacks: "Modpacks", friends: "Freunde", rooms: "Räume" },
  sessionNotifications: {
    title: "Launcher-Benachrichtigungen",
    heading: "Benachrichtigungen",
    empty: "In dieser Sitzung noch keine Benachrichtigungen",
    clear: "Leeren",
    kindInfo: "Info",
    kindSuccess: "Erfolg",
    kindError: "Fehler",
    kindWarning: "Warnung",
    kindSystem: "System",
    groupBadge: "×{{count}}",
    groupHint: "{{count}}-mal wiederholt - gruppiert",
  },
  accounts,
  toast: {
    settingsSaved: "Einstellungen gespeichert!",
    downloadStarted: "Download gestartet!",
    downloadFinished: "Download abgeschlossen!",
    gameExitedEarly: "Das Spiel wurde direkt nach dem Start beendet (Code {{code}}). Öffne die Konsole für Details.",
    copy: "Kopieren",
    copied: "Kopiert!",
  },
  downloads: {
    paused: "pausiert",
    preparing: "Vorbereitung…",
    kind: { version: "Version", modpack: "Modpack", mod: "Mod", file: "Datei" },
  },
  help: {
    title: "Über den Launcher",
    mainInfo: "Quarnel ist ein kostenloser Minecraft-Launcher mit Unterstützung für Fabric, Forge, Quilt, NeoForge.",
    icons: "Icons von",
    mojangDisclaimer:
      "NOT AN OFFICIAL MINECRAFT PRODUCT. NOT APPROVED BY OR ASSOCIATED WITH MOJANG OR MICROSOFT.\n\nQuarnel is in no way affiliated with Mojang Studios, nor should it be considered a project endorsed by Mojang Studios.",
    apis: "Wir nutzen die APIs von Modrinth, CurseForge und Ely.by",
    reportBug: "Einen Fehler gefunden?",
    close: "Schließen",
  },
  playAction: { play: "SPIELEN", launching: "Startet...", install: "Installieren", stop: "STOPPEN" },
  errors: {
    openFolderFailed: "Ordner konnte nicht geöffnet werden: {{msg}}",
    forgeVersionsLoadFailed: "Forge-Versionen konnten nicht geladen werden. Prüfe den Zugriff auf files.minecraftforge.net: {{msg}}",
    neoforgeVersionsLoadFailed: "NeoForge-Versionen konnten nicht geladen werden: {{msg}}",
    versionsLoadFailed: "Versionsliste konnte nicht geladen werden: {{msg}}",
    launchError: "Startfehler: {{msg}}",
    installError: "Installationsfehler: {{msg}}",
    stopError: "Fehler beim Stoppen: {{msg}}",
  },
  warnings: {
    selectProfileFirst: "Wähle zuerst ein Profil und klicke dann auf „Spielen“.",
    needMinecraftVersion: "Wähle zuerst eine Minecraft-Version im Tab Spielen.",
    needInstalledVersion: "Installiere zuerst die gewählte Version im Tab Spielen.",
    closeGameFirst: "Schließe zuerst das laufende Spiel.",
  },
  pinnedProfiles: {
    pinLimit: "Du kannst höchstens 3 Profile anheften.",
    fabricNotInstalled: "Für diese Version ist kein Fabric-Profil installiert.",
    quiltNotInstalled: "Für diese Version ist kein Quilt-Profil installiert.",
  },
  social: {
    discord: "Tritt unserem Discord bei!\nSprich mit dem Team und teile deine Eindrücke!",
    telegram: "Folge unserem Telegram!\nErhalte die neuesten Launcher-Neuigkeiten!",
    joinButton: "Beitreten",
    subscribeButton: "Abonnieren",
    laterButton: "Später",
  },
  versionBadge: {
    latest: "Du hast die neueste Version",
    outdatedWithVersion: "Neue Version verfügbar: {{version}}",
    outdated: "Neue Version verfügbar",
    unknown: "Der Update-Status ist nach einer Prüfung bekannt",
  },
  gameConsole: { defaultProfileName: "Spiel", windowTitle: "Konsole „{{name}}“" },
  install: {
    noFabricLoader: "Kein passender Fabric Loader für diese Version",
    noNeoForgeLoader: "Kein passender NeoForge-Build für diese Version",
    unknownVersionType: "Unbekannter Versionstyp",
  },
};
