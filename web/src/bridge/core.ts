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

// Calls waiting for their answer, by call id. The native side answers each call with an "answer"
// event carrying the id (WebKit's own reply to the message only says it arrived); ids begin with
// a random part, so an answer meant for the page before a reload finds no call here.
const waiting = new Map<string, (reply: unknown) => void>();
const heard = new WeakSet<EventTarget>();
const callPrefix = Array.from(crypto.getRandomValues(new Uint8Array(8)), (b) => b.toString(16).padStart(2, "0")).join("");
let nextCall = 0;

function hearAnswers(answers: EventTarget): void {
  if (heard.has(answers)) return;
  heard.add(answers);
  answers.addEventListener("answer", (event) => {
    const detail = (event as CustomEvent<{ id?: unknown; reply?: unknown }>).detail;
    const id = typeof detail?.id === "string" ? detail.id : "";
    const resolve = waiting.get(id);
    if (!resolve) return;
    waiting.delete(id);
    resolve(detail.reply);
  });
}

export async function invoke<T = unknown>(cmd: string, args: InvokeArgs = {}): Promise<T> {
  const meta = nativeMeta();
  const handler = nativeMessageHandler();
  if (!meta || !handler) throw BRIDGE_UNAVAILABLE;
  hearAnswers(meta.answers);
  const id = `${callPrefix}-${(nextCall++).toString(36)}`;
  const answered = new Promise<unknown>((resolve) => waiting.set(id, resolve));
  try {
    await handler.postMessage(JSON.stringify({ id, key: meta.invokeKey, cmd, args }));
  } catch (error) {
    waiting.delete(id);
    throw error;
  }
  return decodeReply<T>(await answered);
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
