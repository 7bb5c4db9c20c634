// Up to four overlapping avatars of a room's members and a chip counting the rest.
import { PersonAvatar, type Person } from "./PersonAvatar";

export const SHOWN_MEMBERS = 4;

export interface Member extends Person {
  user_id: string;
  is_sponsor?: boolean;
}

export function memberChips(members: readonly Member[], limit = SHOWN_MEMBERS): { shown: Member[]; more: number } {
  return { shown: members.slice(0, limit), more: Math.max(0, members.length - limit) };
}

export function MemberAvatars({ members, size = 24, limit = SHOWN_MEMBERS }: { members: readonly Member[]; size?: number; limit?: number }) {
  const { shown, more } = memberChips(members, limit);
  return (
    <span className="flex items-center" data-testid="member-avatars">
      {shown.map((m, i) => (
        <span key={m.user_id} title={`${m.nickname ?? ""}${m.is_sponsor ? " ★" : ""}`} className={`rounded-full ring-2 ring-black/60 ${i ? "-ml-2" : ""}`}>
          <PersonAvatar person={m} size={size} />
        </span>
      ))}
      {more > 0 && (
        <span className="-ml-2 flex items-center justify-center rounded-full bg-white/15 px-1.5 text-[10px] font-bold text-white/80 ring-2 ring-black/60" style={{ height: size, minWidth: size }}>
          +{more}
        </span>
      )}
    </span>
  );
}
