// What a failed update download or install says to the user: the native message's first step
// names what went wrong (a package refused by its checks, a download that stopped, a full disk),
// and the page words it; the message itself goes beneath as the reason.
import { reasonOf } from "../failure";

// The page's words as a text key, so that they follow a change of the interface language.
export interface InstallFailure {
  key: string;
  detail: string;
}

const STEPS: [prefix: string, key: string][] = [
  ["the package did not verify: ", "settings.updates.failed.notGenuine"],
  ["the download stopped: ", "settings.updates.failed.downloadStopped"],
  ["the disk is full: ", "settings.updates.failed.diskFull"],
  ["downloading the update: ", "settings.updates.failed.download"],
];

export function installFailure(error: unknown): InstallFailure {
  const detail = reasonOf(error);
  const key = STEPS.find(([prefix]) => detail.startsWith(prefix))?.[1] ?? "settings.updates.failed.install";
  return { key, detail };
}
