// An action of a social screen: one run at a time per button, its failure shown as a toast.
import { errorText } from "../../bridge/core";
import type { Store } from "../store";

export async function busyAction<S extends { busy: string[] }>(state: Store<S>, busy: string, run: () => Promise<void>, failed: (message: string) => void): Promise<void> {
  if (state.get().busy.includes(busy)) return;
  state.set((s) => ({ ...s, busy: [...s.busy, busy] }));
  try {
    await run();
  } catch (error) {
    failed(errorText(error));
  } finally {
    state.set((s) => ({ ...s, busy: s.busy.filter((b) => b !== busy) }));
  }
}
