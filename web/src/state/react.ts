import { useSyncExternalStore } from "react";
import type { Store } from "./store";

// What a component can read and follow: a store, or a value kept like one.
export type Readable<T> = Pick<Store<T>, "get" | "subscribe">;

export function useStore<T>(store: Store<T>): T {
  return useSyncExternalStore(store.subscribe, store.get, store.get);
}

// One value drawn from a store: the component renders again only when that value changes
// (compared with Object.is), so `select` returns a text or a number, not a new object.
export function useSelected<T, R>(store: Readable<T>, select: (value: T) => R): R {
  const read = () => select(store.get());
  return useSyncExternalStore(store.subscribe, read, read);
}
