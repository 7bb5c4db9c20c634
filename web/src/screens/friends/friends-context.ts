import { createContext, useContext } from "react";
import type { FriendsStore } from "../../state/online/friends";

export const FriendsContext = createContext<FriendsStore | null>(null);

export function useFriends(): FriendsStore {
  const store = useContext(FriendsContext);
  if (!store) throw new Error("useFriends outside the friends screen");
  return store;
}
