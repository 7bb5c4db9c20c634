import type { Section } from "../shape";

export const mods: Section<"mods"> = {
  provider: {
    modrinth: "Modrinth",
    curseforge: "CurseForge",
  },
  modpackImport: {
    cancelled: "Modpack-Installation abgebrochen.",
  },
};
