import type { Section } from "../shape";

export const modpacks: Section<"modpacks"> = {
  actions: { createShortcut: "Desktop-Verknüpfung erstellen" },
  shortcut: { created: "Desktop-Verknüpfung erstellt.", failed: "Verknüpfung konnte nicht erstellt werden: {{msg}}" },
  toast: { profileDeleted: "Profil gelöscht.", deleteProfileFailedWithMsg: "Profil konnte nicht gelöscht werden: {{msg}}" },
  contextMenu: {
    settings: "Einstellungen",
    pinToSidebar: "An Seitenleiste anheften",
    unpinFromSidebar: "Von Seitenleiste lösen",
    deleteProfile: "Profil löschen",
    editProfile: "Profil bearbeiten",
  },
};
