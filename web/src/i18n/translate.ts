// Text lookup by dotted key: the language's dictionary, then Russian, then the key itself.
import { de } from "./de";
import { en } from "./en";
import { es } from "./es";
import { ru } from "./ru";
import type { Dictionary } from "./shape";

export type TextValues = Record<string, unknown>;
export type Translate = (key: string, values?: TextValues) => string;

const DICTIONARIES: Record<string, Dictionary> = { ru, en, de, es };

function lookup(dictionary: unknown, key: string): string | undefined {
  let node = dictionary;
  for (const part of key.split(".")) {
    if (typeof node !== "object" || node === null) return undefined;
    node = (node as Record<string, unknown>)[part];
  }
  return typeof node === "string" ? node : undefined;
}

export function fillPlaceholders(text: string, values: TextValues): string {
  return text.replace(/\{\{(\w+)\}\}/g, (_, name: string) => {
    const value = values[name];
    return value === undefined || value === null ? "" : String(value);
  });
}

export function translate(language: string, key: string, values?: TextValues): string {
  const text = lookup(DICTIONARIES[language] ?? ru, key) ?? lookup(ru, key) ?? key;
  return values ? fillPlaceholders(text, values) : text;
}

export function translator(language: string): Translate {
  return (key, values) => translate(language, key, values);
}
