import { accounts } from "./accounts";

export const app = {
  launcherVersionTitle: "Версия лаунчера {{version}}",
  sidebar: {
    play: "Играть",
    settings: "Настройки",
    mods: "Моды",
    modpacks: "Сборки",
    friends: "Друзья",
    rooms: "Комнаты",
  },
  sessionNotifications: {
    title: "Уведомления лаунчера",
    heading: "Уведомления",
    empty: "Пока нет уведомлений за эту сессию",
    clear: "Очистить",
    kindInfo: "Инфо",
    kindSuccess: "Успех",
    kindError: "Ошибка",
    kindWarning: "Внимание",
    kindSystem: "Система",
    groupBadge: "×{{count}}",
    groupHint: "Повторялось {{count}} раз - собрано в группу",
  },
  accounts,
  toast: {
    settingsSaved: "Настройки сохранены!",
    downloadStarted: "Загрузка началась!",
    downloadFinished: "Загрузка завершена!",
    gameExitedEarly: "Игра завершилась сразу после запуска (код {{code}}). Откройте консоль для подробностей.",
    copy: "Скопировать",
    copied: "Скопировано!",
  },
  downloads: {
    paused: "пауза",
    preparing: "подготовка…",
    kind: { version: "версия", modpack: "сборка", mod: "мод", file: "файл" },
  },
  help: {
    title: "О лаунчере",
    mainInfo: "Quarnel - бесплатный лаунчер для Minecraft с поддержкой Fabric, Forge, Quilt, NeoForge.",
    icons: "Иконки взяты с сайта",
    mojangDisclaimer:
      "NOT AN OFFICIAL MINECRAFT PRODUCT. NOT APPROVED BY OR ASSOCIATED WITH MOJANG OR MICROSOFT.\n\nQuarnel is in no way affiliated with Mojang Studios, nor should it be considered a project endorsed by Mojang Studios.",
    apis: "Используем API Modrinth, CurseForge и Ely.by",
    reportBug: "Нашли ошибку?",
    close: "Закрыть",
  },
  playAction: { play: "ИГРАТЬ", launching: "Запуск...", install: "Установить", stop: "ОСТАНОВИТЬ" },
  errors: {
    openFolderFailed: "Не удалось открыть папку: {{msg}}",
    forgeVersionsLoadFailed:
      "Не удалось загрузить Forge версии. Проверь доступ к files.minecraftforge.net (часто блокируется/режется провайдерами): {{msg}}",
    neoforgeVersionsLoadFailed: "Не удалось загрузить версии NeoForge: {{msg}}",
    versionsLoadFailed: "Не удалось загрузить список версий: {{msg}}",
    launchError: "Ошибка запуска: {{msg}}",
    installError: "Ошибка установки: {{msg}}",
    stopError: "Ошибка остановки: {{msg}}",
  },
  warnings: {
    selectProfileFirst: "Сначала выберите сборку, затем нажмите «Играть».",
    needMinecraftVersion: "Сначала выберите версию Minecraft на вкладке Play.",
    needInstalledVersion: "Сначала установите выбранную версию на вкладке Play.",
    closeGameFirst: "Сначала закройте уже запущенную игру.",
  },
  pinnedProfiles: {
    pinLimit: "Можно закрепить не более 3 сборок.",
    fabricNotInstalled: "Fabric-профиль не установлен для этой версии.",
    quiltNotInstalled: "Quilt-профиль не установлен для этой версии.",
  },
  versionBadge: {
    latest: "У вас последняя версия",
    outdatedWithVersion: "Доступна новая версия: {{version}}",
    outdated: "Доступна новая версия",
    unknown: "Статус обновления станет известен после проверки",
  },
  gameConsole: { defaultProfileName: "игра", windowTitle: 'Консоль "{{name}}"' },
  install: {
    noFabricLoader: "Нет подходящего Fabric Loader для этой версии",
    noNeoForgeLoader: "Нет подходящей сборки NeoForge для этой версии",
    unknownVersionType: "Неизвестный тип версии",
  },
};
