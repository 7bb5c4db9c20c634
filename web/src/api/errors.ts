// The online layer's errors: the server's non-2xx answers, the requests the native side would
// not send, and which failed tries are worth another.

// An HTTP answer outside 2xx (after the 401 handling), with the server's message.
export class ApiError extends Error {
  override readonly name = "ApiError";
  constructor(
    readonly status: number,
    message: string,
  ) {
    super(message);
  }
}

// The native side refused to send the request (outside the HTTP scope, malformed): trying again
// cannot help, whatever its text says.
export class RequestRefused extends Error {
  override readonly name = "RequestRefused";
}

// The user stopped waiting for the request: nothing to try again, nothing to tell as a failure.
export class RequestStopped extends Error {
  override readonly name = "RequestStopped";
  constructor() {
    super("stopped");
  }
}

const TRANSPORT_WORDS = ["error sending request", "failed to fetch", "networkerror", "dns", "connection", "timed out", "timeout"];

export function errorMessage(error: unknown): string | null {
  if (typeof error !== "object" || error === null) return null;
  const message = (error as { message?: unknown }).message;
  return typeof message === "string" ? message : null;
}

export function isTimeout(error: unknown): boolean {
  const message = errorMessage(error)?.toLowerCase() ?? "";
  return message.includes("timed out") || message.includes("timeout");
}

// A failed try is repeated when it failed in transport. A timed-out request is not: a server
// that held one request holds the next, and the user would wait three times as long.
export function isRetryable(error: unknown): boolean {
  if (error instanceof RequestRefused || error instanceof ApiError || error instanceof RequestStopped) return false;
  const message = errorMessage(error);
  if (message === null) return true;
  const lower = message.toLowerCase();
  if (!TRANSPORT_WORDS.some((w) => lower.includes(w))) return false;
  return !isTimeout(error);
}
