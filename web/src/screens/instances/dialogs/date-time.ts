import { localeTag } from "../../../i18n";

// A Unix time as short date and time in the interface locale; "—" when there is none.
export function dateTime(language: string, unixSeconds: number | null | undefined): string {
  if (!unixSeconds || !Number.isFinite(unixSeconds)) return "—";
  return new Date(unixSeconds * 1000).toLocaleString(localeTag(language), { dateStyle: "short", timeStyle: "short" });
}
