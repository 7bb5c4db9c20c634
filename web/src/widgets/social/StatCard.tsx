// One figure of the friends screen's header: a label, the value and a hint.
export type StatAccent = "emerald" | "amber" | "sky" | "none";

const ACCENTS: Record<StatAccent, string> = {
  emerald: "text-emerald-300",
  amber: "text-amber-300",
  sky: "text-sky-300",
  none: "text-white",
};

export function StatCard({ label, value, hint, accent = "none" }: { label: string; value: number | string; hint?: string; accent?: StatAccent }) {
  return (
    <div className="glass-panel flex min-w-0 flex-col gap-0.5 px-4 py-3" data-testid="stat-card">
      <span className="ui-section truncate">{label}</span>
      <span className={`text-2xl font-bold tabular-nums ${ACCENTS[accent]}`}>{value}</span>
      {hint && <span className="ui-caption truncate text-white/50">{hint}</span>}
    </div>
  );
}
