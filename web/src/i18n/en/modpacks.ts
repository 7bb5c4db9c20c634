import type { Section } from "../shape";

export const modpacks: Section<"modpacks"> = {
  actions: { createShortcut: "Create desktop shortcut" },
  shortcut: { created: "Desktop shortcut created.", failed: "Failed to create shortcut: {{msg}}" },
  toast: { profileDeleted: "Profile deleted.", deleteProfileFailedWithMsg: "Failed to delete profile: {{msg}}" },
  contextMenu: {
    settings: "Settings",
    pinToSidebar: "Pin to sidebar",
    unpinFromSidebar: "Unpin from sidebar",
    deleteProfile: "Delete profile",
    editProfile: "Edit profile",
  },
};
