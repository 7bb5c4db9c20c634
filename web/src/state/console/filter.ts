// The page's own pass over game output: keeps launcher lines, problems and milestones, drops
// chatter and noise, and keeps a burst of lines after each error or warning.
//
// The error and warning patterns hold Russian stems ("ошибк", "предупрежден"). In JavaScript
// `\b` only knows ASCII word characters, so `\bошибк\b` could never match; those stems are
// matched as plain substrings instead, as the launcher's native filter does.

const LAUNCHER_TAG = /^\[(Launch|ElyAuth|Java|Forge|Fabric|Quilt|Vanilla)\]/;
const LWJGL_DETAIL = [/^\[Launch\] LWJGL в classpath:/, /^\[Launch\] LWJGL natives dir:/];
const LEVEL_TAG = /\[[\w\s\-#.']+\/(INFO|WARN|WARNING|ERROR|FATAL|DEBUG|TRACE)\]:/i;
const STACK_TRACE = /^\s+(at\s[\w$.]+|\.{3}\s*\d+\s+more|Caused by:|Suppressed:)/;
const ERROR =
  /\b(error|exception|fatal|crash|crashed|failed|failure|cannot|can't|unable|missing|conflict|invalid|denied|abort|killed|incompatible|mixin apply)\b|ошибк|java\.lang\.|---- Minecraft Crash Report ----|#@!@#|Crash Report|OutOfMemoryError/i;
const WARNING = /\b(warn|warning)\b|предупрежден/i;
const MILESTONE =
  /\b(loading minecraft|starting minecraft|minecraft main menu|done!?\b|fully initialized|connected to|joined the game|left the game|lost connection|shutting down|stopping server|saving chunks|preparing start region)\b/i;
const USEFUL =
  /\b(mod loading|mods? loaded|loaded \d+ mods?|finished loading|missing (dependency|mods?|resource)|requires?:|version mismatch|failed to (load|start|download|apply|initialize)|could not|couldn't|timed out|timeout|access denied|permission denied|glfw error|report (saved|written) to|done \([\d.]+s\)|entered the game|disconnect|died|death|kicked|exit(?:ed)?(?: with code)?|mixin transformation|transformer|bootstrap|launching target|launching minecraft|render thread|sound engine (failed|error))\b|#@!@#|---- Minecraft Crash Report ----/i;
const NOISE = new RegExp(
  "^(?:" +
    [
      "Picked up JAVA_TOOL_OPTIONS",
      "OpenJDK 64-Bit Server VM warning:",
      "SLF4J:",
      "Initializing LWJGL \\d",
      "GLFW API version:",
      "\\[LWJGL\\] Version:",
      "Setting user:",
      "Environment: \\w+",
      "Backend library: LWJGL",
      "Found \\d+ override",
      "Narrator library successfully loaded",
      "Created: \\d+x\\d+ framebuffer",
      "Reloading ResourceManager: \\w+$",
      "Loaded \\d+ advancements",
      "Loaded \\d+ recipes",
      "OpenAL initialized\\.",
      "Sound engine started",
      "Started on .* port",
      "\\[Datafixer \\d",
      "Registering synthetic datapack",
      "Constructing ModContainer \\[",
      "Found mod file ",
      "Adding duplicate mod ",
      "Skipping jar\\.Mod",
      "ModLauncher running:",
      "Using debug probe provider",
      "Java HotSpot\\(TM\\) 64-Bit",
      "SpongePowered MIXIN Subsystem",
      "MixinExtras",
      "Please visit https://github\\.com/SpongePowered/Mixin",
      "authlib-injector \\[INFO\\]",
      "Scanning for mods\\.\\.\\.",
      "Loading \\[.*\\] mods \\.\\.\\.",
      "\\s*$",
    ].join("|") +
    ")",
  "i",
);
const TIME_STAMP = /^\[\d{2}:\d{2}:\d{2}\]/;

export const BURST_LENGTH = 60;
export const LONG_LINE = 200;

function isIssueLine(text: string): boolean {
  return ERROR.test(text) || WARNING.test(text) || STACK_TRACE.test(text) || text.includes("---- Minecraft Crash Report ----");
}

export class ConsoleFilter {
  private burst = 0;

  resetBurst(): void {
    this.burst = 0;
  }

  keep(line: string, source: "stdout" | "stderr"): boolean {
    const text = line.replace(/\s+$/, "");
    if (!text || NOISE.test(text)) return false;
    const keepIssue = () => {
      if (isIssueLine(text)) this.burst = BURST_LENGTH;
      return true;
    };
    if (source === "stderr" && !TIME_STAMP.test(text)) return keepIssue();
    if (LAUNCHER_TAG.test(text)) return !LWJGL_DETAIL.some((p) => p.test(text));
    if (STACK_TRACE.test(text) || ERROR.test(text)) return keepIssue();
    const levelMatch = LEVEL_TAG.exec(text);
    let level = levelMatch ? levelMatch[1].toUpperCase() : undefined;
    if (level === "WARNING") level = "WARN";
    if (level === "ERROR" || level === "FATAL" || level === "WARN" || WARNING.test(text)) return keepIssue();
    if (MILESTONE.test(text) || USEFUL.test(text)) return true;
    if (this.burst > 0) {
      this.burst -= 1;
      return true;
    }
    if (level === "DEBUG" || level === "TRACE" || level === "INFO") return false;
    return text.length <= LONG_LINE;
  }
}

export function isInstallPhaseLine(line: string): boolean {
  return /^\[(Vanilla|Fabric|Quilt|Forge)\]/.test(line.replace(/\s+$/, ""));
}
