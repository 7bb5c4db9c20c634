// An action of a social screen: one run at a time per button, its failure told as a toast that
// leads with the page's words.
import type { Store } from "../store";
import { onlineFailure, type OnlineFailure } from "./online-failure";

export async function busyAction<S extends { busy: string[] }>(state: Store<S>, busy: string, run: () => Promise<void>, failed: (failure: OnlineFailure) => void): Promise<void> {
  if (state.get().busy.includes(busy)) return;
  state.set((s) => ({ ...s, busy: [...s.busy, busy] }));
  try {
    await run();
  } catch (error) {
    failed(onlineFailure(error));
  } finally {
    state.set((s) => ({ ...s, busy: s.busy.filter((b) => b !== busy) }));
  }
}
