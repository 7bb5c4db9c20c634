// What the launcher window puts into the page before any of its scripts run: the window's label,
// its invoke key, the base addresses of the services the page reaches itself and the targets that
// native events and the answers of calls are dispatched on, plus WebKit's message handler that
// carries calls to the native side. Outside the launcher window neither exists.

export interface NativeMeta {
  readonly invokeKey: string;
  readonly label: string;
  readonly automation: boolean;
  readonly endpoints?: Readonly<Record<string, unknown>>;
  readonly events: EventTarget;
  // Where the answers of the page's calls arrive, as "answer" events ({ id, reply }).
  readonly answers: EventTarget;
}

export interface NativeMessageHandler {
  postMessage(message: string): Promise<unknown>;
}

interface NativeWindow {
  __QUARNEL__?: NativeMeta;
  webkit?: { messageHandlers?: { quarnel?: NativeMessageHandler } };
}

function host(): NativeWindow | undefined {
  return typeof window === "undefined" ? undefined : (window as unknown as NativeWindow);
}

export function nativeMeta(): NativeMeta | undefined {
  return host()?.__QUARNEL__;
}

export function nativeMessageHandler(): NativeMessageHandler | undefined {
  return host()?.webkit?.messageHandlers?.quarnel;
}
