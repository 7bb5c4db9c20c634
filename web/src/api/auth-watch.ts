// What the online layer re-reads its token state on: the auth-changed signal, and storage
// notifications from other windows that concern it (a cleared storage or one of its keys).
import type { PageServices, Unlisten } from "../state/deps";
import { API_AUTH_CHANGED_EVENT, ONLINE_STORAGE_KEYS } from "./tokens";

export function onAuthChange(page: PageServices, handler: () => void): Unlisten {
  const offSignal = page.listen(API_AUTH_CHANGED_EVENT, () => handler());
  const offStorage = page.onStorage((key) => {
    if (key === null || ONLINE_STORAGE_KEYS.includes(key)) handler();
  });
  return () => {
    offSignal();
    offStorage();
  };
}
