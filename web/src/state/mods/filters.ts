// The offered categories and game versions, from either provider's answer.
import { LOADER_LIKE_CATEGORIES, text, type CategoryOption, type ContentType, type Provider } from "./records";

const list = (v: unknown): Record<string, unknown>[] => (Array.isArray(v) ? v.filter((x): x is Record<string, unknown> => typeof x === "object" && x !== null) : []);

export function categoryOptions(provider: Provider, type: ContentType, answer: unknown): CategoryOption[] {
  if (provider === "curseforge") {
    return list(answer).map((c) => {
      const id = typeof c.id === "number" ? String(c.id) : text(c.id);
      return { id, name: text(c.name), slug: text(c.slug) || id };
    });
  }
  return list(answer)
    .filter((c) => c.project_type === type && typeof c.name === "string" && c.name !== "" && !LOADER_LIKE_CATEGORIES.has(c.name))
    .map((c) => ({ id: text(c.name), name: text(c.name).replace(/-/g, " "), slug: text(c.name) }))
    .sort((a, b) => a.name.localeCompare(b.name));
}

// Release versions in the provider's order.
export function releaseVersions(provider: Provider, answer: unknown): string[] {
  if (provider === "curseforge") return Array.isArray(answer) ? answer.filter((v): v is string => typeof v === "string" && v !== "") : [];
  return list(answer)
    .filter((v) => v.version_type === "release" && typeof v.version === "string")
    .map((v) => v.version as string);
}
