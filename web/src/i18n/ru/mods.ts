// The content texts that the instances screen shares with the content browser.
export const mods = {
  provider: {
    modrinth: "Modrinth",
    curseforge: "CurseForge",
  },
  modpackImport: {
    cancelled: "Установка сборки отменена.",
  },
};
