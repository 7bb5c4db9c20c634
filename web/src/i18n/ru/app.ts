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
  splitView: {
    zones: { left: "Слева", right: "Справа", top: "Сверху", bottom: "Снизу", center: "По центру" },
    closePane: "Убрать эту панель",
    tooNarrow: "Окно слишком узкое для двух панелей. Расширьте окно.",
    tooNarrowBanner: "Две панели временно скрыты - окно уже 960px. Расширьте окно, чтобы вернуть split.",
    dragHint: "{{tab}} - перетащите на край окна для второй панели",
    dragSidebarHint: "Split: перетащите вкладку сайдбара на край рабочей области",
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
    gameDirectoryRefused: "Папка игры не изменена: {{msg}}",
    gameFolderMoveStopped: "Папка игры не изменена: перенос остановлен, данные остались на месте.",
    // What a move of the game data left in the old folder; the entries follow beneath.
    gameFolderLeftBehind: "Данные игры перенесены, но в старой папке {{folder}} остались файлы ({{count}}): в новой папке уже были файлы с такими же именами.",
    downloadStarted: "Загрузка началась!",
    downloadFinished: "Загрузка завершена!",
    gameExitedEarly: "Игра завершилась сразу после запуска (код {{code}}). Почему — смотрите в консоли.",
    copy: "Скопировать",
    copied: "Скопировано!",
  },
  downloads: {
    paused: "пауза",
    preparing: "подготовка…",
    // The button that ends a job's wait for another's hold.
    stopWaiting: "Прервать ожидание",
    // The button of a job card that ends its job.
    stop: "Остановить",
    stopping: "остановка…",
    kind: { version: "версия", modpack: "сборка", mod: "мод", file: "файл", backup: "бэкап", restore: "восстановление", copy: "копия", move: "перенос" },
    // A copy's figures on its job card.
    copied: "Файлы: {{files}} из {{filesTotal}} · {{size}} из {{sizeTotal}}",
    // The label of a move of the game data back to the default folder.
    defaultGameFolder: "папка игры по умолчанию",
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
  playAction: { play: "ИГРАТЬ", launching: "Запуск...", install: "Установить", finish: "Доустановить", stop: "ОСТАНОВИТЬ" },
  errors: {
    openFolderFailed: "Не удалось открыть папку: {{msg}}",
    forgeVersionsLoadFailed:
      "Не удалось загрузить Forge версии. Проверь доступ к files.minecraftforge.net (часто блокируется/режется провайдерами).",
    neoforgeVersionsLoadFailed: "Не удалось загрузить версии NeoForge.",
    versionsLoadFailed: "Не удалось загрузить список версий.",
    launchError: "Ошибка запуска: {{msg}}",
    installError: "Ошибка установки: {{msg}}",
    stopError: "Ошибка остановки: {{msg}}",
  },
  warnings: {
    selectProfileFirst: "Сначала выберите сборку, затем нажмите «Играть».",
    needMinecraftVersion: "Сначала выберите версию Minecraft на вкладке Play.",
    needInstalledVersion: "Сначала установите выбранную версию на вкладке Play.",
    closeGameFirst: "Сначала закройте уже запущенную игру.",
    nicknameRefused: "Игра не примет имя этого аккаунта: переименуйте его.",
  },
  pinnedProfiles: {
    pinLimit: "Можно закрепить не более 3 сборок.",
    fabricNotInstalled: "Fabric-профиль не установлен для этой версии.",
    quiltNotInstalled: "Quilt-профиль не установлен для этой версии.",
  },
  discord: {
    play: "В главном меню",
    settings: "Настраивает лаунчер",
    mods: "Выбирает мод",
    modpacks: "Выбирает профиль",
    friends: "Смотрит друзей",
    rooms: "В комнатах",
    accounts: "Управляет аккаунтом",
    playing: "Играет:",
  },
  social: {
    discord: "Вступайте в наш Discord!\nОбщайтесь с командой и делитесь эмоциями!",
    telegram: "Подпишитесь на наш Telegram!\nСледите за актуальными новостями лаунчера!",
    joinButton: "Вступить",
    subscribeButton: "Подписаться",
    laterButton: "Позже",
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
