import type { Section } from "../shape";

export const modpacks: Section<"modpacks"> = {
  actions: { createShortcut: "Create desktop shortcut" },
  shortcut: { created: "Desktop shortcut created.", failed: "Failed to create shortcut: {{msg}}" },
  profileInfo: {
    title: "Profile information",
    menuItem: "Profile information",
    buttonTitle: "Profile information",
    gameVersion: "Game version",
    loader: "Loader",
    loaderVersion: "Loader version",
    launcherVersion: "Launcher version",
    playtime: "Play time",
    lastPlayedAt: "Last played",
    createdAt: "Created",
    size: "Size",
    content: "Content",
    folder: "Folder",
    profileId: "Profile ID",
    close: "Close",
    contentMods: "{{count}} mod(s)",
    contentResourcepacks: "{{count}} resource pack(s)",
    contentShaders: "{{count}} shader(s)",
  },
  toast: { profileDeleted: "Profile deleted.", deleteProfileFailedWithMsg: "Failed to delete profile: {{msg}}" },
  contextMenu: {
    settings: "Settings",
    pinToSidebar: "Pin to sidebar",
    unpinFromSidebar: "Unpin from sidebar",
    deleteProfile: "Delete profile",
    editProfile: "Edit profile",
  },
};
