// Background jobs: long downloads and copies that float at the bottom right until they finish.
import { newJobId } from "./job-waits";
import { Store } from "./store";

export type JobKind = "version" | "modpack" | "mod" | "file" | "backup" | "restore" | "copy" | "move";

export interface BackgroundJob {
  id: string;
  label: string;
  kind: JobKind;
  percent: number | null;
  // "stopping" from the press of the card's stop until the native job answers.
  status: "running" | "paused" | "stopping";
  // What the job waits for, in the native side's words; null once its figures go on.
  waiting: string | null;
  // The id of the native job whose waits for another's hold ("job-waiting") the card shows, with
  // the cancel that ends that job alone; null for none.
  waitsFor: string | null;
  // The card's own stop, which cancels the native job `waitsFor` names: for jobs that have no
  // other place to be stopped from (a backup or a restore whose dialog was closed, a long copy).
  stoppable: boolean;
  // A copy's figures beside its bar (files and bytes done of the totals); null for none.
  detail?: string | null;
}

export class Jobs {
  readonly list = new Store<BackgroundJob[]>([]);

  // `cancelNative` sends the cancel of one native job by its id.
  constructor(private readonly cancelNative: (jobId: string) => void = () => {}) {}

  start(id: string, label: string, kind: JobKind, percent: number | null = null, waitsFor: BackgroundJob["waitsFor"] = null, stoppable = false): void {
    this.list.set((jobs) => [...jobs.filter((j) => j.id !== id), { id, label, kind, percent, status: "running", waiting: null, waitsFor, stoppable }]);
  }

  // The card's stop: once per job, and only where the card offers it.
  stop(id: string): void {
    const job = this.list.get().find((j) => j.id === id);
    if (!job || !job.stoppable || !job.waitsFor || job.status === "stopping") return;
    this.change(id, { status: "stopping" });
    this.cancelNative(job.waitsFor);
  }

  // Whether the user stopped the job, so that its end reads as stopped rather than failed.
  stopped(id: string): boolean {
    return this.list.get().some((j) => j.id === id && j.status === "stopping");
  }

  // A long copy of the native job `id` (its card's id too), which the card's stop ends.
  startCopy(id: string, label: string, kind: "copy" | "move"): void {
    this.start(id, label, kind, null, id, true);
    this.change(id, { detail: null });
  }

  // A copy's figures: the bar follows the bytes, the detail says both.
  setCopyProgress(id: string, percent: number | null, detail: string | null): void {
    this.change(id, { percent, detail, waiting: null });
  }

  // Each figure says whether the job waits: one without a wait ends it.
  setPercent(id: string, percent: number | null, waiting: string | null = null): void {
    this.change(id, { percent, waiting });
  }

  setStatus(id: string, status: "running" | "paused"): void {
    this.change(id, { status });
  }

  finish(id: string): void {
    this.list.set((jobs) => jobs.filter((j) => j.id !== id));
  }

  // The id of one run of a job, as every job's (see newJobId).
  makeId(prefix: string): string {
    return newJobId(prefix);
  }

  private change(id: string, patch: Partial<BackgroundJob>): void {
    this.list.set((jobs) => (jobs.some((j) => j.id === id) ? jobs.map((j) => (j.id === id ? { ...j, ...patch } : j)) : jobs));
  }
}

export function jobPercentText(percent: number | null): string | undefined {
  if (percent === null || !(percent > 0)) return undefined;
  return `${Math.round(Math.min(100, Math.max(0, percent)))}%`;
}
