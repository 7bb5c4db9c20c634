// What the stores need from the world, injected so tests can drive it: the native bridge, local
// storage, a clock with timers, a random source and the page console.
import type { Invoker } from "../bridge/commands";

export interface KeyValueStorage {
  get(key: string): string | null;
  // False when the storage refused the write (full or unavailable).
  set(key: string, value: string): boolean;
  remove(key: string): void;
  // Every key held; empty when the storage cannot be read.
  keys(): string[];
}

export type Unlisten = () => void;

export interface NativeEvents {
  listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten>;
  emit(event: string, payload?: unknown): Promise<void>;
}

export interface Clock {
  now(): number;
  setTimeout(run: () => void, ms: number): number;
  clearTimeout(id: number): void;
}

export interface WindowOptions {
  url: string;
  title: string;
  width: number;
  height: number;
  minWidth: number;
  minHeight: number;
}

// Other webview windows by label.
export interface Windows {
  exists(label: string): Promise<boolean>;
  focus(label: string): Promise<void>;
  close(label: string): Promise<void>;
  create(label: string, options: WindowOptions): Promise<void>;
}

export interface Deps {
  call: Invoker;
  events: NativeEvents;
  storage: KeyValueStorage;
  clock: Clock;
  random(): number;
  log(message: string, error?: unknown): void;
  windows: Windows;
  pageUrl(): string;
  browserLanguage(): string | undefined;
}
