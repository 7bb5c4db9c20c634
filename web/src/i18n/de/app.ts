import type { Section } from "../shape";
import { accounts } from "./accounts";

export const app: Section<"app"> = {
  launcherVersionTitle: "Launcher-Version {{version}}",
  sidebar: { play: "Spielen", settings: "Einstellungen", mods: "Mods", modpacks: "Modpacks", friends: "Freunde", rooms: "Räume" },
  splitView: {
    zones: { left: "Links", right: "Rechts", top: "Oben", bottom: "Unten", center: "Mitte" },
    closePane: "Diesen Bereich entfernen",
    tooNarrow: "Das Fenster ist zu schmal für zwei Bereiche. Vergrößere das Fenster.",
    tooNarrowBanner: "Zwei Bereiche sind ausgeblendet, solange das Fenster schmaler als 960px ist. Vergrößere es, um die Teilung zurückzuholen.",
    dragHint: "{{tab}} - an einen Fensterrand ziehen für einen zweiten Bereich",
    dragSidebarHint: "Teilen: Ziehe einen Tab der Seitenleiste an den Rand des Arbeitsbereichs",
  },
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
    gameDirectoryRefused: "Der Spielordner wurde nicht geändert: {{msg}}",
    // What a move of the game data left in the old folder; the entries follow beneath.
    gameFolderLeftBehind: "Die Spieldaten wurden verschoben, aber {{count}} Einträge blieben im alten Ordner {{folder}}: der neue Ordner hatte schon Einträge mit denselben Namen.",
    downloadStarted: "Download gestartet!",
    downloadFinished: "Download abgeschlossen!",
    gameExitedEarly: "Das Spiel wurde direkt nach dem Start beendet (Code {{code}}). Die Konsole zeigt, warum.",
    copy: "Kopieren",
    copied: "Kopiert!",
  },
  downloads: {
    paused: "pausiert",
    preparing: "Vorbereitung…",
    stopWaiting: "Warten abbrechen",
    // The button of a job card that ends its job.
    stop: "Stoppen",
    stopping: "wird gestoppt…",
    kind: { version: "Version", modpack: "Modpack", mod: "Mod", file: "Datei", backup: "Backup", restore: "Wiederherstellung", copy: "Kopie", move: "Umzug" },
    // A copy's figures on its job card.
    copied: "Dateien: {{files}} von {{filesTotal}} · {{size}} von {{sizeTotal}}",
    // The label of a move of the game data back to the default folder.
    defaultGameFolder: "der Standard-Spielordner",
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
  playAction: { play: "SPIELEN", launching: "Startet...", install: "Installieren", finish: "Fertig installieren", stop: "STOPPEN" },
  errors: {
    openFolderFailed: "Ordner konnte nicht geöffnet werden: {{msg}}",
    forgeVersionsLoadFailed: "Forge-Versionen konnten nicht geladen werden. Prüfe den Zugriff auf files.minecraftforge.net.",
    neoforgeVersionsLoadFailed: "NeoForge-Versionen konnten nicht geladen werden.",
    versionsLoadFailed: "Versionsliste konnte nicht geladen werden.",
    launchError: "Startfehler: {{msg}}",
    installError: "Installationsfehler: {{msg}}",
    stopError: "Fehler beim Stoppen: {{msg}}",
  },
  warnings: {
    selectProfileFirst: "Wähle zuerst ein Profil und klicke dann auf „Spielen“.",
    needMinecraftVersion: "Wähle zuerst eine Minecraft-Version im Tab Spielen.",
    needInstalledVersion: "Installiere zuerst die gewählte Version im Tab Spielen.",
    closeGameFirst: "Schließe zuerst das laufende Spiel.",
    nicknameRefused: "Das Spiel nimmt den Namen dieses Kontos nicht an: benenne es um.",
  },
  pinnedProfiles: {
    pinLimit: "Du kannst höchstens 3 Profile anheften.",
    fabricNotInstalled: "Für diese Version ist kein Fabric-Profil installiert.",
    quiltNotInstalled: "Für diese Version ist kein Quilt-Profil installiert.",
  },
  discord: {
    play: "Im Hauptmenü",
    settings: "Richtet den Launcher ein",
    mods: "Wählt eine Mod",
    modpacks: "Wählt ein Profil",
    friends: "Sieht sich Freunde an",
    rooms: "In Räumen",
    accounts: "Verwaltet das Konto",
    playing: "Spielt:",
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
