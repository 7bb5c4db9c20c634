import { createContext, useContext } from "react";
import type { RoomsStore } from "../../state/rooms/rooms-store";

export const RoomsContext = createContext<RoomsStore | null>(null);

export function useRooms(): RoomsStore {
  const store = useContext(RoomsContext);
  if (!store) throw new Error("useRooms outside the rooms screen");
  return store;
}
