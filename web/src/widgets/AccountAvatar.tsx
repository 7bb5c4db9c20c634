import { useLauncher } from "../shell/launcher-context";
import type { Appearance } from "../state/skins/appearance";
import type { AccountKind } from "../state/skins/heads";
import { initialAvatar } from "../state/skins/initial-avatar";
import { CircleHead, useFoundHead } from "./CircleHead";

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
  const { nickname, ely_username, ely_uuid, mc_uuid } = profile ?? {};
  const hasProfile = !!profile;
  const [src, broken] = useFoundHead(
    initialAvatar(username),
    () => heads.accountAvatar(username, hasProfile ? { nickname, ely_username, ely_uuid, mc_uuid } : null, kind, 64),
    [heads, username, kind, hasProfile, nickname, ely_username, ely_uuid, mc_uuid],
  );
  return <CircleHead src={src} size={size} onBroken={broken} className={`ring-2 ${RING[kind] ?? RING.offline} ${className}`} testId="account-avatar" />;
}
