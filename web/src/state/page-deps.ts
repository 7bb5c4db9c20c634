// The dependencies of a real page: the launcher's bridge, the webview's local storage and timers.
import { getVersion } from "../bridge/app";
import { callNative } from "../bridge/commands";
import { isInsideApp } from "../bridge/core";
import { endpoints } from "../bridge/endpoints";
import { fetch as nativeFetch } from "../bridge/http";
import { apiTransport } from "../api/transport";
import { emit, listen } from "../bridge/event";
import { openUrl } from "../bridge/opener";
import { relaunch } from "../bridge/process";
import { check, closeAnyway } from "../bridge/updater";
import { runWhenIdle } from "../widgets/idle-task";
import { playSound } from "./sound";
import { createWebviewWindow, getWindow } from "../bridge/window";
import type { Deps, KeyValueStorage, PageServices, SocketLike, Unlisten } from "./deps";

// The webview's local storage, or its session storage, tolerating any failure.
export function browserStorage(which: () => Storage = () => window.localStorage): KeyValueStorage {
  return {
    get(key) {
      try {
        return which().getItem(key);
      } catch {
        return null;
      }
    },
    set(key, value) {
      try {
        which().setItem(key, value);
        return true;
      } catch {
        return false;
      }
    },
    remove(key) {
      try {
        which().removeItem(key);
      } catch {
        // Storage that cannot be used is ignored.
      }
    },
    keys() {
      try {
        return Object.keys(window.localStorage);
      } catch {
        return [];
      }
    },
  };
}

function on(target: EventTarget, event: string, handler: (e: Event) => void): Unlisten {
  target.addEventListener(event, handler);
  return () => target.removeEventListener(event, handler);
}

// The webview's own window as the online layer sees it.
type PageWindow = Pick<PageServices, "dispatch" | "listen" | "onStorage" | "onVisible" | "onPageHide" | "platform" | "appVersion" | "openWindow">;

export function pageWindow(): PageWindow {
  return {
    dispatch: (event, detail) => void window.dispatchEvent(new CustomEvent(event, { detail })),
    listen: (event, handler) => on(window, event, (e) => handler((e as CustomEvent).detail)),
    onStorage: (handler) => on(window, "storage", (e) => handler((e as StorageEvent).key)),
    onVisible: (handler) => on(document, "visibilitychange", () => document.visibilityState === "visible" && handler()),
    onPageHide: (handler) => on(window, "pagehide", () => handler()),
    platform: () => navigator.platform ?? "",
    appVersion: () => getVersion(),
    openWindow: (url, features) => void window.open(url, "_blank", features),
  };
}

export function pageDeps(): Deps {
  return {
    call: callNative,
    fetch: (url, init) => window.fetch(url, init),
    events: {
      listen: (event, handler) => listen(event, (e) => handler(e.payload as never)),
      emit: (event, payload) => emit(event, payload),
    },
    storage: browserStorage(),
    clock: {
      now: () => Date.now(),
      setTimeout: (run, ms) => window.setTimeout(run, ms),
      clearTimeout: (id) => window.clearTimeout(id),
    },
    random: Math.random,
    log: (message, error) => console.error(message, error),
    windows: {
      exists: async (label) => (await getWindow(label)) !== null,
      focus: async (label) => {
        await (await getWindow(label))?.setFocus();
      },
      close: async (label) => {
        await (await getWindow(label))?.close();
      },
      create: async (label, o) => {
        await createWebviewWindow(label, { ...o, resizable: true, decorations: true, center: true, focus: true });
      },
    },
    apiHttp: apiTransport({ inside: isInsideApp, native: nativeFetch, browser: (url, init) => window.fetch(url, init) }),
    openSocket: (url, protocols) => new WebSocket(url, protocols) as unknown as SocketLike,
    pageUrl: () => window.location.href,
    browserLanguage: () => navigator.language,
    page: {
      session: browserStorage(() => window.sessionStorage),
      checkUpdate: check,
      closeDuringUpdate: closeAnyway,
      relaunch,
      openUrl,
      endpoints,
      playSound,
      whenIdle: (task, timeoutMs) => runWhenIdle(task, timeoutMs),
      ...pageWindow(),
    },
  };
}
