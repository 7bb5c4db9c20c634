// The page's own window and the other webview windows, by label.
import { currentLabel, invoke } from "./core";
import { listen } from "./event";

export interface PhysicalSize {
  width: number;
  height: number;
}

export interface WindowHandle {
  readonly label: string;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  close(): Promise<void>;
  setFocus(): Promise<void>;
  startDragging(): Promise<void>;
  setTitle(title: string): Promise<void>;
  title(): Promise<string>;
  isMaximized(): Promise<boolean>;
  isMinimized(): Promise<boolean>;
  isVisible(): Promise<boolean>;
  isFocused(): Promise<boolean>;
  innerSize(): Promise<PhysicalSize>;
}

export interface WebviewWindowOptions {
  url: string;
  title?: string;
  width?: number;
  height?: number;
  minWidth?: number;
  minHeight?: number;
  resizable?: boolean;
  decorations?: boolean;
  center?: boolean;
  focus?: boolean;
}

export function windowByLabel(label: string): WindowHandle {
  const call = <T = void>(op: string, extra: Record<string, unknown> = {}) =>
    invoke<T>(`plugin:window|${op}`, { label, ...extra });
  return {
    label,
    minimize: () => call("minimize"),
    toggleMaximize: () => call("toggle_maximize"),
    close: () => call("close"),
    setFocus: () => call("set_focus"),
    startDragging: () => call("start_dragging"),
    setTitle: (title) => call("set_title", { value: title }),
    title: () => call<string>("title"),
    isMaximized: () => call<boolean>("is_maximized"),
    isMinimized: () => call<boolean>("is_minimized"),
    isVisible: () => call<boolean>("is_visible"),
    isFocused: () => call<boolean>("is_focused"),
    innerSize: () => call<PhysicalSize>("inner_size"),
  };
}

export function getCurrentWindow(): WindowHandle {
  return windowByLabel(currentLabel());
}

export async function allWindowLabels(): Promise<string[]> {
  return invoke<string[]>("plugin:window|get_all_windows");
}

export async function getWindow(label: string): Promise<WindowHandle | null> {
  const labels = await allWindowLabels();
  return labels.includes(label) ? windowByLabel(label) : null;
}

export async function createWebviewWindow(label: string, options: WebviewWindowOptions): Promise<WindowHandle> {
  await invoke("plugin:webview|create_webview_window", { options: { label, ...options } });
  return windowByLabel(label);
}

// Has this window's web process free what the page no longer holds: a full collection of its
// script heap, which the engine can put off for minutes after the page dropped much.
export async function collectGarbage(): Promise<void> {
  await invoke("plugin:webview|collect_garbage");
}

// Files dragged from the system onto this window; positions are physical pixels of the window.
export interface DragDropEvent {
  type: "over" | "drop" | "leave";
  paths: string[];
  position: { x: number; y: number };
}

export const DRAG_DROP_EVENT = "quarnel://drag-drop";

export async function onDragDropEvent(handler: (event: DragDropEvent) => void): Promise<() => void> {
  return listen<DragDropEvent>(DRAG_DROP_EVENT, (e) => handler(e.payload));
}

export async function scaleFactor(): Promise<number> {
  return invoke<number>("plugin:window|scale_factor", { label: currentLabel() });
}
