// The Java settings panel's rules: defaults and presets, heap texts, the save checks and the
// majors of runtimes.
import type { JavaRuntimeInfo, JavaSettings } from "../bridge/records";

export const DEFAULT_JAVA_SETTINGS: JavaSettings = {
  use_custom_jvm_args: false,
  java_path: null,
  xms: null,
  xmx: null,
  jvm_args: null,
  preset: "balanced",
  prefer_ipv6_network: false,
};

export const STANDARD_MAJORS = [8, 17, 21, 25] as const;
export const MOJANG_SOURCE = "Mojang runtime";

export const PRESETS = [
  { id: "balanced", key: "javaSettings.presets.balanced", xms: "2G", xmx: "4G", args: "-XX:+UseG1GC -XX:MaxGCPauseMillis=50" },
  {
    id: "performance",
    key: "javaSettings.presets.performance",
    xms: "4G",
    xmx: "8G",
    args: "-XX:+UseG1GC -XX:MaxGCPauseMillis=40 -XX:+UnlockExperimentalVMOptions",
  },
  { id: "low_memory", key: "javaSettings.presets.lowMemory", xms: "1G", xmx: "2G", args: "-XX:+UseG1GC" },
] as const;

export const PLACEHOLDERS = ["${classpath}", "${natives}", "${gameDir}", "${assetsDir}", "${version}"];

// The recommended heap ceiling in megabytes.
export function recommendedMaxMb(memoryGb: number): number {
  return Math.max(1024, (memoryGb - 2) * 1024);
}

// A heap text in megabytes: null when empty, "invalid" when not of the JVM's form or not above 0.
export function parseMemoryMb(text: string | null | undefined): number | null | "invalid" {
  const t = (text ?? "").trim();
  if (!t) return null;
  const m = /^(\d+)\s*([gGmM])?[bB]?$/.exec(t);
  if (!m) return "invalid";
  const n = Number(m[1]) * (m[2] && m[2].toLowerCase() === "g" ? 1024 : 1);
  return n > 0 ? n : "invalid";
}

export function formatMemoryMb(mb: number): string {
  return mb % 1024 === 0 ? `${mb / 1024}G` : `${mb}M`;
}

export interface JavaValidation {
  xms?: string;
  xmx?: string;
  general?: { key: string; values?: Record<string, number> };
}

export function validateJavaSettings(settings: JavaSettings, memoryGb: number): JavaValidation {
  const out: JavaValidation = {};
  const xms = parseMemoryMb(settings.xms);
  const xmx = parseMemoryMb(settings.xmx);
  if (xms === "invalid") out.xms = "javaSettings.validation.invalidFormatXms";
  if (xmx === "invalid") out.xmx = "javaSettings.validation.invalidFormatXmx";
  if (typeof xms === "number" && typeof xmx === "number") {
    const limit = recommendedMaxMb(memoryGb);
    if (xms > xmx) out.general = { key: "javaSettings.validation.minGreaterThanMax" };
    if (xmx > limit) out.general = { key: "javaSettings.validation.maxAboveRecommended", values: { gb: Math.floor(limit / 1024) } };
  }
  return out;
}

export const hasErrors = (v: JavaValidation) => Boolean(v.xms || v.xmx || v.general);

// The major of a runtime, read as the number after the word Java.
export function runtimeMajor(runtime: JavaRuntimeInfo): number | null {
  const m = /java\s*(\d+)/i.exec(runtime.version);
  return m ? Number(m[1]) : null;
}

// A runtime's name in the picker: the launcher's own carry it ("Java 17"); one found on the
// system is named by the version its "-version" line quotes, else by the line itself.
export function runtimeLabel(runtime: JavaRuntimeInfo): string {
  if (runtime.source === MOJANG_SOURCE) return runtime.version;
  const quoted = /"([^"]+)"/.exec(runtime.version)?.[1]?.trim();
  return quoted ? `Java ${quoted}` : runtime.version.trim();
}

export function mojangMajors(runtimes: JavaRuntimeInfo[]): number[] {
  return runtimes.filter((r) => r.source === MOJANG_SOURCE).map(runtimeMajor).filter((m): m is number => m !== null);
}

// The majors ticked when the runtime dialog opens: the standard ones known, else all four.
export function initialMajors(known: number[]): number[] {
  const chosen = STANDARD_MAJORS.filter((m) => known.includes(m));
  return chosen.length > 0 ? [...chosen] : [...STANDARD_MAJORS];
}

// A text field's value: null when emptied (and, for the Java path, when only blanks remain).
export function fieldValue(text: string, trimToNull = false): string | null {
  if (text === "") return null;
  if (trimToNull && text.trim() === "") return null;
  return text;
}
