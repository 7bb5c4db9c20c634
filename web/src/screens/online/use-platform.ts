// The platform sign-in as a component sees it: re-rendered on every change of the tokens.
import { tokenSubject } from "../../api/jwt";
import { useLauncher } from "../../shell/launcher-context";
import { useStore } from "../../state/react";

export function usePlatformToken(): { loaded: boolean; token: string | null; userId: string } {
  const { online } = useLauncher();
  const { loaded, access } = useStore(online.tokens.state);
  return { loaded, token: access, userId: tokenSubject(access) };
}
