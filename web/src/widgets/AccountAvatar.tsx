import { useEffect, useState } from "react";
import { useLauncher } from "../shell/launcher-context";
import type { Appearance } from "../state/skins/appearance";
import type { AccountKind } from "../state/skins/heads";
import { initialAvatar } from "../state/skins/initial-avatar";

const RING: Record<string, string> = { microsoft: "ring-sky-400", ely: "ring-emerald-400", offline: "ring-white/70" };

export interface AccountAvatarProps {
  username: string;
  profile?: Appearance | null;
  kind: AccountKind;
  size?: number;
  className?: string;
}

// An account's head in a ring coloured by its kind: the initial at once, the head once found.
export function AccountAvatar({ username, profile, kind, size = 64, className = "" }: AccountAvatarProps) {
  const { heads } = useLauncher();
  const initial = initialAvatar(username);
  const [src, setSrc] = useState(initial);
  const { nickname, ely_username, ely_uuid, mc_uuid } = profile ?? {};
  const hasProfile = !!profile;
  useEffect(() => {
    let live = true;
    setSrc(initial);
    const appearance = hasProfile ? { nickname, ely_username, ely_uuid, mc_uuid } : null;
    void heads.accountAvatar(username, appearance, kind, 64).then((head) => live && head && setSrc(head));
    return () => {
      live = false;
    };
  }, [heads, initial, username, kind, hasProfile, nickname, ely_username, ely_uuid, mc_uuid]);
  return (
    <img
      src={src}
      alt=""
      width={size}
      height={size}
      onError={() => setSrc(initial)}
      className={`shrink-0 rounded-full bg-[#0b2648] ring-2 [image-rendering:pixelated] ${RING[kind] ?? RING.offline} ${className}`}
      style={{ width: size, height: size }}
      data-testid="account-avatar"
    />
  );
}
