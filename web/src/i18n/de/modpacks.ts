import type { Section } from "../shape";

export const modpacks: Section<"modpacks"> = {
  actions: { createShortcut: "Desktop-Verknüpfung erstellen" },
  shortcut: { created: "Desktop-Verknüpfung erstellt.", failed: "Verknüpfung konnte nicht erstellt werden: {{msg}}" },
  profileInfo: {
    title: "Profilinformationen",
    menuItem: "Profilinformationen",
    buttonTitle: "Profilinformationen",
    gameVersion: "Spielversion",
    loader: "Loader",
    loaderVersion: "Loader-Version",
    launcherVersion: "Launcher-Version",
    playtime: "Spielzeit",
    lastPlayedAt: "Zuletzt gespielt",
    createdAt: "Erstellt",
    size: "Größe",
    content: "Inhalt",
    folder: "Ordner",
    profileId: "Profil-ID",
    close: "Schließen",
    contentMods: "{{count}} Mod(s)",
    contentResourcepacks: "{{count}} Ressourcenpaket(e)",
    contentShaders: "{{count}} Shader",
  },
  toast: { profileDeleted: "Profil gelöscht.", deleteProfileFailedWithMsg: "Profil konnte nicht gelöscht werden: {{msg}}" },
  contextMenu: {
    settings: "Einstellungen",
    pinToSidebar: "An Seitenleiste anheften",
    unpinFromSidebar: "Von Seitenleiste lösen",
    deleteProfile: "Profil löschen",
    editProfile: "Profil bearbeiten",
  },
};
