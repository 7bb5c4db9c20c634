// What the native jobs wait for before they can go on (another job holds their instance, another
// removal their version), as the "job-waiting" event tells it: by job kind and subject, from the
// event that begins a wait to the one that ends it. Each screen shows the wait of the job it
// started, where it started it, and its cancel stops the wait.
import type { JobWaitingPayload } from "../bridge/records";
import type { Deps } from "./deps";
import { Store } from "./store";

export type WaitingJob = "backup" | "export" | "content" | "modpack" | "version-removal";

export function waitKey(job: WaitingJob, subject: string): string {
  return `${job}\n${subject}`;
}

export class JobWaits {
  readonly list = new Store<ReadonlyMap<string, string>>(new Map());

  constructor(private readonly deps: Pick<Deps, "call" | "log">) {}

  received(payload: JobWaitingPayload): void {
    if (!payload || typeof payload !== "object" || typeof payload.job !== "string" || typeof payload.subject !== "string") return;
    const key = waitKey(payload.job as WaitingJob, payload.subject);
    const waiting = typeof payload.waiting === "string" && payload.waiting ? payload.waiting : null;
    this.list.set((current) => {
      if ((current.get(key) ?? null) === waiting) return current;
      const next = new Map(current);
      if (waiting) next.set(key, waiting);
      else next.delete(key);
      return next;
    });
  }

  // The download cancel, which ends a job's wait as it ends a download.
  cancel(): void {
    this.deps.call("cancel_download").catch((error) => this.deps.log("Не удалось отменить ожидание:", error));
  }
}
