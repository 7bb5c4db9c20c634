// The base URL of the launcher's own API server and the address of its socket.

// The page's build setting, used outside the launcher window (inside it the native side says).
export const BUILD_API_BASE: string = (import.meta.env.VITE_API_BASE_URL as string | undefined) ?? "https://api.quarnel.app";
// The product's privacy-policy page, linked from the sign-up consent.
export const PRIVACY_POLICY_URL: string = (import.meta.env.VITE_PRIVACY_POLICY_URL as string | undefined) ?? "https://quarnel.app/privacy";

// Trimmed, every trailing "/" removed; a blank value gives the built-in server.
export function cleanBase(value: string | null | undefined): string {
  const trimmed = (value ?? "").trim().replace(/\/+$/, "");
  return trimmed || "https://api.quarnel.app";
}

export function socketUrl(base: string): string {
  const clean = cleanBase(base);
  let address: string;
  if (clean.startsWith("https://")) address = "wss://" + clean.slice("https://".length);
  else if (clean.startsWith("http://")) address = "ws://" + clean.slice("http://".length);
  else address = "ws://" + clean;
  return address + "/ws";
}

// A server id as one path segment.
export const segment = (id: string | number): string => encodeURIComponent(String(id));
