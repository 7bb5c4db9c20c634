// What a job the user started waits for (another job holds its instance, another removal its
// version), in the native side's words, shown where the job was started, with the cancel that
// ends the wait.
import { useLauncher, useT } from "../shell/launcher-context";
import { waitKey, type WaitingJob } from "../state/job-waits";
import { useSelected } from "../state/react";
import { Button } from "./Button";

// The wait of the job `job` for `subject` while `active` (the screen's job runs), else null.
export function useJobWait(job: WaitingJob, subject: string | null | undefined, active: boolean): string | null {
  const { jobWaits } = useLauncher();
  return useSelected(jobWaits.list, (waits) => (active && subject ? (waits.get(waitKey(job, subject)) ?? null) : null));
}

// `compact` (a job card, 20rem wide) gives the text the card's whole width, at most two lines of it
// (the full text in its tip), with the cancel under it: beside the cancel only a few words showed.
export function JobWaitLine({ waiting, className = "", compact = false }: { waiting: string | null; className?: string; compact?: boolean }) {
  const { jobWaits } = useLauncher();
  const t = useT();
  if (!waiting) return null;
  return (
    <div className={`flex gap-2 text-xs text-amber-100/90 ${compact ? "flex-col items-end" : "items-center"} ${className}`} data-testid="job-wait">
      <span className={`min-w-0 ${compact ? "line-clamp-2 self-stretch" : "flex-1 break-words"}`} title={waiting} data-tip-overflow>
        {waiting}
      </span>
      <Button size="sm" onClick={() => jobWaits.cancel()} data-testid="job-wait-cancel">
        {t("app.downloads.stopWaiting")}
      </Button>
    </div>
  );
}

export function JobWait({ job, subject, active, className }: { job: WaitingJob; subject: string | null | undefined; active: boolean; className?: string }) {
  return <JobWaitLine waiting={useJobWait(job, subject, active)} className={className} />;
}
