// The instance texts that the shell's sidebar pins use.
export const modpacks = {
  actions: { createShortcut: "Создать ярлык на рабочем столе" },
  shortcut: { created: "Ярлык на рабочем столе создан.", failed: "Не удалось создать ярлык: {{msg}}" },
  toast: {
    profileDeleted: "Сборка удалена.",
    deleteProfileFailedWithMsg: "Не удалось удалить сборку: {{msg}}",
  },
  contextMenu: {
    settings: "Настройки",
    pinToSidebar: "Закрепить в сайдбаре",
    unpinFromSidebar: "Открепить от сайдбара",
    deleteProfile: "Удалить сборку",
    editProfile: "Редактировать сборку",
  },
};
