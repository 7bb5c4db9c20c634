// A failure as the page tells it: its own words, in the interface language, lead; what the native
// side or the service said follows beneath them, as it came. Toasts carry the reason as their
// `detail`; a screen that shows a failure in place keeps both parts.
import { errorText } from "../bridge/core";

export interface Failure {
  text: string;
  detail: string;
}

// What a rejected call said, trimmed; empty when it said nothing (an object without a message
// says nothing either).
export function reasonOf(error: unknown): string {
  if (error === null || error === undefined) return "";
  if (typeof error === "object" && !(error instanceof Error) && typeof (error as { message?: unknown }).message !== "string") return "";
  return (typeof error === "string" ? error : errorText(error)).trim();
}

// The page's words `text` for `error`, without a reason that only repeats them.
export function failure(text: string, error: unknown): Failure {
  const detail = reasonOf(error);
  return { text, detail: detail === text ? "" : detail };
}
