// The two claims the page reads from an access token's payload (base64url JSON): its expiry and
// the signed-in user's id. Nothing else of the token is looked at.

function payload(token: string): Record<string, unknown> | null {
  const parts = token.split(".");
  if (parts.length < 2) return null;
  try {
    const base64 = parts[1].replace(/-/g, "+").replace(/_/g, "/");
    const padded = base64 + "=".repeat((4 - (base64.length % 4)) % 4);
    const bytes = Uint8Array.from(atob(padded), (c) => c.charCodeAt(0));
    const value: unknown = JSON.parse(new TextDecoder().decode(bytes));
    return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

// Milliseconds since the epoch; null when the token has no known expiry.
export function tokenExpiry(token: string): number | null {
  const exp = payload(token)?.exp;
  return typeof exp === "number" && Number.isFinite(exp) ? exp * 1000 : null;
}

// The user id of the token; "" when it names none.
export function tokenSubject(token: string | null | undefined): string {
  if (!token) return "";
  const sub = payload(token)?.sub;
  return typeof sub === "string" ? sub : "";
}
