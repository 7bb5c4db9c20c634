// Pulsing placeholders shown while something loads: a plain block and the ready-made shapes of a
// banner, a content card (grid or list), a person row and a two-line list row.

// `className` gives the size and the corners; `soft` the fainter tone of secondary lines.
export function Skeleton({ className = "h-3 rounded", soft }: { className?: string; soft?: boolean }) {
  return <div aria-hidden className={`animate-pulse ${soft ? "bg-white/5" : "bg-white/10"} ${className}`} data-skeleton />;
}

// Fills its positioned parent, as the banner it stands for.
export function BannerSkeleton({ label }: { label?: string }) {
  return <div className="absolute inset-0 animate-pulse bg-white/5" role="status" aria-label={label} data-testid="banner-loading" data-skeleton />;
}

// A content browser card: picture and lines side by side, in the grid form with the action row
// below them.
export function ContentCardSkeleton({ layout }: { layout: "grid" | "list" }) {
  return (
    <div className={`glass-panel flex animate-pulse gap-3 p-3 ${layout === "grid" ? "flex-col" : ""}`} data-skeleton>
      <div className="flex flex-1 gap-3">
        <div className="h-12 w-12 shrink-0 rounded-xl bg-white/10" />
        <div className="flex flex-1 flex-col gap-2 py-1">
          <div className="h-3 w-1/3 rounded bg-white/10" />
          <div className="h-3 w-2/3 rounded bg-white/5" />
          <div className="h-2 w-1/4 rounded bg-white/5" />
        </div>
      </div>
      {layout === "grid" && <div className="h-6 w-20 self-end rounded-lg bg-white/5" />}
    </div>
  );
}

export function PersonRowSkeleton() {
  return (
    <div className="flex animate-pulse items-center gap-3 rounded-xl px-3 py-2.5" data-skeleton>
      <span className="h-10 w-10 shrink-0 rounded-full bg-white/10" />
      <span className="flex flex-1 flex-col gap-1.5">
        <span className="h-3 w-1/3 rounded bg-white/10" />
        <span className="h-2.5 w-1/4 rounded bg-white/5" />
      </span>
    </div>
  );
}

export function ListRowSkeleton() {
  return (
    <div className="flex h-12 animate-pulse flex-col justify-center gap-1.5 rounded-xl bg-white/5 px-3" data-skeleton>
      <span className="h-2.5 w-2/5 rounded bg-white/10" />
      <span className="h-2 w-1/4 rounded bg-white/5" />
    </div>
  );
}
