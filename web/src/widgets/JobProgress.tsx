// A job's progress where it was started: what it waits for in the bar's place while it waits, so
// the place keeps its height, else its bar and figure.
import { jobPercentText } from "../state/jobs";

// One line of what a job waits for, cut to the place's width (the whole text in its tip).
export function WaitingText({ waiting, className = "", testId }: { waiting: string; className?: string; testId: string }) {
  return (
    <div className={`ui-caption truncate ${className}`} title={waiting} data-tip-overflow data-testid={testId}>
      {waiting}
    </div>
  );
}

type Props = {
  percent: number | null | undefined;
  waiting: string | null | undefined;
  // Shown while the job has no figure yet.
  preparing: string;
  waitingTestId: string;
  percentTestId?: string;
  // A job card's bar is thinner and its figure narrower than the play screen's.
  compact?: boolean;
  className?: string;
};

export function JobProgress({ percent, waiting, preparing, waitingTestId, percentTestId, compact = false, className = "" }: Props) {
  if (waiting) return <WaitingText waiting={waiting} className={className} testId={waitingTestId} />;
  const width = Math.round(Math.min(100, Math.max(0, percent ?? 0)));
  return (
    <div className={`flex items-center gap-2 ${className}`}>
      <div className={`${compact ? "h-1.5" : "h-2"} flex-1 overflow-hidden rounded-full bg-white/10`}>
        <div className="h-full rounded-full bg-emerald-400 transition-[width]" style={{ width: `${width}%` }} />
      </div>
      {/* A word such as "Preparing files..." keeps one line: the bar gives way to it. */}
      <span className={`ui-caption shrink-0 whitespace-nowrap text-right ${compact ? "min-w-16" : "min-w-28"}`} data-testid={percentTestId}>
        {jobPercentText(percent ?? null) ?? preparing}
      </span>
    </div>
  );
}
