// Calling native commands: one JSON object of arguments out, the JSON answer or one message back.
import { nativeMessageHandler, nativeMeta } from "./internals";

export type InvokeArgs = Record<string, unknown>;

export const BRIDGE_UNAVAILABLE = "Native bridge unavailable: the page runs outside the launcher window";

export function isInsideApp(): boolean {
  return nativeMeta() !== undefined && nativeMessageHandler() !== undefined;
}

// The native side answers every call with {"ok":true,"value":…} or {"ok":false,"error":"…"};
// a failure rejects with the message text itself, as the page shows it.
export function decodeReply<T>(reply: unknown): T {
  if (typeof reply !== "string") throw "Invalid native reply: not a text";
  let parsed: unknown;
  try {
    parsed = JSON.parse(reply);
  } catch {
    throw "Invalid native reply: not JSON";
  }
  if (typeof parsed !== "object" || parsed === null || !("ok" in parsed)) {
    throw "Invalid native reply: no outcome";
  }
  const outcome = parsed as { ok: unknown; value?: unknown; error?: unknown };
  if (outcome.ok === true) return (outcome.value ?? null) as T;
  throw typeof outcome.error === "string" ? outcome.error : String(outcome.error);
}

export async function invoke<T = unknown>(cmd: string, args: InvokeArgs = {}): Promise<T> {
  const meta = nativeMeta();
  const handler = nativeMessageHandler();
  if (!meta || !handler) throw BRIDGE_UNAVAILABLE;
  const reply = await handler.postMessage(JSON.stringify({ key: meta.invokeKey, cmd, args }));
  return decodeReply<T>(reply);
}

// A failure as text: the message of an error object, otherwise the value as a string.
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "object" && error !== null && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return String(error);
}

// The URL under which the asset protocol serves a local file.
export function convertFileSrc(path: string): string {
  return `asset://localhost/${encodeURIComponent(path)}`;
}

// The label of the window this page runs in ("main" outside the launcher window).
export function currentLabel(): string {
  return nativeMeta()?.label ?? "main";
}
