import { useT, useLauncher } from "../shell/launcher-context";
import { cancelJob } from "../state/job-waits";
import { type BackgroundJob } from "../state/jobs";
import { useStore } from "../state/react";
import { Button } from "./Button";
import { JobProgress } from "./JobProgress";
import { JobWaitLine, useJobWait } from "./JobWait";

function JobCard({ job }: { job: BackgroundJob }) {
  const t = useT();
  const { deps, jobs } = useLauncher();
  const cancel = (id: string) => {
    jobs.markCancelled(job.id);
    cancelJob(deps, id, "Не удалось отменить копирование:");
  };
  const held = useJobWait(job.waitsFor);
  return (
    <div className="glass-popover w-[min(20rem,100%)] px-3 py-2.5" data-testid="job">
      <div className="flex items-center justify-between gap-2">
        <span className="truncate text-sm font-semibold" title={job.label} data-tip-overflow>{job.label}</span>
        <span className="ui-caption shrink-0">{job.status === "paused" ? t("app.downloads.paused") : t(`app.downloads.kind.${job.kind}`)}</span>
      </div>
      {/* A wait takes the bar's place. */}
      {held ? (
        <JobWaitLine jobId={job.waitsFor} waiting={held} className="mt-2" compact />
      ) : (
        <JobProgress percent={job.percent} waiting={job.waiting} preparing={t("app.downloads.preparing")} waitingTestId="job-waiting" percentTestId="job-percent" compact className="mt-2" />
      )}
      {job.detail || (job.cancels && !held) ? (
        <div className="mt-1.5 flex items-center justify-between gap-2">
          <span className="ui-caption min-w-0 truncate" title={job.detail ?? undefined} data-tip-overflow data-testid="job-detail">
            {job.detail}
          </span>
          {job.cancels && !held ? (
            <Button size="sm" className="shrink-0" disabled={job.cancelled === true} onClick={() => cancel(job.cancels as string)} data-testid="job-cancel">
              {t("app.downloads.cancel")}
            </Button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}

export function JobsList() {
  const { jobs } = useLauncher();
  const list = useStore(jobs.list);
  if (list.length === 0) return null;
  return (
    // A row of its own under the screen, at its right: a running job covers none of the screen's
    // controls and stays inside the window.
    <div className="flex shrink-0 flex-col items-end gap-2 px-3 pt-2" data-testid="jobs">
      {list.map((job) => (
        <JobCard key={job.id} job={job} />
      ))}
    </div>
  );
}
