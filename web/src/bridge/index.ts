// The page's only way to the native side.
export { invoke, isInsideApp, errorText, convertFileSrc, currentLabel, decodeReply, BRIDGE_UNAVAILABLE } from "./core";
export type { InvokeArgs } from "./core";
export { listen, once, emit, emitTo } from "./event";
export { endpoints, DEFAULT_ENDPOINTS } from "./endpoints";
export type { Endpoints } from "./endpoints";
export type { NativeEvent, UnlistenFn, EventHandler } from "./event";
export * as window from "./window";
export * as dialog from "./dialog";
export * as opener from "./opener";
export * as http from "./http";
export * as process from "./process";
export * as app from "./app";
export * as updater from "./updater";
