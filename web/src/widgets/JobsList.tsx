import { useT, useLauncher } from "../shell/launcher-context";
import { type BackgroundJob } from "../state/jobs";
import { useStore } from "../state/react";
import { Button } from "./Button";
import { JobProgress } from "./JobProgress";
import { JobWaitLine, useJobWait } from "./JobWait";

function statusText(job: BackgroundJob, t: ReturnType<typeof useT>): string {
  if (job.status === "paused") return t("app.downloads.paused");
  if (job.status === "stopping") return t("app.downloads.stopping");
  return t(`app.downloads.kind.${job.kind}`);
}

function JobCard({ job }: { job: BackgroundJob }) {
  const t = useT();
  const { jobs } = useLauncher();
  const held = useJobWait(job.waitsFor);
  return (
    <div className="glass-popover w-[min(20rem,100%)] px-3 py-2.5" data-testid="job">
      <div className="flex items-center justify-between gap-2">
        <span className="truncate text-sm font-semibold" title={job.label} data-tip-overflow>{job.label}</span>
        <span className="ui-caption shrink-0" data-testid="job-status">{statusText(job, t)}</span>
      </div>
      {/* A wait takes the bar's place, and its cancel the stop's. */}
      {held ? (
        <JobWaitLine jobId={job.waitsFor} waiting={held} className="mt-2" compact />
      ) : (
        <div className="mt-2 flex items-center gap-2">
          <JobProgress percent={job.percent} waiting={job.waiting} preparing={t("app.downloads.preparing")} waitingTestId="job-waiting" percentTestId="job-percent" compact className="min-w-0 flex-1" />
          {job.stoppable && (
            <Button size="sm" disabled={job.status === "stopping"} onClick={() => jobs.stop(job.id)} data-testid="job-stop">
              {t("app.downloads.stop")}
            </Button>
          )}
        </div>
      )}
      {job.detail ? (
        <div className="ui-caption mt-1.5 min-w-0 truncate" title={job.detail} data-tip-overflow data-testid="job-detail">
          {job.detail}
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
