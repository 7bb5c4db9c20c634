// The waits of the page's native jobs, kept by each job's own id: two downloads into one instance
// that wait behind one backup each show their own wait, and the end of one leaves the other's;
// each wait's cancel ends its own job alone.
import { describe, expect, it } from "vitest";
import { JobWaits, newJobId } from "../src/state/job-waits";
import { fakeDeps } from "./fake-deps";

describe("job waits", () => {
  it("are kept by job, and the cancel of one names that job", () => {
    const { deps, named } = fakeDeps({ cancel_download: null });
    const waits = new JobWaits(deps);
    const [first, second] = [newJobId("content"), newJobId("content")];
    expect(first).not.toBe(second);
    const waiting = "Ожидание: сборка сейчас занята другой операцией";
    waits.received({ job: "content", subject: "i1", waiting, job_id: first });
    waits.received({ job: "content", subject: "i1", waiting, job_id: second });
    // The first has the hold: its wait is over, the second's goes on.
    waits.received({ job: "content", subject: "i1", waiting: null, job_id: first });
    expect([...waits.list.get()]).toEqual([[second, waiting]]);
    // A job the page gave no id (the command tool's) is no job of a screen.
    waits.received({ job: "backup", subject: "i1", waiting });
    waits.received({ job: "backup", subject: "i1", waiting, job_id: "" });
    expect([...waits.list.get().keys()]).toEqual([second]);

    waits.cancel(second);
    expect(named("cancel_download")).toEqual([{ jobId: second }]);
  });
});
