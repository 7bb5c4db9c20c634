// A load that runs longer than a moment says that it waits (and offers to stop); a quick one
// never flashes the notice.
import type { Clock } from "../deps";

export const WAIT_NOTICE_MS = 1_500;

export async function withWaitNotice<T>(clock: Clock, work: Promise<T>, waiting: (on: boolean) => void): Promise<T> {
  const timer = clock.setTimeout(() => waiting(true), WAIT_NOTICE_MS);
  try {
    return await work;
  } finally {
    clock.clearTimeout(timer);
    waiting(false);
  }
}
