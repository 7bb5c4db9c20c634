import { useT, useLauncher } from "../shell/launcher-context";
import { jobPercentText, type BackgroundJob } from "../state/jobs";
import { useStore } from "../state/react";
import { JobWaitLine, useJobWait } from "./JobWait";

function JobCard({ job }: { job: BackgroundJob }) {
  const t = useT();
  const held = useJobWait(job.waitsFor?.job ?? "content", job.waitsFor?.subject, job.waitsFor !== null);
  const percent = Math.round(Math.min(100, Math.max(0, job.percent ?? 0)));
  return (
    <div className="glass-popover w-[min(20rem,100%)] px-3 py-2.5" data-testid="job">
      <div className="flex items-center justify-between gap-2">
        <span className="truncate text-sm font-semibold" title={job.label} data-tip-overflow>{job.label}</span>
        <span className="ui-caption shrink-0">{job.status === "paused" ? t("app.downloads.paused") : t(`app.downloads.kind.${job.kind}`)}</span>
      </div>
      {/* A wait takes the bar's place, so the card keeps its height. */}
      {held ? (
        <JobWaitLine waiting={held} className="mt-2" oneLine />
      ) : job.waiting ? (
        <div className="ui-caption mt-2 truncate" title={job.waiting} data-tip-overflow data-testid="job-waiting">
          {job.waiting}
        </div>
      ) : (
        <div className="mt-2 flex items-center gap-2">
          <div className="h-1.5 flex-1 overflow-hidden rounded-full bg-white/10">
            <div className="h-full rounded-full bg-emerald-400 transition-[width]" style={{ width: `${percent}%` }} />
          </div>
          <span className="ui-caption w-16 shrink-0 text-right">{jobPercentText(job.percent) ?? t("app.downloads.preparing")}</span>
        </div>
      )}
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
