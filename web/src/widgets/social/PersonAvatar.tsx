// A friend's or room member's head in a circle, found from their Ely.by name or Minecraft id.
import { useLauncher } from "../../shell/launcher-context";
import { initialAvatar } from "../../state/skins/initial-avatar";
import { CircleHead, useFoundHead } from "../CircleHead";

export interface Person {
  nickname?: string | null;
  ely_username?: string | null;
  mc_uuid?: string | null;
}

export function PersonAvatar({ person, size = 40, className = "" }: { person: Person; size?: number; className?: string }) {
  const { heads } = useLauncher();
  const { nickname, ely_username, mc_uuid } = person;
  const [src, broken] = useFoundHead(initialAvatar(nickname), () => heads.personAvatar({ nickname, ely_username, mc_uuid }, 64), [heads, nickname, ely_username, mc_uuid]);
  return <CircleHead src={src} size={size} onBroken={broken} className={className} testId="person-avatar" />;
}
