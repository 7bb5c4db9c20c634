import type { Section } from "../shape";
import { accounts } from "./accounts";

export const app: Section<"app"> = {
  launcherVersionTitle: "Launcher version {{version}}",
  sidebar: { play: "Play", settings: "Settings", mods: "Mods", modpacks: "Modpacks", friends: "Friends", rooms: "Rooms" },
  splitView: {
    zones: { left: "Left", right: "Right", top: "Top", bottom: "Bottom", center: "Center" },
    closePane: "Remove this pane",
    tooNarrow: "Window is too narrow for dual panes. Widen the window.",
    tooNarrowBanner: "Dual panes are hidden while the window is under 960px. Widen it to restore the split.",
    dragHint: "{{tab}} - drag to a window edge for a second pane",
    dragSidebarHint: "Split: drag a sidebar tab to the edge of the work area",
  },
  sessionNotifications: {
    title: "Launcher notifications",
    heading: "Notifications",
    empty: "No notifications this session yet",
    clear: "Clear",
    kindInfo: "Info",
    kindSuccess: "Success",
    kindError: "Error",
    kindWarning: "Warning",
    kindSystem: "System",
    groupBadge: "×{{count}}",
    groupHint: "Repeated {{count}} times - grouped",
  },
  accounts,
  toast: {
    settingsSaved: "Settings saved!",
    gameDirectoryRefused: "The game folder was not changed: {{msg}}",
    // What a move of the game data left in the old folder; the entries follow beneath.
    gameFolderLeftBehind: "The game data moved, but {{count}} items stayed in the old folder {{folder}}: the new folder already had items of the same names.",
    downloadStarted: "Download started!",
    downloadFinished: "Download finished!",
    gameExitedEarly: "The game exited right after launch (code {{code}}). The console shows why.",
    copy: "Copy",
    copied: "Copied!",
  },
  downloads: {
    paused: "paused",
    preparing: "preparing…",
    stopWaiting: "Stop waiting",
    // The button of a job card that ends its job.
    stop: "Stop",
    stopping: "stopping…",
    kind: { version: "version", modpack: "modpack", mod: "mod", file: "file", backup: "backup", restore: "restore", copy: "copy", move: "move" },
    // A copy's figures on its job card.
    copied: "Files: {{files}} of {{filesTotal}} · {{size}} of {{sizeTotal}}",
    // The label of a move of the game data back to the default folder.
    defaultGameFolder: "the default game folder",
  },
  help: {
    title: "About Launcher",
    mainInfo: "Quarnel is a free Minecraft launcher with support for Fabric, Forge, Quilt, NeoForge.",
    icons: "Icons from",
    mojangDisclaimer:
      "NOT AN OFFICIAL MINECRAFT PRODUCT. NOT APPROVED BY OR ASSOCIATED WITH MOJANG OR MICROSOFT.\n\nQuarnel is in no way affiliated with Mojang Studios, nor should it be considered a project endorsed by Mojang Studios.",
    apis: "We use Modrinth, CurseForge and Ely.by APIs",
    reportBug: "Found an error?",
    close: "Close",
  },
  playAction: { play: "PLAY", launching: "Launching...", install: "Install", finish: "Finish install", stop: "STOP" },
  errors: {
    openFolderFailed: "Failed to open folder: {{msg}}",
    forgeVersionsLoadFailed: "Failed to load Forge versions. Check access to files.minecraftforge.net.",
    neoforgeVersionsLoadFailed: "Failed to load NeoForge versions.",
    versionsLoadFailed: "Failed to load the versions list.",
    launchError: "Launch error: {{msg}}",
    installError: "Installation error: {{msg}}",
    stopError: "Stop error: {{msg}}",
  },
  warnings: {
    selectProfileFirst: "Select a profile first, then click “Play”.",
    needMinecraftVersion: "Select a Minecraft version on the Play tab first.",
    needInstalledVersion: "Install the selected version on the Play tab first.",
    closeGameFirst: "Close the running game first.",
    nicknameRefused: "The game will not take this account's name: rename it.",
  },
  pinnedProfiles: {
    pinLimit: "You can pin up to 3 profiles.",
    fabricNotInstalled: "Fabric profile is not installed for this version.",
    quiltNotInstalled: "Quilt profile is not installed for this version.",
  },
  discord: {
    play: "In the main menu",
    settings: "Configuring the launcher",
    mods: "Selecting a mod",
    modpacks: "Selecting a profile",
    friends: "Viewing friends",
    rooms: "In rooms",
    accounts: "Managing account",
    playing: "Playing:",
  },
  social: {
    discord: "Join our Discord!\nChat with the team and share your emotions!",
    telegram: "Follow our Telegram!\nGet the latest launcher updates!",
    joinButton: "Join",
    subscribeButton: "Subscribe",
    laterButton: "Later",
  },
  versionBadge: {
    latest: "You have the latest version",
    outdatedWithVersion: "New version available: {{version}}",
    outdated: "New version available",
    unknown: "Update status will be known after a check",
  },
  gameConsole: { defaultProfileName: "game", windowTitle: 'Console "{{name}}"' },
  install: {
    noFabricLoader: "No suitable Fabric Loader for this version",
    noNeoForgeLoader: "No suitable NeoForge build for this version",
    unknownVersionType: "Unknown version type",
  },
};
