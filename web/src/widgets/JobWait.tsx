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

// `oneLine` cuts the text to one line (the full text in its tip), where the place must keep its
// height, as a job card's bar does.
export function JobWaitLine({ waiting, className = "", oneLine = false }: { waiting: string | null; className?: string; oneLine?: boolean }) {
  const { jobWaits } = useLauncher();
  const t = useT();
  if (!waiting) return null;
  return (
    <div className={`flex items-center gap-2 text-xs text-amber-100/90 ${className}`} data-testid="job-wait">
      <span className={`min-w-0 flex-1 ${oneLine ? "truncate" : "break-words"}`} title={waiting} data-tip-overflow>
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
