// A friend's or room member's head in a circle; the initial of their nickname until it is found.
export interface Person {
  nickname?: string | null;
  ely_username?: string | null;
  mc_uuid?: string | null;
}

export function PersonAvatar({ person, size = 40, className = "" }: { person: Person; size?: number; className?: string }) {
  const letter = (person.nickname ?? "").trim().charAt(0).toUpperCase() || "?";
  return (
    <span
      aria-hidden
      className={`flex shrink-0 items-center justify-center rounded-full bg-gradient-to-br from-[#0b2648] to-[#102f55] font-bold text-[#d7e7ff] ${className}`}
      style={{ width: size, height: size, fontSize: size * 0.44 }}
      data-testid="person-avatar"
    >
      {letter}
    </span>
  );
}
