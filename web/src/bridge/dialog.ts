// Native file dialogs and message boxes.
import { invoke } from "./core";

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export type MessageKind = "info" | "warning" | "error";

export interface MessageDialogOptions {
  title?: string;
  kind?: MessageKind;
}

// One path, several paths with `multiple`, or null when the user cancelled.
export async function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke<string | string[] | null>("plugin:dialog|open", { options });
}

export async function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke<string | null>("plugin:dialog|save", { options });
}

export async function message(text: string, options: MessageDialogOptions = {}): Promise<void> {
  await invoke("plugin:dialog|message", { message: text, ...options });
}

export async function ask(text: string, options: MessageDialogOptions = {}): Promise<boolean> {
  return invoke<boolean>("plugin:dialog|ask", { message: text, ...options });
}

export async function confirm(text: string, options: MessageDialogOptions = {}): Promise<boolean> {
  return invoke<boolean>("plugin:dialog|confirm", { message: text, ...options });
}
