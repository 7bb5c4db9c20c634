// Native events reach every window; the page subscribes by name and may emit its own events to
// all windows (the main and console windows talk this way).
import { invoke } from "./core";
import { nativeMeta } from "./internals";

export interface NativeEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => void;
export type EventHandler<T> = (event: NativeEvent<T>) => void;

let nextListenerId = 1;

export async function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  const target = nativeMeta()?.events;
  if (!target) throw `Cannot listen to ${event}: the page runs outside the launcher window`;
  const id = nextListenerId++;
  const listener = (raw: Event) => {
    handler({ event, id, payload: (raw as CustomEvent<T>).detail });
  };
  target.addEventListener(event, listener);
  let active = true;
  return () => {
    if (!active) return;
    active = false;
    target.removeEventListener(event, listener);
  };
}

export async function once<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  let unlisten: UnlistenFn = () => {};
  let fired = false;
  unlisten = await listen<T>(event, (e) => {
    if (fired) return;
    fired = true;
    unlisten();
    handler(e);
  });
  return unlisten;
}

export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke("plugin:event|emit", { event, payload: payload ?? null });
}

export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  await invoke("plugin:event|emit_to", { target, event, payload: payload ?? null });
}
