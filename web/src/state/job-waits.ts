// The native jobs the page starts beside a button of their own, by the id the page gives each
// run of one (newJobId, the `jobId` of its command): what each waits for before it can go on
// (another job holds its instance, another removal its version), as the "job-waiting" event of
// that job tells it, from the event that begins a wait to the one that ends it, and the cancel
// that ends that job alone. Each screen shows the wait of the job it started, where it started it.
import type { JobWaitingPayload } from "../bridge/records";
import type { Deps } from "./deps";
import { Store } from "./store";

// A random part made once per page keeps this page's jobs apart from those a page before a reload
// started, which may still run.
const PAGE_PART = Array.from(crypto.getRandomValues(new Uint8Array(4)), (b) => b.toString(16).padStart(2, "0")).join("");
let runs = 0;

// The id of one run of a job: a paused install resumed is another run, with another id.
export function newJobId(kind: string): string {
  runs += 1;
  return `${kind}-${PAGE_PART}-${runs}`;
}

// The cancel of the button beside one job: that job alone, whatever else runs.
export function cancelJob(deps: Pick<Deps, "call" | "log">, jobId: string, failure: string): void {
  deps.call("cancel_download", { jobId }).catch((error) => deps.log(failure, error));
}

export class JobWaits {
  // What each waiting job waits for, by its id.
  readonly list = new Store<ReadonlyMap<string, string>>(new Map());

  constructor(private readonly deps: Pick<Deps, "call" | "log">) {}

  received(payload: JobWaitingPayload): void {
    // A job the page gave no id (the command tool's, say) is shown by no screen.
    if (!payload || typeof payload !== "object" || typeof payload.job_id !== "string" || !payload.job_id) return;
    const key = payload.job_id;
    const waiting = typeof payload.waiting === "string" && payload.waiting ? payload.waiting : null;
    this.list.set((current) => {
      if ((current.get(key) ?? null) === waiting) return current;
      const next = new Map(current);
      if (waiting) next.set(key, waiting);
      else next.delete(key);
      return next;
    });
  }

  // The cancel of the job's own wait line, which ends the wait as it ends the job's downloads.
  cancel(jobId: string): void {
    cancelJob(this.deps, jobId, "Не удалось отменить ожидание:");
  }
}
