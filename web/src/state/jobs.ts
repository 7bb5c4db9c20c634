// Background jobs: long downloads and copies that float at the bottom right until they finish.
import { newJobId } from "./job-waits";
import { Store } from "./store";

export type JobKind = "version" | "modpack" | "mod" | "file" | "copy" | "move";

export interface BackgroundJob {
  id: string;
  label: string;
  kind: JobKind;
  percent: number | null;
  status: "running" | "paused";
  // What the job waits for, in the native side's words; null once its figures go on.
  waiting: string | null;
  // The id of the native job whose waits for another's hold ("job-waiting") the card shows, with
  // the cancel that ends that job alone; null for none.
  waitsFor: string | null;
  // A copy's figures beside its bar (files and bytes done of the totals); null for none.
  detail?: string | null;
  // The id of the native job that the card's own Cancel ends; absent where the card has none.
  cancels?: string | null;
  // Set once that Cancel was pressed.
  cancelled?: boolean;
}

export class Jobs {
  readonly list = new Store<BackgroundJob[]>([]);
  start(id: string, label: string, kind: JobKind, percent: number | null = null, waitsFor: BackgroundJob["waitsFor"] = null): void {
    this.list.set((jobs) => [...jobs.filter((j) => j.id !== id), { id, label, kind, percent, status: "running", waiting: null, waitsFor }]);
  }

  // A long copy of the native job `id` (its card's id too), which the card's Cancel ends.
  startCopy(id: string, label: string, kind: "copy" | "move"): void {
    this.start(id, label, kind, null, id);
    this.change(id, { cancels: id, detail: null });
  }

  // The card's Cancel was pressed: the job's end is then a cancel, not a failure.
  markCancelled(id: string): void {
    this.change(id, { cancelled: true });
  }

  // A copy's figures: the bar follows the bytes, the detail says both.
  setCopyProgress(id: string, percent: number | null, detail: string | null): void {
    this.change(id, { percent, detail, waiting: null });
  }

  // Each figure says whether the job waits: one without a wait ends it.
  setPercent(id: string, percent: number | null, waiting: string | null = null): void {
    this.change(id, { percent, waiting });
  }

  setStatus(id: string, status: BackgroundJob["status"]): void {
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
