import type { KeyValueStorage } from "../state/deps";

export const LANGUAGES = ["ru", "en", "de", "es"] as const;
export type Language = (typeof LANGUAGES)[number];

export const LANGUAGE_STORAGE_KEY = "launcher_language";

export function isSupportedLanguage(code: unknown): code is Language {
  return typeof code === "string" && (LANGUAGES as readonly string[]).includes(code);
}

// The language kept in local storage, when it is one of the four; nothing otherwise.
export function storedLanguage(storage: KeyValueStorage): Language | undefined {
  const value = storage.get(LANGUAGE_STORAGE_KEY);
  return isSupportedLanguage(value) ? value : undefined;
}

export function localeTag(language: string): string {
  switch (language) {
    case "ru":
      return "ru-RU";
    case "de":
      return "de-DE";
    case "es":
      return "es-ES";
    default:
      return "en-US";
  }
}

// The browser's language mapped onto the four; anything else is Russian.
export function browserLanguage(navigatorLanguage: string | undefined): Language {
  const code = (navigatorLanguage ?? "").toLowerCase();
  if (code.startsWith("de")) return "de";
  if (code.startsWith("es")) return "es";
  if (code.startsWith("en")) return "en";
  return "ru";
}
