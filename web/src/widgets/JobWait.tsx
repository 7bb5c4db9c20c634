// What a job the user started waits for (another job holds its instance, another removal its
// version), in the native side's words, shown where the job was started, with the cancel that
// ends that job's wait, and the job with it, alone.
import { useLauncher, useT } from "../shell/launcher-context";
import { useSelected } from "../state/react";
import { Button } from "./Button";

// The wait of the job `jobId` (the screen's job that runs; null while none does), else null.
export function useJobWait(jobId: string | null | undefined): string | null {
  const { jobWaits } = useLauncher();
  return useSelected(jobWaits.list, (waits) => (jobId ? (waits.get(jobId) ?? null) : null));
}

// `compact` (a job card, 20rem wide) gives the text the card's whole width, at most two lines of it
// (the full text in its tip), with the cancel under it: beside the cancel only a few words showed.
export function JobWaitLine({ jobId, waiting, className = "", compact = false }: { jobId: string | null | undefined; waiting: string | null; className?: string; compact?: boolean }) {
  const { jobWaits } = useLauncher();
  const t = useT();
  if (!waiting || !jobId) return null;
  return (
    <div className={`flex gap-2 text-xs text-amber-100/90 ${compact ? "flex-col items-end" : "items-center"} ${className}`} data-testid="job-wait">
      <span className={`min-w-0 ${compact ? "line-clamp-2 self-stretch" : "flex-1 break-words"}`} title={waiting} data-tip-overflow>
        {waiting}
      </span>
      <Button size="sm" onClick={() => jobWaits.cancel(jobId)} data-testid="job-wait-cancel">
        {t("app.downloads.stopWaiting")}
      </Button>
    </div>
  );
}

export function JobWait({ jobId, className }: { jobId: string | null | undefined; className?: string }) {
  return <JobWaitLine jobId={jobId} waiting={useJobWait(jobId)} className={className} />;
}
