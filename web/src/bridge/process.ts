// Ending and restarting the launcher from the page.
import { invoke } from "./core";

export async function exit(code = 0): Promise<void> {
  await invoke("plugin:process|exit", { code });
}

export async function relaunch(): Promise<void> {
  await invoke("plugin:process|restart");
}
