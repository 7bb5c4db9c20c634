import type { Section } from "../shape";

export const productTour: Section<"productTour"> = {
  progress: "Step {{current}} of {{total}}",
  skip: "Skip",
  back: "Back",
  next: "Next",
  finish: "Got it",
  replay: "UI overview",
  steps: {
    welcome: { title: "Launcher UI", body: "Quick pass over the tabs: launch, mods, instances, account." },
    sidebar: { title: "Sidebar", body: "Play - launch Minecraft. Settings - Java and appearance. Mods - catalog. Modpacks - your profiles." },
    "launch-controls": { title: "Version and launch", body: "Left: Minecraft version. Right: loader (Vanilla, Fabric, Quilt, Forge, NeoForge). Center: Install or Play." },
    profiles: { title: "Recent instances", body: "Cards below are recent instances. Click to select; create new ones in the Modpacks tab." },
    settings: { title: "Settings", body: "Java, memory, JVM args, appearance, and hotkeys." },
    mods: { title: "Mods", body: "Modrinth and CurseForge. Filter by version and loader; installs go into the selected instance." },
    modpacks: { title: "Modpacks", body: "One profile per mod set: its own folder, version, loader, and mod list." },
    "mc-account": { title: "Minecraft account", body: "Ely.by or Microsoft - for game login, skins, and multiplayer. Add accounts in the Accounts tab." },
    platform: { title: "Quarnel account", body: "Needed for friends, rooms, and notifications. Sign up or sign in from the Accounts tab." },
    finish: { title: "That's it", body: "Replay anytime: ? at the top → UI overview." },
  },
};
