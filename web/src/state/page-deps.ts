// The dependencies of a real page: the launcher's bridge, the webview's local storage and timers.
import { callNative } from "../bridge/commands";
import { endpoints } from "../bridge/endpoints";
import { emit, listen } from "../bridge/event";
import { openUrl } from "../bridge/opener";
import { relaunch } from "../bridge/process";
import { check } from "../bridge/updater";
import { playSound } from "./sound";
import { createWebviewWindow, getWindow } from "../bridge/window";
import type { Deps, KeyValueStorage } from "./deps";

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
    pageUrl: () => window.location.href,
    browserLanguage: () => navigator.language,
    page: {
      session: browserStorage(() => window.sessionStorage),
      checkUpdate: check,
      relaunch,
      openUrl,
      endpoints,
      playSound,
    },
  };
}
