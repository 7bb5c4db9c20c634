// A friend's or room member's head in a circle: the initial of their nickname at once, their
// head once found, and the initial again when the picture breaks.
import { useEffect, useState } from "react";
import { useLauncher } from "../../shell/launcher-context";
import { initialAvatar } from "../../state/skins/initial-avatar";

export interface Person {
  nickname?: string | null;
  ely_username?: string | null;
  mc_uuid?: string | null;
}

export function PersonAvatar({ person, size = 40, className = "" }: { person: Person; size?: number; className?: string }) {
  const { heads } = useLauncher();
  const { nickname, ely_username, mc_uuid } = person;
  const initial = initialAvatar(nickname);
  const [src, setSrc] = useState(initial);
  useEffect(() => {
    let live = true;
    setSrc(initial);
    void heads
      .personAvatar({ nickname, ely_username, mc_uuid }, 64)
      .then((head) => live && setSrc(head))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, [heads, initial, nickname, ely_username, mc_uuid]);
  return (
    <img
      src={src}
      alt=""
      width={size}
      height={size}
      onError={() => setSrc(initial)}
      className={`shrink-0 rounded-full bg-[#0b2648] [image-rendering:pixelated] ${className}`}
      style={{ width: size, height: size }}
      data-testid="person-avatar"
    />
  );
}
