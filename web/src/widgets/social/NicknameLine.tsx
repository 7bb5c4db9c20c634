// A platform user's nickname, truncated, with the sponsor badge for sponsors.
export function SponsorBadge({ title }: { title: string }) {
  return <img src="/launcher-assets/sponsor.png" alt={title} title={title} aria-label={title} className="h-4 w-auto shrink-0" data-testid="sponsor-badge" />;
}

export function NicknameLine({ nickname, sponsor, badgeTitle, className = "" }: { nickname: string; sponsor?: boolean; badgeTitle: string; className?: string }) {
  return (
    <span className={`flex min-w-0 items-center gap-1.5 ${className}`}>
      <span className="truncate">{nickname}</span>
      {sponsor && <SponsorBadge title={badgeTitle} />}
    </span>
  );
}
